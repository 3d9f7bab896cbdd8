/*
 * Checks PlayerInfo's arithmetic and how ShowDiskInfo, ResetPlayerInfo and showFoundMatch write
 * the chosen player's figures and the bound controls of a MainWindowTree. The disk tests read real
 * statvfs figures from the fake system's mount, so the expected totals match what the code
 * measures. The chosen flag is checked to follow ShowDiskInfo and ResetPlayerInfo, not the bar's
 * text.
 */
#include "MainWindowTree.h"
#include "core/Helpers.h"
#include "device/ChosenPlayer.h"
#include "device/PlayerInfo.h"
#include "platform/FakeSystem.h"

#include <gtest/gtest.h>
#include <sys/statvfs.h>

TEST(PlayerInfo, UsedShareRoundsHalvesToEven)
{
    // Used share is (total − free) / total × 100, rounded half to even: 1000/875 gives 12.5 → 12,
    // 1000/865 gives 13.5 → 14, and 8/5 gives 37.5 → 38; a zero total counts as full, 100.
    const struct { double total, free; int percent; } cases[] = {
        {1000, 250, 75}, {1000, 875, 12}, {1000, 865, 14}, {1000, 1000, 0}, {1000, 0, 100}, {0, 0, 100},
        {8, 7, 12}, {8, 5, 38},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PlayerInfo::usedPercent(c.total, c.free), c.percent) << c.total << " " << c.free;
    EXPECT_EQ(PlayerInfo::roundHalfEven(12.5), 12);
    EXPECT_EQ(PlayerInfo::roundHalfEven(13.5), 14);
}

TEST(PlayerInfo, ShowDiskInfoOfAStick)
{
    FakeSystem sys;
    MainWindowTree tree;
    const QString root = sys.addStick(QStringLiteral("sdb"), 16, QStringLiteral("PLAYER"));
    // The encoded label is preferred and its escape is decoded, giving MY PLAYER in Labelcipan.
    sys.udev(8, 17, "E:ID_FS_LABEL_ENC=MY\\x20PLAYER\nE:ID_FS_TYPE=vfat\nE:ID_FS_VERSION=FAT32\n");
    struct statvfs st {};
    ASSERT_EQ(::statvfs(root.toUtf8().constData(), &st), 0);
    // Total is blocks times fragment size, the same product ShowDiskInfo must use for the figures
    // to match exactly.
    const double total = double(st.f_blocks) * double(st.f_frsize);

    ShowDiskInfo(root);
    const ChosenPlayer &player = ChosenPlayer::instance();
    EXPECT_EQ(player.totalBytes(), total);
    EXPECT_EQ(tree.text("Labelallspace"), QStringLiteral("磁盘总量:") + FormatSize(total));
    EXPECT_EQ(tree.text("Labelfree"), QStringLiteral("播放器实际剩余空间:") + FormatSize(player.freeBytes()));
    EXPECT_EQ(tree.text("Labelused"), QStringLiteral("已用空间:") + FormatSize(total - player.freeBytes()));
    EXPECT_EQ(tree.text("Labelcipan"), QStringLiteral("磁盘信息:MY PLAYER/FAT32"));
    const QString drive = QStringLiteral("当前播放器磁盘[") + root.chopped(1) + QStringLiteral("]");
    EXPECT_EQ(tree.text("Labelpanfu"), drive);
    EXPECT_EQ(tree.info->text(), drive + QStringLiteral("         "));
    const double share = (total - player.freeBytes()) / total * 100;
    // The bar text shows the share to two decimals, while the bar's value is the half-even
    // rounding of the same share.
    EXPECT_EQ(tree.capacity->Text(), QStringLiteral("占用比例:") + QString::number(share, 'f', 2) + QStringLiteral("%"));
    EXPECT_EQ(tree.capacity->Value(), PlayerInfo::roundHalfEven(share));
    EXPECT_TRUE(PlayerInfo::isPlayerChosen());
    // Nothing but the figures is touched.
    EXPECT_EQ(player.drive(), QString());
    EXPECT_EQ(tree.text("lblInfo"), QString());
}

TEST(PlayerInfo, DiskWithoutLabelAndCardReaderWithoutMedia)
{
    FakeSystem sys;
    MainWindowTree tree;
    const QString plain = sys.addStick(QStringLiteral("sdb"), 16, QStringLiteral("plain"));
    sys.udev(8, 17, "E:ID_FS_TYPE=vfat\nE:ID_FS_VERSION=FAT16\n");
    ShowDiskInfo(plain);
    // An empty label leaves nothing before the slash, and a FAT16 version is shown as FAT.
    EXPECT_EQ(tree.text("Labelcipan"), QStringLiteral("磁盘信息:/FAT"));

    // The slot's mount point no longer answers: figures 0, full bar, blank volume names.
    FakeSystem::Disk card{QStringLiteral("sdc"), 8, 32, FakeSystem::Bus::Usb, true};
    sys.addDisk(card);
    sys.mount(8, 32, QStringLiteral("/nonexistent/quavermoor/card"), QStringLiteral("vfat"), QStringLiteral("/dev/sdc"));
    ShowDiskInfo(QStringLiteral("/nonexistent/quavermoor/card/"));
    // When the mount cannot be read, all three sizes read 0 Bytes and the bar shows 100% with no
    // decimals and a full value. The volume name and filesystem each become 127 spaces.
    EXPECT_EQ(ChosenPlayer::instance().totalBytes(), 0);
    EXPECT_EQ(tree.text("Labelallspace"), QStringLiteral("磁盘总量:0 Bytes"));
    EXPECT_EQ(tree.text("Labelfree"), QStringLiteral("播放器实际剩余空间:0 Bytes"));
    EXPECT_EQ(tree.text("Labelused"), QStringLiteral("已用空间:0 Bytes"));
    EXPECT_EQ(tree.capacity->Text(), QStringLiteral("占用比例:100%"));
    EXPECT_EQ(tree.capacity->Value(), 100);
    const QString blanks(127, QLatin1Char(' '));
    EXPECT_EQ(tree.text("Labelcipan"), QStringLiteral("磁盘信息:") + blanks + QStringLiteral("/") + blanks);
}

TEST(PlayerInfo, ResetForgetsThePlayerButKeepsItsFigures)
{
    MainWindowTree tree;
    ChosenPlayer &player = ChosenPlayer::instance();
    // A made-up root and figures are set by hand, so no disk is needed.
    player.take(QStringLiteral("/media/ann/PLAYER/"));
    player.setFigures(1000, 250);
    player.setUsedBytes(900);
    player.setChosen(true);
    // The lists let go of the player through the signal (their part is tested where they are
    // wired); nothing else is said.
    QStringList said;
    QObject::connect(&player, &ChosenPlayer::forgotten, &tree.window, [&] { said << QStringLiteral("forgotten"); });
    QObject::connect(&player, &ChosenPlayer::chosen, &tree.window, [&] { said << QStringLiteral("chosen"); });
    QObject::connect(&player, &ChosenPlayer::figuresChanged, &tree.window, [&] { said << QStringLiteral("figures"); });
    tree.capacity->setText(QStringLiteral("占用比例:75.00%"));
    tree.capacity->setValue(75);
    tree.match->setValue(90);
    for (const char *name : {"Labelallspace", "Labelfree", "Labelused", "Labelcipan", "lblInfo", "lblInfo2", "lblMBinMp3"})
        tree.setText(name, QStringLiteral("x"));

    // Reset clears the chosen flag, both bars and the listed labels, sets the unset texts and
    // emits forgotten only; usedBytes drops to 0 while drive and total stay.
    ResetPlayerInfo();
    EXPECT_FALSE(PlayerInfo::isPlayerChosen());
    EXPECT_EQ(tree.text("Labelpanfu"), QStringLiteral("播放器未设置"));
    EXPECT_EQ(tree.info->text(), QStringLiteral("播放器未设置         "));
    EXPECT_EQ(tree.capacity->Text(), QStringLiteral("未设置可插拔磁盘"));
    EXPECT_EQ(tree.capacity->Value(), 0);
    EXPECT_EQ(tree.match->Value(), 0);
    EXPECT_EQ(tree.text("Lbl_SignReady"), QStringLiteral("音乐文件与容量匹配(0.00%)"));
    for (const char *name : {"Labelallspace", "Labelfree", "Labelused", "Labelcipan", "lblInfo", "lblInfo2", "lblMBinMp3"})
        EXPECT_EQ(tree.text(name), QString()) << name;
    EXPECT_EQ(said, QStringList{QStringLiteral("forgotten")});
    EXPECT_EQ(player.usedBytes(), 0);
    EXPECT_EQ(player.drive(), QStringLiteral("/media/ann/PLAYER/"));
    EXPECT_EQ(player.totalBytes(), 1000);
}

TEST(PlayerInfo, TheTwoStateTestsAtStartUpAndAfterAReset)
{
    MainWindowTree tree;
    // Start-up: the bar's design text says no player, while Labelpanfu is still empty.
    EXPECT_FALSE(PlayerInfo::isPlayerChosen());
    // The player is not chosen before any reset even though Labelpanfu is empty, so the flag is
    // not read from that label.
    EXPECT_EQ(tree.text("Labelpanfu"), QString());
    ResetPlayerInfo();
    EXPECT_FALSE(PlayerInfo::isPlayerChosen());
    EXPECT_EQ(tree.text("Labelpanfu"), QStringLiteral("播放器未设置"));
}

TEST(PlayerInfo, TheChoiceIsKeptApartFromTheBarsText)
{
    FakeSystem sys;
    MainWindowTree tree;
    const QString root = sys.addStick(QStringLiteral("sdb"), 16, QStringLiteral("PLAYER"));
    ShowDiskInfo(root);
    ASSERT_TRUE(PlayerInfo::isPlayerChosen());
    // Writing the bar's text changes nothing; the flag follows ShowDiskInfo and ResetPlayerInfo,
    // not that text.
    tree.capacity->setText(QStringLiteral("未设置可插拔磁盘"));
    EXPECT_TRUE(PlayerInfo::isPlayerChosen());
    ResetPlayerInfo();
    ASSERT_FALSE(PlayerInfo::isPlayerChosen());
    tree.capacity->setText(QStringLiteral("占用比例:1.00%"));
    EXPECT_FALSE(PlayerInfo::isPlayerChosen());
    ShowDiskInfo(root); // shown again: chosen again
    EXPECT_TRUE(PlayerInfo::isPlayerChosen());
}

TEST(PlayerInfo, MatchBarWhenAPlayerIsFound)
{
    MainWindowTree tree;
    // Total 1000 with free 875 gives 12.5: without the chooser the label shows the rounded 12 as
    // 12.00, with it the exact 12.50. The bar value is 12 either way, and a zero total gives 100.
    const struct { double total, free; bool chooser; int value; const char *label; } cases[] = {
        {1000, 875, false, 12, "音乐文件与容量匹配(12.00%)"},
        {1000, 875, true, 12, "音乐文件与容量匹配(12.50%)"},
        {0, 0, false, 100, "音乐文件与容量匹配(100.00%)"},
        {0, 0, true, 100, "音乐文件与容量匹配(100.00)"},
    };
    for (const auto &c : cases) {
        ChosenPlayer::instance().setFigures(c.total, c.free);
        PlayerInfo::showFoundMatch(tree.controls(), c.chooser);
        EXPECT_EQ(tree.match->Value(), c.value);
        EXPECT_EQ(tree.text("Lbl_SignReady").toStdString(), c.label);
    }
}
