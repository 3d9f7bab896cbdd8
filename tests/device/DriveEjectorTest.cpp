#include "FakeUDisks.h"
#include "PrivateBus.h"
#include "common/ScriptedDialogs.h"
#include "device/DriveEjector.h"
#include "platform/FakeSystem.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {

// A stick sdb with two partitions, both mounted, on a private bus with a stand-in udisks2.
struct EjectFixture : ::testing::Test
{
    FakeSystem sys;
    PrivateBus bus;
    std::unique_ptr<FakeUDisks> udisks;
    QString first, second;
    QList<int> waits;
    DriveEjector ejector;

    void SetUp() override
    {
        ASSERT_TRUE(bus.isRunning()) << "dbus-daemon did not start";
        udisks = std::make_unique<FakeUDisks>(bus.address());
        first = sys.addStick(QStringLiteral("sdb"), 16, QStringLiteral("PLAYER"));
        sys.addPartition(QStringLiteral("sdb"), QStringLiteral("sdb2"), 8, 18);
        second = sys.folder(QStringLiteral("第二 分区")) + QLatin1Char('/');
        sys.mount(8, 18, second.chopped(1), QStringLiteral("exfat"), QStringLiteral("/dev/sdb2"));
        udisks->addDrive(QStringLiteral("Stick"), true, true);
        udisks->addBlock(QStringLiteral("sdb"), QStringLiteral("Stick"), 8, 16, {}, false);
        udisks->addBlock(QStringLiteral("sdb1"), QStringLiteral("Stick"), 8, 17, {first.chopped(1)});
        udisks->addBlock(QStringLiteral("sdb2"), QStringLiteral("Stick"), 8, 18, {second.chopped(1)});
        udisks->addBlock(QStringLiteral("sdb3"), QStringLiteral("Stick"), 8, 19, {});
        udisks->addBlock(QStringLiteral("sda1"), QStringLiteral("Internal"), 8, 1, {QStringLiteral("/")});
        ejector.wait = [this](int ms) { waits << ms; };
    }
};

} // namespace

TEST_F(EjectFixture, UnmountsEveryMountedFileSystemThenPowersOff)
{
    const DriveEjector::Result r = ejector.eject(second);
    EXPECT_TRUE(r.ejected);
    EXPECT_EQ(r.tries, 1);
    EXPECT_EQ(udisks->calls(), (QStringList{QStringLiteral("Unmount block_devices/sdb1"), QStringLiteral("Unmount block_devices/sdb2"),
                                            QStringLiteral("PowerOff drives/Stick")}));
    EXPECT_TRUE(waits.isEmpty());
}

TEST_F(EjectFixture, EjectsADriveThatCannotPowerOff)
{
    udisks->addDrive(QStringLiteral("Stick"), false, true);
    EXPECT_TRUE(ejector.eject(first).ejected);
    EXPECT_EQ(udisks->calls().constLast(), QStringLiteral("Eject drives/Stick"));
}

TEST_F(EjectFixture, BusyIsAskedAgainAfter300ms)
{
    udisks->busyRefusals = 2;
    const DriveEjector::Result r = ejector.eject(first);
    EXPECT_TRUE(r.ejected);
    EXPECT_EQ(r.tries, 3);
    EXPECT_EQ(waits, (QList<int>{300, 300}));
    EXPECT_EQ(udisks->calls().constLast(), QStringLiteral("PowerOff drives/Stick"));
}

TEST_F(EjectFixture, FourBusyRefusalsShowTheRefusal)
{
    udisks->busyRefusals = 100;
    ScriptedDialogs dialogs;
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(EjectDrive(first));
    EXPECT_GE(clock.elapsed(), 3 * 300);
    EXPECT_EQ(udisks->calls().size(), 4);
    EXPECT_FALSE(udisks->calls().join(QLatin1Char(' ')).contains(QLatin1String("PowerOff")));
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("Error unmounting /dev/sdb1: target is busy"));
}

TEST_F(EjectFixture, AnotherRefusalIsNotAskedAgain)
{
    udisks->refuseOther = true;
    ScriptedDialogs dialogs;
    const DriveEjector::Result r = ejector.eject(first);
    EXPECT_FALSE(r.ejected);
    EXPECT_TRUE(r.refused);
    EXPECT_EQ(r.tries, 1);
    EXPECT_EQ(r.refusal, QStringLiteral("Not authorized to perform operation"));
    EXPECT_TRUE(waits.isEmpty());
}

TEST_F(EjectFixture, LoopDeviceIsDeleted)
{
    FakeSystem::Disk loop{QStringLiteral("loop3"), 7, 3, FakeSystem::Bus::Loop, false};
    sys.addDisk(loop);
    sys.addPartition(QStringLiteral("loop3"), QStringLiteral("loop3p1"), 259, 0);
    const QString root = sys.folder(QStringLiteral("image")) + QLatin1Char('/');
    sys.mount(259, 0, root.chopped(1), QStringLiteral("ext4"), QStringLiteral("/dev/loop3p1"));
    udisks->addBlock(QStringLiteral("loop3"), QString(), 7, 3, {}, false, true);
    udisks->addBlock(QStringLiteral("loop3p1"), QString(), 259, 0, {root.chopped(1)}, true, false, QStringLiteral("loop3"));
    EXPECT_TRUE(ejector.eject(root).ejected);
    EXPECT_EQ(udisks->calls(), (QStringList{QStringLiteral("Unmount block_devices/loop3p1"), QStringLiteral("Delete block_devices/loop3")}));
}

TEST_F(EjectFixture, FoundByDeviceNumberWhenTheMountPointIsNotListed)
{
    udisks->addBlock(QStringLiteral("sdb1"), QStringLiteral("Stick"), 8, 17, {QStringLiteral("/elsewhere")});
    EXPECT_TRUE(ejector.eject(first).ejected);
}

TEST_F(EjectFixture, AMountedDriveThatCannotBeAskedForIsReported)
{
    ScriptedDialogs dialogs;
    // A root that is not mounted has nothing to take away: no message.
    EXPECT_FALSE(EjectDrive(sys.folder(QStringLiteral("not-mounted"))));
    EXPECT_TRUE(dialogs.messages.isEmpty());
    // A drive that udisks2 does not know, an answer of the wrong kind, no udisks2 on the bus:
    // the disk is still mounted, and the user is told so.
    const QString unknown = sys.addStick(QStringLiteral("sdc"), 32, QStringLiteral("unknown"));
    EXPECT_FALSE(EjectDrive(unknown));
    udisks->garbage = true;
    EXPECT_FALSE(EjectDrive(first));
    udisks.reset();
    EXPECT_FALSE(EjectDrive(first));
    ASSERT_EQ(dialogs.messages.size(), 3);
    EXPECT_TRUE(dialogs.messages[0].text.contains(QStringLiteral("不认识")));
    EXPECT_TRUE(dialogs.messages[1].text.contains(QStringLiteral("没有应答")));
    EXPECT_TRUE(dialogs.messages[2].text.contains(QStringLiteral("没有应答")));
}

TEST(DriveEjector, NoBusAtAll)
{
    FakeSystem sys;
    const QString stick = sys.addStick(QStringLiteral("sdb"), 16, QStringLiteral("stick"));
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/quavermoor/bus");
    ScriptedDialogs dialogs;
    EXPECT_FALSE(EjectDrive(stick));
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].text.contains(QStringLiteral("没有应答")));
    qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}
