/*
 * Drives DriveEjector and EjectDrive against FakeUDisks on a private bus, with FakeSystem
 * supplying a stick sdb whose two partitions are mounted. Each fixture test starts the ejector on
 * a mount root and waits for its finished signal through runEjector. It then checks the Result and
 * the exact Unmount, PowerOff, Eject or Delete calls that FakeUDisks recorded. Refusals are set on
 * the fake beforehand: busy Unmounts are asked again after at least 300 ms, other refusals end at
 * once, and failureText turns a refusal into the text the user sees, checked through
 * ScriptedDialogs.
 */
#include "EjectAndWait.h"
#include "FakeUDisks.h"
#include "PrivateBus.h"
#include "common/ScriptedDialogs.h"
#include "device/DriveEjector.h"
#include "platform/FakeSystem.h"

#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// A stick sdb with two partitions, both mounted, on a private bus with a stand-in udisks2.
struct EjectFixture : ::testing::Test
{
    FakeSystem sys;
    PrivateBus bus;
    // Held by pointer so a test can destroy it and leave the bus with no udisks2 service.
    std::unique_ptr<FakeUDisks> udisks;
    // The mount roots of sdb1 and sdb2, each ending in a slash.
    QString first, second;
    QList<qint64> triedAt; // ms since the start, for each request
    // Restarted by eject(), so the times in triedAt count from the start of that ejection.
    QElapsedTimer clock;
    DriveEjector ejector;

    // Starts the clock and runs the ejection to its answer. When no answer comes within
    // runEjector's bound, it records a failure and returns a default Result.
    DriveEjector::Result eject(const QString &root)
    {
        clock.start();
        const auto r = runEjector(ejector, root);
        EXPECT_TRUE(r.has_value()) << "no answer";
        return r.value_or(DriveEjector::Result());
    }

    void SetUp() override
    {
        ASSERT_TRUE(bus.isRunning()) << "dbus-daemon did not start";
        udisks = std::make_unique<FakeUDisks>(bus.address());
        first = sys.addStick(QStringLiteral("sdb"), 16, QStringLiteral("PLAYER"));
        sys.addPartition(QStringLiteral("sdb"), QStringLiteral("sdb2"), 8, 18);
        // The second partition's mount point has a space and non-ASCII letters in its name, so
        // paths must pass through unchanged.
        second = sys.folder(QStringLiteral("第二 分区")) + QLatin1Char('/');
        // Mounts sdb2 as device 8:18; its udisks block below uses the same numbers, which is how
        // the two can be matched.
        sys.mount(8, 18, second.chopped(1), QStringLiteral("exfat"), QStringLiteral("/dev/sdb2"));
        udisks->addDrive(QStringLiteral("Stick"), true, true);
        // The whole-disk block sdb has no file system, sdb3 has one that is not mounted, and sda1
        // belongs to another drive mounted at /, so none of them should be unmounted.
        udisks->addBlock(QStringLiteral("sdb"), QStringLiteral("Stick"), 8, 16, {}, false);
        udisks->addBlock(QStringLiteral("sdb1"), QStringLiteral("Stick"), 8, 17, {first.chopped(1)});
        udisks->addBlock(QStringLiteral("sdb2"), QStringLiteral("Stick"), 8, 18, {second.chopped(1)});
        udisks->addBlock(QStringLiteral("sdb3"), QStringLiteral("Stick"), 8, 19, {});
        udisks->addBlock(QStringLiteral("sda1"), QStringLiteral("Internal"), 8, 1, {QStringLiteral("/")});
        // Each attempted signal appends the milliseconds since eject() started, one entry per try.
        QObject::connect(&ejector, &DriveEjector::attempted, [this] { triedAt << clock.elapsed(); });
    }
};

} // namespace

TEST_F(EjectFixture, UnmountsEveryMountedFileSystemThenPowersOff)
{
    // Ejecting from the second partition's root still unmounts both mounted partitions of the
    // drive, sdb1 then sdb2, before one PowerOff.
    const DriveEjector::Result r = eject(second);
    EXPECT_TRUE(r.ejected);
    EXPECT_EQ(r.tries, 1);
    EXPECT_EQ(udisks->calls(), (QStringList{QStringLiteral("Unmount block_devices/sdb1"), QStringLiteral("Unmount block_devices/sdb2"),
                                            QStringLiteral("PowerOff drives/Stick")}));
    EXPECT_EQ(triedAt.size(), 1);
}

TEST_F(EjectFixture, EjectsADriveThatCannotPowerOff)
{
    // Adding the drive again replaces its properties. With CanPowerOff false, Eject is the way
    // left to remove it.
    udisks->addDrive(QStringLiteral("Stick"), false, true);
    EXPECT_TRUE(eject(first).ejected);
    EXPECT_EQ(udisks->calls().constLast(), QStringLiteral("Eject drives/Stick"));
}

TEST_F(EjectFixture, BusyIsAskedAgainAfter300ms)
{
    // The first two Unmount calls answer busy, so the third try succeeds.
    udisks->busyRefusals = 2;
    // The window's thread answers between the tries: a 20 ms timer keeps ticking.
    QTimer tick;
    // widestGap records the longest pause between ticks; keeping it under 200 ms shows the waits
    // between tries do not block the event loop.
    qint64 lastTick = 0, widestGap = 0;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        widestGap = std::max(widestGap, clock.elapsed() - lastTick);
        lastTick = clock.elapsed();
    });
    tick.start(20);
    const DriveEjector::Result r = eject(first);
    EXPECT_TRUE(r.ejected);
    EXPECT_EQ(r.tries, 3);
    ASSERT_EQ(triedAt.size(), 3);
    // Each retry comes at least 300 ms after the one before.
    for (int i = 1; i < triedAt.size(); ++i)
        EXPECT_GE(triedAt[i] - triedAt[i - 1], 300) << "try " << i + 1;
    EXPECT_LT(widestGap, 200);
    EXPECT_EQ(udisks->calls().constLast(), QStringLiteral("PowerOff drives/Stick"));
}

TEST_F(EjectFixture, FourBusyRefusalsShowTheRefusal)
{
    // More busy answers than the ejector will ever ask for, so every try fails.
    udisks->busyRefusals = 100;
    ScriptedDialogs dialogs;
    QElapsedTimer clock;
    clock.start();
    // Four tries with three waits between them take at least 900 ms. None reaches PowerOff, and
    // one message carries the busy explanation followed by udisks2's own text.
    EXPECT_FALSE(ejectAndWait(first));
    EXPECT_GE(clock.elapsed(), 3 * 300);
    EXPECT_EQ(udisks->calls().size(), 4);
    EXPECT_FALSE(udisks->calls().join(QLatin1Char(' ')).contains(QLatin1String("PowerOff")));
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0].title, QStringLiteral("卸载Mp3播放器磁盘"));
    EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("解锁和移除失败,请处理后再试。\n"
                                                       "设备正忙:仍有程序在使用这个磁盘上的文件,请关闭这些程序后再试。\n"
                                                       "Error unmounting /dev/sdb1: target is busy"));
}

TEST_F(EjectFixture, AnotherRefusalIsNotAskedAgain)
{
    // PowerOff and Eject now answer not authorized, while Unmount still succeeds.
    udisks->refuseOther = true;
    ScriptedDialogs dialogs;
    const DriveEjector::Result r = eject(first);
    EXPECT_FALSE(r.ejected);
    EXPECT_TRUE(r.refused);
    // A refusal that is not busy ends after the first try, with no waiting.
    EXPECT_EQ(r.tries, 1);
    EXPECT_EQ(r.refusal, QStringLiteral("Not authorized to perform operation"));
    EXPECT_EQ(triedAt.size(), 1);
    EXPECT_EQ(DriveEjector::failureText(r), QStringLiteral("解锁和移除失败,请处理后再试。\n"
                                                          "没有权限:系统不允许当前用户移除这个设备。\n"
                                                          "Not authorized to perform operation"));
}

TEST(DriveEjectorText, TheCommonRefusalsAreExplainedAndTheServicesTextFollows)
{
    // Builds a refused Result from an error name and text and returns what failureText makes of
    // it, with no bus involved.
    const auto refusal = [](bool busy, const char *name, const char *text) {
        DriveEjector::Result r;
        r.refused = true;
        r.busy = busy;
        r.refusalName = QLatin1String(name);
        r.refusal = QLatin1String(text);
        return DriveEjector::failureText(r);
    };
    // NotAuthorizedCanObtain adds the permission explanation line before udisks2's text.
    EXPECT_EQ(refusal(false, "org.freedesktop.UDisks2.Error.NotAuthorizedCanObtain", "Authentication is required"),
              QStringLiteral("解锁和移除失败,请处理后再试。\n没有权限:系统不允许当前用户移除这个设备。\nAuthentication is required"));
    // The same Failed name gets an explanation line here but none in the third case, so
    // failureText reads the refusal text as well as the error name.
    EXPECT_EQ(refusal(false, "org.freedesktop.UDisks2.Error.Failed", "Error ejecting /dev/sda: Drive is not removable"),
              QStringLiteral("解锁和移除失败,请处理后再试。\n这个设备不可移除:系统不能将它弹出或断电。\n"
                             "Error ejecting /dev/sda: Drive is not removable"));
    // Another refusal keeps the dialog's text and the service's own.
    EXPECT_EQ(refusal(false, "org.freedesktop.UDisks2.Error.Failed", "Error powering off: I/O error"),
              QStringLiteral("解锁和移除失败,请处理后再试。\nError powering off: I/O error"));
}

TEST_F(EjectFixture, LoopDeviceIsDeleted)
{
    // A loop device 7:3 with a partition 259:0 mounted at a folder named image.
    FakeSystem::Disk loop{QStringLiteral("loop3"), 7, 3, FakeSystem::Bus::Loop, false};
    sys.addDisk(loop);
    sys.addPartition(QStringLiteral("loop3"), QStringLiteral("loop3p1"), 259, 0);
    const QString root = sys.folder(QStringLiteral("image")) + QLatin1Char('/');
    sys.mount(259, 0, root.chopped(1), QStringLiteral("ext4"), QStringLiteral("/dev/loop3p1"));
    // The loop object has no file system and carries the Loop interface. Its partition names it as
    // its table, which is how the loop device to delete can be found.
    udisks->addBlock(QStringLiteral("loop3"), QString(), 7, 3, {}, false, true);
    udisks->addBlock(QStringLiteral("loop3p1"), QString(), 259, 0, {root.chopped(1)}, true, false, QStringLiteral("loop3"));
    EXPECT_TRUE(eject(root).ejected);
    // A loop device is deleted instead of being powered off or ejected.
    EXPECT_EQ(udisks->calls(), (QStringList{QStringLiteral("Unmount block_devices/loop3p1"), QStringLiteral("Delete block_devices/loop3")}));
}

TEST_F(EjectFixture, FoundByDeviceNumberWhenTheMountPointIsNotListed)
{
    // sdb1 is added again with a mount point that does not match the root; the device number 8:17
    // still ties it to the mounted file system.
    udisks->addBlock(QStringLiteral("sdb1"), QStringLiteral("Stick"), 8, 17, {QStringLiteral("/elsewhere")});
    EXPECT_TRUE(eject(first).ejected);
}

TEST_F(EjectFixture, AMountedDriveThatCannotBeAskedForIsReported)
{
    ScriptedDialogs dialogs;
    // A root that is not mounted has nothing to take away: no message.
    EXPECT_FALSE(ejectAndWait(sys.folder(QStringLiteral("not-mounted"))));
    EXPECT_TRUE(dialogs.messages.isEmpty());
    // A drive that udisks2 does not know, an answer of the wrong kind, no udisks2 on the bus:
    // the disk is still mounted, and the user is told so.
    const QString unknown = sys.addStick(QStringLiteral("sdc"), 32, QStringLiteral("unknown"));
    // sdc is mounted but has no block in FakeUDisks, so its message is the one about a disk that
    // is not known.
    EXPECT_FALSE(ejectAndWait(unknown));
    // GetManagedObjects now answers with a text instead of the object map.
    udisks->garbage = true;
    EXPECT_FALSE(ejectAndWait(first));
    // Destroying the fake takes the udisks2 service off the bus.
    udisks.reset();
    EXPECT_FALSE(ejectAndWait(first));
    ASSERT_EQ(dialogs.messages.size(), 3);
    EXPECT_TRUE(dialogs.messages[0].text.contains(QStringLiteral("不认识")));
    EXPECT_TRUE(dialogs.messages[1].text.contains(QStringLiteral("没有应答")));
    EXPECT_TRUE(dialogs.messages[2].text.contains(QStringLiteral("没有应答")));
}

TEST(DriveEjector, NoBusAtAll)
{
    FakeSystem sys;
    const QString stick = sys.addStick(QStringLiteral("sdb"), 16, QStringLiteral("stick"));
    // Points the system bus at a path where no bus listens, so the connection fails; the variable
    // is unset at the end of the test.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/quavermoor/bus");
    ScriptedDialogs dialogs;
    EXPECT_FALSE(ejectAndWait(stick));
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].text.contains(QStringLiteral("没有应答")));
    qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}
