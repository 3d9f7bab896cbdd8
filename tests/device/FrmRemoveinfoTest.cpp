/*
 * Tests FrmRemoveinfo, the dialog that lists removable drives and ejects the chosen one. Some
 * tests replace its unlock and eject hooks with lambdas; others run end to end through
 * PlayerDiskService and FakeUDisks on a private bus. The helpers find the dialog's list, button
 * and info label by object name, select a root by its exact text and press the button. The checks
 * cover what the dialog shows, whether it closes, and whether ChosenPlayer still holds a player
 * once the ejection answers, including when the ejected root only shares a disk with the player or
 * the player was already unplugged.
 */
#include "FakeUDisks.h"
#include "MainWindowTree.h"
#include "PrivateBus.h"
#include "common/ScriptedDialogs.h"
#include "device/ChosenPlayer.h"
#include "device/Form5.h"
#include "device/FrmRemoveinfo.h"
#include "device/PlayerDiskService.h"
#include "device/PlayerInfo.h"
#include "platform/FakeSystem.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// These find widgets by object name, so they depend on the names set in the dialog's form.
QListWidget *driveList(FrmRemoveinfo &d) { return d.findChild<QListWidget *>(QStringLiteral("ListView1")); }
QPushButton *button(FrmRemoveinfo &d) { return d.findChild<QPushButton *>(QStringLiteral("isButton1")); }
QString info(FrmRemoveinfo &d) { return d.findChild<QLabel *>(QStringLiteral("Info"))->text(); }

// Asserts that exactly one item has the root's text, then selects it; a failed ASSERT returns only
// from this helper, not from the calling test.
void select(FrmRemoveinfo &d, const QString &root)
{
    const auto items = driveList(d)->findItems(root, Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1);
    items.constFirst()->setSelected(true);
}

// A fixture system, the main window and a stand-in udisks2 on a private bus.
struct UdisksWorld
{
    FakeSystem sys;
    MainWindowTree tree;
    PrivateBus bus;
    // Declared after bus, so it is built from the address of a bus that has already started.
    FakeUDisks udisks{bus.address()};
};

// Chooses root in the remove dialog and presses its button; the dialog must close once the
// ejection has answered, and stay open until then.
void ejectInDialog(const QString &root)
{
    FrmRemoveinfo dialog;
    dialog.show();
    select(dialog, root);
    button(dialog)->click();
    // The ejection is still running after the click, which shows that click() does not wait for
    // the ejection to answer.
    EXPECT_TRUE(dialog.isEjecting());
    EXPECT_EQ(info(dialog), QStringLiteral("正在尝试解锁并移除...."));
    // reject() while an ejection runs is ignored, so the dialog stays visible.
    dialog.reject(); // the close box while it asks: the dialog stays
    EXPECT_TRUE(dialog.isVisible());
    QElapsedTimer clock;
    clock.start();
    // Waits up to 20 s, letting events run, for the ejection to answer.
    while (dialog.isEjecting() && clock.elapsed() < 20000)
        QTest::qWait(10);
    // Once the ejection has answered, the dialog closes as accepted.
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    EXPECT_FALSE(dialog.isVisible());
}

} // namespace

TEST(FrmRemoveinfo, NoRemovableDriveDisablesTheButton)
{
    FakeSystem sys;
    // The stick is added with its last argument false; the list stays empty and the button
    // disabled.
    sys.addStick(QStringLiteral("sdb"), 16, QStringLiteral("usbdisk"), FakeSystem::Bus::Usb, false);
    FrmRemoveinfo dialog;
    EXPECT_EQ(driveList(dialog)->count(), 0);
    EXPECT_FALSE(button(dialog)->isEnabled());
    EXPECT_EQ(info(dialog), QStringLiteral("提示信息"));
}

TEST(FrmRemoveinfo, FailedUnlockKeepsTheDialogOpenAndAsksNoEjection)
{
    FakeSystem sys;
    const QString stick = sys.addStick(QStringLiteral("sdb"), 16, QStringLiteral("stick"));
    FrmRemoveinfo dialog;
    QStringList asked;
    // unlock gets the root without its trailing slash and fails here, so eject must never be
    // called.
    dialog.unlock = [&](const QString &d) { asked << QStringLiteral("unlock ") + d; return false; };
    dialog.eject = [&](const QString &r, std::function<void(bool)> done) {
        asked << QStringLiteral("eject ") + r;
        done(true);
    };
    dialog.show();
    // With nothing selected, the click calls neither hook.
    button(dialog)->click(); // nothing selected: nothing happens
    EXPECT_TRUE(asked.isEmpty());
    select(dialog, stick);
    button(dialog)->click();
    EXPECT_EQ(asked, QStringList{QStringLiteral("unlock ") + stick.chopped(1)});
    EXPECT_EQ(info(dialog), QStringLiteral("解锁和移除失败,请处理后再试。"));
    EXPECT_TRUE(button(dialog)->isEnabled());
    EXPECT_TRUE(dialog.isVisible());
    // The result stays 0 because the dialog was not accepted.
    EXPECT_EQ(dialog.result(), 0);
}

TEST(FrmRemoveinfo, OnlyEjectingThePlayersDriveForgetsThePlayer)
{
    FakeSystem sys;
    MainWindowTree tree;
    const QString player = sys.addStick(QStringLiteral("sdb"), 16, QStringLiteral("player"));
    const QString other = sys.addStick(QStringLiteral("sdc"), 32, QStringLiteral("other"));
    // Makes sdb the chosen player and shows it, so PlayerInfo reports a player chosen before the
    // cases run.
    ChosenPlayer::instance().take(player);
    ShowDiskInfo(player);
    // The cases run in order on the same chosen player: ejecting another drive keeps it, a failed
    // ejection of its own drive keeps it, and only a successful one forgets it.
    const struct { QString root; bool ejected; bool forgotten; } cases[] = {
        {other, true, false}, {player, false, false}, {player, true, true},
    };
    for (const auto &c : cases) {
        FrmRemoveinfo dialog;
        dialog.unlock = [](const QString &) { return true; };
        // The hook answers at once with the case's result, so the dialog has closed by the time
        // click() returns.
        dialog.eject = [&](const QString &, std::function<void(bool)> done) { done(c.ejected); };
        dialog.show();
        select(dialog, c.root);
        button(dialog)->click();
        EXPECT_EQ(dialog.result(), int(QDialog::Accepted)); // closed whatever the ejection gave
        EXPECT_EQ(PlayerInfo::isPlayerChosen(), !c.forgotten) << c.root.toStdString() << c.ejected;
    }
}

TEST(FrmRemoveinfo, EjectingAnotherPartitionOfThePlayersDiskForgetsThePlayer)
{
    FakeSystem sys;
    MainWindowTree tree;
    const QString first = sys.addStick(QStringLiteral("sdb"), 16, QStringLiteral("first"));
    sys.addPartition(QStringLiteral("sdb"), QStringLiteral("sdb2"), 8, 18);
    // The player is the second partition sdb2, while the dialog ejects sdb1 on the same disk.
    const QString player = sys.folder(QStringLiteral("player")) + QLatin1Char('/');
    sys.mount(8, 18, player.chopped(1), QStringLiteral("vfat"), QStringLiteral("/dev/sdb2"));
    ChosenPlayer::instance().take(player);
    ShowDiskInfo(player);
    ASSERT_TRUE(PlayerInfo::isPlayerChosen());

    FrmRemoveinfo dialog;
    dialog.unlock = [](const QString &) { return true; };
    // The ejection unmounts both partitions of the disk.
    dialog.eject = [&](const QString &, std::function<void(bool)> done) {
        // Rewriting the mount table to hold only the root file system makes both partitions look
        // gone.
        QFile::remove(sys.mountInfoPath());
        sys.addLine(QStringLiteral("27 1 8:1 / / rw - ext4 /dev/sda1 rw"));
        done(true);
    };
    dialog.show();
    select(dialog, first);
    button(dialog)->click();
    // The player is forgotten although the selected root was sdb1, not the player's own.
    EXPECT_FALSE(PlayerInfo::isPlayerChosen());
}

TEST(FrmRemoveinfo, EjectsThePlayerThroughUdisksAndTheNextChangeOpensTheChooser)
{
    // The chooser opened later in this test is a modal window it expects, so it is allowed to stay
    // open.
    const ExpectModalWindows expected;
    UdisksWorld w;
    ASSERT_TRUE(w.bus.isRunning());
    FakeSystem &sys = w.sys;
    FakeUDisks &udisks = w.udisks;
    const QString player = sys.addStick(QStringLiteral("sdb"), 16, QStringLiteral("我的 播放器"));
    // CanPowerOff is true and the drive is not ejectable, so the expected path is Unmount followed
    // by PowerOff.
    udisks.addDrive(QStringLiteral("Stick"), true, false);
    udisks.addBlock(QStringLiteral("sdb1"), QStringLiteral("Stick"), 8, 17, {player.chopped(1)});
    // GetDriveNum finds the one stick and makes it the chosen player.
    PlayerDiskService control(&w.tree.window);
    control.GetDriveNum();
    ASSERT_EQ(ChosenPlayer::instance().drive(), player);

    // A file is kept open on the player; after the ejection its descriptor is checked through
    // /proc/self/fd to point at /dev/null.
    QFile song(player + QStringLiteral("song.mp3"));
    ASSERT_TRUE(song.open(QIODevice::WriteOnly));
    ejectInDialog(player);
    EXPECT_EQ(udisks.calls(), (QStringList{QStringLiteral("Unmount block_devices/sdb1"), QStringLiteral("PowerOff drives/Stick")}));
    EXPECT_FALSE(PlayerInfo::isPlayerChosen());
    // One byte of the buffer is kept back so the link text stays NUL-terminated, since readlink
    // adds no terminator.
    char link[64] = {};
    ::readlink(QByteArray("/proc/self/fd/" + QByteArray::number(song.handle())).constData(), link, sizeof link - 1);
    EXPECT_STREQ(link, "/dev/null");

    // The removal's device change finds no player chosen and opens the chooser.
    bool opened = false;
    // The timer fires inside the chooser's modal loop; if the chooser is showing, it rejects it so
    // iSubclass_WndProc can return.
    QTimer::singleShot(50, [&] {
        if (control.chooser() && control.chooser()->isVisible()) {
            opened = true;
            control.chooser()->reject();
        }
    });
    // Handles a device change as the main window would; with no player chosen, it opens the
    // chooser.
    control.iSubclass_WndProc();
    EXPECT_TRUE(opened);
}

TEST(FrmRemoveinfo, EjectingAnotherDiskKeepsAPlayerThatWasAlreadyUnplugged)
{
    UdisksWorld w;
    ASSERT_TRUE(w.bus.isRunning());
    FakeSystem &sys = w.sys;
    const QString player = sys.addStick(QStringLiteral("sdb"), 16, QStringLiteral("player"));
    ChosenPlayer::instance().take(player);
    ShowDiskInfo(player);
    ASSERT_TRUE(PlayerInfo::isPlayerChosen());

    // The player is pulled out; another stick is plugged in and ejected.
    QFile::remove(sys.mountInfoPath());
    // Leaving only the root file system in the mount table makes the player look unplugged.
    sys.addLine(QStringLiteral("27 1 8:1 / / rw - ext4 /dev/sda1 rw"));
    const QString other = sys.addStick(QStringLiteral("sdc"), 32, QStringLiteral("other"));
    w.udisks.addDrive(QStringLiteral("Other"), true, false);
    w.udisks.addBlock(QStringLiteral("sdc1"), QStringLiteral("Other"), 8, 33, {other.chopped(1)});
    ejectInDialog(other);
    EXPECT_EQ(w.udisks.calls(), (QStringList{QStringLiteral("Unmount block_devices/sdc1"), QStringLiteral("PowerOff drives/Other")}));
    // The player's own drive was not ejected, so it stays chosen and the main window's label still
    // names its root.
    EXPECT_TRUE(PlayerInfo::isPlayerChosen());
    EXPECT_EQ(ChosenPlayer::instance().drive(), player);
    EXPECT_EQ(w.tree.window.findChild<QLabel *>(QStringLiteral("Labelpanfu"))->text(),
              QStringLiteral("当前播放器磁盘[") + player.chopped(1) + QLatin1Char(']'));
}
