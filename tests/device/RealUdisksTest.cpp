// Ejects a real loop-mounted ext4 image through a real udisksd on a private bus, where the
// machine allows it (root, loop devices, udev running).
#include "PrivateBus.h"
#include "ScriptedDialogs.h"
#include "device/DriveEjector.h"
#include "platform/DriveList.h"
#include "platform/UDisksTypes.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

const QString Service = QStringLiteral("org.freedesktop.UDisks2");

QDBusMessage call(QDBusConnection &bus, const QString &path, const QString &iface, const QString &method,
                  const QVariantList &args)
{
    QDBusMessage msg = QDBusMessage::createMethodCall(Service, path, iface, method);
    msg.setArguments(args);
    return bus.call(msg, QDBus::Block, 30000);
}

// The block object of the loop device once udisksd shows it with its file system.
QString waitForFilesystem(QDBusConnection &bus, const QString &loopPath)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000) {
        const QDBusMessage reply = call(bus, QStringLiteral("/org/freedesktop/UDisks2"),
                                        QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                                        QStringLiteral("GetManagedObjects"), {});
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            const UDisksObjects objects = qdbus_cast<UDisksObjects>(reply.arguments().constFirst());
            const UDisksInterfaces o = objects.value(QDBusObjectPath(loopPath));
            if (o.contains(QStringLiteral("org.freedesktop.UDisks2.Filesystem")))
                return loopPath;
        }
        QThread::msleep(200);
    }
    return QString();
}

} // namespace

TEST(RealUdisks, EjectsALoopMountedImage)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to set up loop devices";
    if (!QFile::exists(QStringLiteral("/run/udev/control")))
        GTEST_SKIP() << "udev is not running here: udisksd sees no device without it";
    const QString udisksd = QStringLiteral("/usr/libexec/udisks2/udisksd");
    if (!QFile::exists(udisksd) || !QFile::exists(QStringLiteral("/dev/loop-control")))
        GTEST_SKIP() << "no udisksd or no loop devices on this machine";
    qunsetenv("QUAVERMOOR_SYSROOT");
    UDisksTypes::registerTypes();

    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("player.img"));
    {
        QFile file(image);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(16 * 1024 * 1024));
    }
    ASSERT_EQ(QProcess::execute(QStringLiteral("mkfs.ext4"), {QStringLiteral("-q"), QStringLiteral("-L"), QStringLiteral("QMTEST"), image}), 0);

    PrivateBus privateBus;
    ASSERT_TRUE(privateBus.isRunning());
    QProcess daemon;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), privateBus.address());
    daemon.setProcessEnvironment(env);
    daemon.start(udisksd, {QStringLiteral("--no-sigint")});
    ASSERT_TRUE(daemon.waitForStarted());
    QDBusConnection bus = QDBusConnection::connectToBus(privateBus.address(), QStringLiteral("real-udisks-test"));
    QElapsedTimer clock;
    clock.start();
    while (!bus.interface()->isServiceRegistered(Service) && clock.elapsed() < 10000)
        QThread::msleep(100);
    ASSERT_TRUE(bus.interface()->isServiceRegistered(Service).value()) << "udisksd did not start on the private bus";

    const int fd = ::open(QFile::encodeName(image).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const QDBusMessage loop = call(bus, QStringLiteral("/org/freedesktop/UDisks2/Manager"), QStringLiteral("org.freedesktop.UDisks2.Manager"),
                                   QStringLiteral("LoopSetup"), {QVariant::fromValue(QDBusUnixFileDescriptor(fd)), QVariantMap()});
    ::close(fd);
    ASSERT_EQ(loop.type(), QDBusMessage::ReplyMessage) << loop.errorMessage().toStdString();
    const QString loopPath = loop.arguments().constFirst().value<QDBusObjectPath>().path();
    const QString block = waitForFilesystem(bus, loopPath);
    bool ejected = false;
    if (!block.isEmpty()) {
        const QDBusMessage mounted = call(bus, block, QStringLiteral("org.freedesktop.UDisks2.Filesystem"), QStringLiteral("Mount"), {QVariantMap()});
        EXPECT_EQ(mounted.type(), QDBusMessage::ReplyMessage) << mounted.errorMessage().toStdString();
        const QString root = mounted.arguments().value(0).toString() + QLatin1Char('/');
        EXPECT_TRUE(DriveList::find(root).has_value()) << root.toStdString();
        ScriptedDialogs dialogs;
        ejected = EjectDrive(root);
        EXPECT_TRUE(ejected) << (dialogs.messages.isEmpty() ? std::string() : dialogs.messages[0].text.toStdString());
        EXPECT_FALSE(DriveList::find(root).has_value());
        if (!ejected)
            call(bus, block, QStringLiteral("org.freedesktop.UDisks2.Filesystem"), QStringLiteral("Unmount"), {QVariantMap()});
    }
    if (!ejected) // leave no loop device behind
        call(bus, loopPath, QStringLiteral("org.freedesktop.UDisks2.Loop"), QStringLiteral("Delete"), {QVariantMap()});
    QDBusConnection::disconnectFromBus(QStringLiteral("real-udisks-test"));
    daemon.terminate();
    daemon.waitForFinished(5000);
    ASSERT_FALSE(block.isEmpty()) << "udisksd did not show the loop device's file system";
}
