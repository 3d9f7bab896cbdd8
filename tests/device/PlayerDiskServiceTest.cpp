/*
 * Checks how candidate player disks are picked from the drive table and how PlayerDiskService
 * chooses one at start-up (GetDriveNum), on Search and on a device change (iSubclass_WndProc).
 * FakeSystem builds the disks and the mount table that each test reads. Because the chooser runs
 * modally inside those calls, each test arms whileChooserOpen or a timer before the call, and the
 * step inspects and closes the chooser from within its loop. Calls records the chosen player's
 * signals so the order of choosing, figures and forgetting can be checked.
 */
#include "MainWindowTree.h"
#include "common/DialogGuard.h"
#include "common/TimeBounds.h"
#include "core/OperationGuard.h"
#include "device/ChosenPlayer.h"
#include "device/Form5.h"
#include "device/PlayerDiskService.h"
#include "device/PlayerDiskFinder.h"
#include "device/PlayerInfo.h"
#include "platform/DeviceWatcher.h"
#include "platform/FakeSystem.h"

#include <QElapsedTimer>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>

namespace {

// Runs step once the chooser is on screen (inside its modal loop); gives up after 5 s.
void whileChooserOpen(PlayerDiskService &control, std::function<void(Form5 *)> step)
{
    // The timer has no parent and deletes itself on either outcome. The start time is shared so
    // the lambda keeps it after this function returns, while control is held by reference and must
    // outlive the timer.
    auto *timer = new QTimer;
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    QObject::connect(timer, &QTimer::timeout, [&control, step, timer, started] {
        Form5 *chooser = control.chooser();
        // Waiting for visibility makes the step run inside the modal loop rather than before it
        // starts; stopping first keeps the step from running twice if it spins the event loop.
        if (chooser && chooser->isVisible()) {
            timer->stop();
            timer->deleteLater();
            step(chooser);
        } else if (started->elapsed() > scaledMs(5000)) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "the chooser did not open";
        }
    });
    timer->start(10);
}

QPushButton *selectButton(Form5 *chooser) { return chooser->findChild<QPushButton *>(QStringLiteral("isButton2")); }
QListWidget *driveList(Form5 *chooser) { return chooser->findChild<QListWidget *>(QStringLiteral("ListView1")); }

// What the chosen player says to the lists, in order.
struct Calls
{
    QStringList log;
    QObject context; // the connections end with the test
    // Each signal is logged with its argument, so tests can compare the exact order in which the
    // singleton emitted them.
    Calls()
    {
        ChosenPlayer &p = ChosenPlayer::instance();
        QObject::connect(&p, &ChosenPlayer::chosen, &context, [this](const QString &root) { log << QStringLiteral("chosen ") + root; });
        QObject::connect(&p, &ChosenPlayer::figuresChanged, &context, [this] { log << QStringLiteral("figures"); });
        QObject::connect(&p, &ChosenPlayer::forgotten, &context, [this] { log << QStringLiteral("forgotten"); });
    }
};

} // namespace

// The two sticks added with false are not removable: start-up candidates include the USB one but
// not the SATA one, while removableRoots lists only the removable sticks, in table order.
TEST(PlayerDiskFinder, CandidatesAndListings)
{
    FakeSystem sys;
    const QString usbDisk = sys.addStick(QStringLiteral("sdb"), 16, QStringLiteral("usbdisk"), FakeSystem::Bus::Usb, false);
    const QString sataDisk = sys.addStick(QStringLiteral("sdc"), 32, QStringLiteral("data"), FakeSystem::Bus::Sata, false);
    const QString f = sys.addStick(QStringLiteral("sdd"), 48, QStringLiteral("F"));
    const QString g = sys.addStick(QStringLiteral("sde"), 64, QStringLiteral("G"));
    const QList<Drive> drives = DriveList::read();
    EXPECT_EQ(PlayerDiskFinder::startupCandidates(drives), (QStringList{usbDisk, f, g}));
    EXPECT_EQ(PlayerDiskFinder::removableRoots(drives), (QStringList{f, g}));
    // sataDisk exists only to be filtered out.
    Q_UNUSED(sataDisk);
}

TEST(PlayerDiskFinder, TheFirstRootIsNeverOffered)
{
    FakeSystem sys;
    // A table whose first drive is a stick: it is the first root.
    QFile::remove(sys.mountInfoPath());
    const QString first = sys.addStick(QStringLiteral("sdb"), 16, QStringLiteral("first"));
    const QString second = sys.addStick(QStringLiteral("sdc"), 32, QStringLiteral("second"));
    const QList<Drive> drives = DriveList::read();
    // Guards the premise: without the earlier table, the first stick really is the first root, and
    // neither list then offers it.
    ASSERT_EQ(drives.constFirst().root, first);
    EXPECT_EQ(PlayerDiskFinder::removableRoots(drives), QStringList{second});
    EXPECT_EQ(PlayerDiskFinder::startupCandidates(drives), QStringList{second});
}

TEST(PlayerDiskService, StartUpWithoutDiskThenAStickIsPlugged)
{
    const ExpectModalWindows expected;
    FakeSystem sys;
    MainWindowTree tree;
    DeviceWatcher watcher;
    PlayerDiskService control(&tree.window);
    // In this test, this connection is the only route by which the plugged stick reaches the open
    // chooser.
    QObject::connect(&watcher, &DeviceWatcher::deviceChanged, &control, &PlayerDiskService::iSubclass_WndProc);
    QString stick;
    bool checkedEmpty = false, refilled = false;
    whileChooserOpen(control, [&](Form5 *chooser) {
        EXPECT_EQ(chooser->windowTitle(), QStringLiteral("请接入您的Mp3播放器"));
        EXPECT_EQ(chooser->infoText(), Form5::NotFoundText);
        EXPECT_FALSE(selectButton(chooser)->isEnabled());
        EXPECT_FALSE(driveList(chooser)->isEnabled());
        checkedEmpty = true;
        // Plugging the stick changes the mount table; the watcher refills the open chooser.
        stick = sys.addStick(QStringLiteral("sdb"), 16, QStringLiteral("U盘 1"));
        // A 3 s reject ensures GetDriveNum returns even if the refill never arrives; the poll
        // ignores ticks until the list is non-empty.
        QTimer::singleShot(scaledMs(3000), chooser, &QDialog::reject);
        auto *poll = new QTimer(chooser);
        QObject::connect(poll, &QTimer::timeout, [&, chooser] {
            if (chooser->roots().isEmpty())
                return;
            EXPECT_EQ(chooser->roots(), QStringList{stick});
            EXPECT_EQ(chooser->infoText(), Form5::FoundText);
            EXPECT_TRUE(selectButton(chooser)->isEnabled());
            EXPECT_TRUE(driveList(chooser)->isEnabled());
            refilled = true;
            chooser->reject();
        });
        poll->start(10);
    });
    // GetDriveNum blocks in the chooser's loop; the timers armed above run inside it.
    control.GetDriveNum();
    EXPECT_TRUE(checkedEmpty);
    EXPECT_TRUE(refilled);
    EXPECT_FALSE(PlayerInfo::isPlayerChosen()); // closed without a choice
}

TEST(PlayerDiskService, StartUpWithOneStickChoosesItAtOnce)
{
    FakeSystem sys;
    MainWindowTree tree;
    // The vendor carries a trailing space that lblInfo shows trimmed; the partition and the mount
    // use the same device numbers, so the mount belongs to this disk.
    FakeSystem::Disk disk{QStringLiteral("sdb"), 8, 16, FakeSystem::Bus::Usb, true, QStringLiteral("SanDisk "),
                          QStringLiteral("Cruzer")};
    sys.addDisk(disk);
    sys.addPartition(QStringLiteral("sdb"), QStringLiteral("sdb1"), 8, 17);
    // root keeps the trailing separator while the mount point drops it, so drive() is expected
    // with the separator.
    const QString root = sys.folder(QStringLiteral("PLAYER")) + QLatin1Char('/');
    sys.mount(8, 17, root.chopped(1), QStringLiteral("vfat"), QStringLiteral("/dev/sdb1"));
    PlayerDiskService control(&tree.window);
    Calls calls;
    control.GetDriveNum();

    const ChosenPlayer &player = ChosenPlayer::instance();
    // With one candidate nothing is asked: the stick is taken at once and the chooser stays null.
    EXPECT_EQ(control.chooser(), nullptr);
    EXPECT_EQ(player.drive(), root);
    EXPECT_TRUE(PlayerInfo::isPlayerChosen());
    EXPECT_GT(player.totalBytes(), 0);
    EXPECT_EQ(player.usedBytes(), player.totalBytes() - player.freeBytes());
    EXPECT_EQ(tree.text("lblInfo"), QStringLiteral("芯片信息:SanDisk"));
    EXPECT_EQ(tree.text("lblInfo2"), QStringLiteral("产品型号:Cruzer"));
    EXPECT_EQ(tree.match->Value(), PlayerInfo::usedPercent(player.totalBytes(), player.freeBytes()));
    // The songs are listed, then the order list is judged against the figures.
    EXPECT_EQ(calls.log, (QStringList{QStringLiteral("chosen ") + root, QStringLiteral("figures")}));
}

// A lone non-removable USB disk is taken at start-up. Search offers removable roots only, so it
// opens an empty chooser showing SearchText with a disabled select button.
TEST(PlayerDiskService, StartUpWithAUsbHardDiskTakesItButListingsNeverOfferIt)
{
    const ExpectModalWindows expected;
    FakeSystem sys;
    MainWindowTree tree;
    const QString disk = sys.addStick(QStringLiteral("sdb"), 16, QStringLiteral("移动硬盘"), FakeSystem::Bus::Usb, false);
    PlayerDiskService control(&tree.window);
    control.GetDriveNum();
    EXPECT_EQ(ChosenPlayer::instance().drive(), disk);

    bool seen = false;
    whileChooserOpen(control, [&](Form5 *chooser) {
        EXPECT_TRUE(chooser->roots().isEmpty());
        EXPECT_EQ(chooser->infoText(), Form5::SearchText);
        EXPECT_FALSE(selectButton(chooser)->isEnabled());
        seen = true;
        chooser->reject();
    });
    control.Search();
    EXPECT_TRUE(seen);
}

TEST(PlayerDiskService, TwoSticksOpenTheChooserInTableOrderAndSelectChooses)
{
    const ExpectModalWindows expected;
    FakeSystem sys;
    MainWindowTree tree;
    // F is added first on sdc and G second on sdb, and the chooser lists F then G: the mount
    // table's order, not the order of device names.
    const QString f = sys.addStick(QStringLiteral("sdc"), 32, QStringLiteral("F"));
    const QString g = sys.addStick(QStringLiteral("sdb"), 16, QStringLiteral("G"));
    PlayerDiskService control(&tree.window);
    Calls calls;
    whileChooserOpen(control, [&](Form5 *chooser) {
        EXPECT_EQ(chooser->windowTitle(), Form5::DesignCaption);
        EXPECT_EQ(chooser->infoText(), Form5::SeveralText);
        EXPECT_EQ(chooser->roots(), (QStringList{f, g}));
        // The select button with nothing selected does nothing.
        selectButton(chooser)->click();
        EXPECT_TRUE(chooser->isVisible());
        // Row 1 is G; selecting it and pressing select closes the chooser with G as the player.
        driveList(chooser)->item(1)->setSelected(true);
        selectButton(chooser)->click();
    });
    control.GetDriveNum();
    EXPECT_EQ(ChosenPlayer::instance().drive(), g);
    EXPECT_TRUE(PlayerInfo::isPlayerChosen());
    EXPECT_EQ(tree.text("Labelpanfu"), QStringLiteral("当前播放器磁盘[") + g.chopped(1) + QStringLiteral("]"));
    // Any player before is let go of and the order list judged at once; the songs are listed
    // once the chooser has closed.
    EXPECT_EQ(calls.log, (QStringList{QStringLiteral("forgotten"), QStringLiteral("figures"), QStringLiteral("chosen ") + g}));
}

// With eleven candidates start-up opens no chooser and chooses nothing, though removableRoots
// still returns all eleven.
TEST(PlayerDiskService, MoreThanTenCandidatesChooseNothing)
{
    FakeSystem sys;
    MainWindowTree tree;
    // Devices run from sdb to sdl with sizes from 16 to 176, each one a separate stick.
    for (int i = 0; i < 11; ++i)
        sys.addStick(QStringLiteral("sd%1").arg(QChar(u'b' + i)), 16 * (i + 1), QStringLiteral("s%1").arg(i));
    PlayerDiskService control(&tree.window);
    control.GetDriveNum();
    EXPECT_EQ(control.chooser(), nullptr);
    EXPECT_FALSE(PlayerInfo::isPlayerChosen());
    EXPECT_EQ(PlayerDiskFinder::removableRoots().size(), 11);
}

TEST(PlayerDiskService, SearchForgetsThePlayerEvenWhenClosedWithoutChoice)
{
    const ExpectModalWindows expected;
    FakeSystem sys;
    MainWindowTree tree;
    const QString stick = sys.addStick(QStringLiteral("sdb"), 16, QStringLiteral("stick"));
    PlayerDiskService control(&tree.window);
    control.GetDriveNum();
    ASSERT_TRUE(PlayerInfo::isPlayerChosen());
    whileChooserOpen(control, [&](Form5 *chooser) {
        // Search forgets the player before the chooser appears; closing it with isButton1 leaves
        // the player forgotten and the drive label reset.
        EXPECT_FALSE(PlayerInfo::isPlayerChosen());
        EXPECT_EQ(chooser->roots(), QStringList{stick});
        EXPECT_TRUE(selectButton(chooser)->isEnabled());
        // A double-click on no row does nothing.
        emit driveList(chooser)->itemDoubleClicked(nullptr);
        chooser->findChild<QPushButton *>(QStringLiteral("isButton1"))->click();
    });
    control.Search();
    EXPECT_FALSE(PlayerInfo::isPlayerChosen());
    EXPECT_EQ(tree.text("Labelpanfu"), QStringLiteral("播放器未设置"));
}

TEST(PlayerDiskService, DeviceChangeWithAPlayerChosenChangesNothing)
{
    FakeSystem sys;
    MainWindowTree tree;
    const QString stick = sys.addStick(QStringLiteral("sdb"), 16, QStringLiteral("stick"));
    PlayerDiskService control(&tree.window);
    control.GetDriveNum();
    ASSERT_TRUE(PlayerInfo::isPlayerChosen());
    const QString bar = tree.capacity->Text();
    QFile::remove(sys.mountInfoPath()); // the player was pulled out
    // With a player chosen the handler ignores the change: no chooser, the same bar text and the
    // same drive.
    control.iSubclass_WndProc();
    EXPECT_EQ(control.chooser(), nullptr);
    EXPECT_EQ(tree.capacity->Text(), bar);
    EXPECT_EQ(ChosenPlayer::instance().drive(), stick);
}

TEST(PlayerDiskService, DeviceChangeWithoutPlayerOpensTheChooser)
{
    const ExpectModalWindows expected;
    FakeSystem sys;
    MainWindowTree tree;
    PlayerDiskService control(&tree.window);
    bool seen = false;
    // Without a player every device change opens the chooser: first empty and disabled, then,
    // after a stick is added, listing it so that a double-click on the selected row chooses it.
    whileChooserOpen(control, [&](Form5 *chooser) {
        EXPECT_EQ(chooser->infoText(), Form5::NotFoundText);
        EXPECT_FALSE(selectButton(chooser)->isEnabled());
        seen = true;
        chooser->reject();
    });
    control.iSubclass_WndProc();
    EXPECT_TRUE(seen);

    const QString stick = sys.addStick(QStringLiteral("sdb"), 16, QStringLiteral("stick"));
    whileChooserOpen(control, [&](Form5 *chooser) {
        EXPECT_EQ(chooser->infoText(), Form5::FoundText);
        EXPECT_EQ(chooser->roots(), QStringList{stick});
        driveList(chooser)->item(0)->setSelected(true);
        emit driveList(chooser)->itemDoubleClicked(driveList(chooser)->item(0));
    });
    control.iSubclass_WndProc();
    EXPECT_EQ(ChosenPlayer::instance().drive(), stick);
    // After the choice, the service no longer holds a chooser.
    EXPECT_FALSE(control.chooser());
}

TEST(PlayerDiskService, ADeviceChangeDuringAnOperationOpensTheChooserOnceItHasEnded)
{
    const ExpectModalWindows expected;
    FakeSystem sys;
    MainWindowTree tree;
    PlayerDiskService control(&tree.window);
    const QString stick = sys.addStick(QStringLiteral("sdb"), 16, QStringLiteral("stick"));
    // Every chooser that opens is counted and closed, so a wrong one cannot hang the test.
    int opened = 0;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        Form5 *chooser = control.chooser();
        if (!chooser || !chooser->isVisible())
            return;
        ++opened;
        EXPECT_EQ(chooser->roots(), QStringList{stick});
        EXPECT_EQ(chooser->infoText(), Form5::FoundText);
        chooser->reject();
    });
    closer.start(10);
    {
        // Both changes arrive while Hold is in scope; leaving the scope ends the operation, after
        // which the deferred change opens the chooser.
        OperationGuard::Hold running;
        control.iSubclass_WndProc();
        control.iSubclass_WndProc();
        QTest::qWait(60);
        EXPECT_EQ(opened, 0); // no chooser over the running work
    }
    QElapsedTimer clock;
    clock.start();
    // Waits up to 3 s for the deferred chooser, then 150 ms more so that a second, unwanted one
    // would also be counted.
    while (opened == 0 && clock.elapsed() < scaledMs(3000))
        QTest::qWait(10);
    QTest::qWait(150);
    EXPECT_EQ(opened, 1); // the two changes open one chooser
    EXPECT_EQ(control.chooser(), nullptr);
    // The chooser was rejected, so no player is chosen and the service holds no chooser.
    EXPECT_FALSE(PlayerInfo::isPlayerChosen());
}
