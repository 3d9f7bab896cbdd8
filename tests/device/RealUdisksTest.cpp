// Ejects a real loop-mounted ext4 image through a real udisksd on a private bus, where the
// machine allows it (root, loop devices). Where no udev daemon runs, the test runs its own for
// the time of the test. Everything it sets up is taken down again, also when it fails.
#include "EjectAndWait.h"
#include "PrivateBus.h"
#include "common/MachineLock.h"
#include "common/ScriptedDialogs.h"
#include "common/TimeBounds.h"
#include "device/DriveEjector.h"
#include "platform/DriveList.h"
#include "platform/UDisksTypes.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

const QString Service = QStringLiteral("org.freedesktop.UDisks2");
const QString FilesystemIface = QStringLiteral("org.freedesktop.UDisks2.Filesystem");
constexpr int CallTimeoutMs = 15000;
constexpr int WaitMs = 10000;
constexpr int LockWaitMs = 90000;

struct ToolRun
{
    int code = -1; // -1 when it did not start or did not end in time
    QString output;
};

ToolRun run(const QString &program, const QStringList &args, int timeoutMs = WaitMs)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    if (!process.waitForStarted(5000))
        return {};
    if (!process.waitForFinished(scaledMs(timeoutMs))) {
        process.kill();
        process.waitForFinished(2000);
        return {-1, QString::fromLocal8Bit(process.readAll())};
    }
    const int code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return {code, QString::fromLocal8Bit(process.readAll())};
}

bool eventually(const std::function<bool()> &condition, int timeoutMs = WaitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > scaledMs(timeoutMs))
            return false;
        QThread::msleep(100);
    }
    return true;
}

void stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(2000);
    }
}

bool udevAnswers()
{
    return run(QStringLiteral("udevadm"), {QStringLiteral("control"), QStringLiteral("--ping"), QStringLiteral("--timeout=2")}).code == 0;
}

QString udevDaemonProgram()
{
    for (const QString &path : {QStringLiteral("/lib/systemd/systemd-udevd"), QStringLiteral("/usr/lib/systemd/systemd-udevd")})
        if (QFile::exists(path))
            return path;
    return QString();
}

// The loop devices ("/dev/loopN") whose backing file is image.
QStringList loopDevicesOf(const QString &image)
{
    QStringList devices;
    const ToolRun r = run(QStringLiteral("losetup"), {QStringLiteral("-j"), image});
    for (const QString &line : r.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (line.startsWith(QLatin1String("/dev/loop")))
            devices.append(line.section(QLatin1Char(':'), 0, 0));
    return devices;
}

// The mount points of the device "major:minor" in this process's mount table.
QStringList mountPointsOf(const QString &devNumber)
{
    QStringList points;
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    if (!file.open(QIODevice::ReadOnly))
        return points;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() > 4 && fields[2] == devNumber.toLatin1())
            points.append(QString::fromUtf8(fields[4]).replace(QLatin1String("\\040"), QLatin1String(" ")));
    }
    return points;
}

QString devNumberOf(const QString &device)
{
    struct stat st {};
    if (::stat(QFile::encodeName(device).constData(), &st) != 0)
        return QString();
    return QStringLiteral("%1:%2").arg(major(st.st_rdev)).arg(minor(st.st_rdev));
}

} // namespace

class RealUdisks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root to set up loop devices and to run udisksd";
        if (!QFile::exists(m_udisksd))
            GTEST_SKIP() << "udisksd is not installed here (" << m_udisksd.toStdString() << ")";
        if (!QFile::exists(QStringLiteral("/dev/loop-control")))
            GTEST_SKIP() << "this machine has no loop devices (/dev/loop-control)";
        for (const char *tool : {"dbus-daemon", "mkfs.ext4", "losetup", "udevadm", "umount"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                GTEST_SKIP() << tool << " is not installed here";

        // udev, loop devices and udisksd belong to the whole machine: one run at a time, also
        // across builds of the program. Another run's test takes well under a minute.
        if (!m_machine.acquire(LockWaitMs))
            GTEST_SKIP() << "another test run held udev, the loop devices and udisksd for " << LockWaitMs / 1000
                         << " s: this test needs the machine alone";
        // udisksd makes /media/<user> for its mount points; one it made goes with them.
        m_mediaBefore = mediaFolders();
        m_mediaSeen = true;

        if (!udevAnswers())
            startUdev();
        if (HasFatalFailure() || IsSkipped())
            return;

        ASSERT_TRUE(m_dir.isValid());
        m_image = m_dir.filePath(QStringLiteral("player.img"));
        {
            QFile file(m_image);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_TRUE(file.resize(16 * 1024 * 1024));
        }
        // A fresh UUID tells this image from what udev may remember of an earlier one.
        const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const ToolRun mkfs = run(QStringLiteral("mkfs.ext4"), {QStringLiteral("-q"), QStringLiteral("-L"), QStringLiteral("QMTEST"),
                                                               QStringLiteral("-U"), uuid, m_image}, 30000);
        ASSERT_EQ(mkfs.code, 0) << mkfs.output.toStdString();

        // udisksd learns of a device and its file system from udev: where udev gets no kernel
        // events (a container without its own), there is nothing to test.
        const ToolRun attach = run(QStringLiteral("losetup"), {QStringLiteral("-f"), QStringLiteral("--show"), m_image});
        ASSERT_EQ(attach.code, 0) << attach.output.toStdString();
        m_loopDevice = attach.output.trimmed();
        const bool seen = eventually([this, uuid] {
            run(QStringLiteral("udevadm"), {QStringLiteral("settle"), QStringLiteral("--timeout=2")}, 5000);
            return run(QStringLiteral("udevadm"), {QStringLiteral("info"), QStringLiteral("--query=property"), QStringLiteral("--name=") + m_loopDevice})
                .output.contains(QStringLiteral("ID_FS_UUID=") + uuid);
        });
        if (!seen)
            GTEST_SKIP() << "the udev daemon here did not see the file system on " << m_loopDevice.toStdString()
                         << " (no kernel events reach it): udisksd sees no device without them";

        qunsetenv("QUAVERMOOR_SYSROOT");
        UDisksTypes::registerTypes();
        m_privateBus = std::make_unique<PrivateBus>();
        ASSERT_TRUE(m_privateBus->isRunning());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_privateBus->address());
        m_daemon.setProcessEnvironment(env);
        m_daemon.setProcessChannelMode(QProcess::MergedChannels);
        m_daemon.start(m_udisksd, {QStringLiteral("--no-sigint")});
        ASSERT_TRUE(m_daemon.waitForStarted(5000));
        m_bus = QDBusConnection::connectToBus(m_privateBus->address(), m_busName);
        ASSERT_TRUE(m_bus.isConnected());
        ASSERT_TRUE(eventually([this] { return m_bus.interface()->isServiceRegistered(Service).value(); }))
            << "udisksd did not take its name on the private bus";
    }

    void TearDown() override
    {
        if (!m_image.isEmpty()) {
            // Whatever the test left: unmount the image's loop devices and detach them.
            for (const QString &device : loopDevicesOf(m_image)) {
                for (const QString &point : mountPointsOf(devNumberOf(device))) {
                    run(QStringLiteral("umount"), {point});
                    if (point.startsWith(QLatin1String("/media/")) || point.startsWith(QLatin1String("/run/media/")))
                        QDir().rmdir(point);
                }
                run(QStringLiteral("losetup"), {QStringLiteral("-d"), device});
            }
        }
        m_bus = QDBusConnection(QString());
        QDBusConnection::disconnectFromBus(m_busName);
        stop(m_daemon);
        if (HasFailure())
            std::cerr << "udisksd said:\n" << m_daemon.readAll().toStdString() << '\n';
        m_privateBus.reset();
        stopUdev();
        // rmdir takes only an empty folder: one with a mount point or a file in it stays.
        if (m_mediaSeen)
            for (const QString &folder : mediaFolders())
                if (!m_mediaBefore.contains(folder))
                    QDir().rmdir(folder);
    }

    static QStringList mediaFolders()
    {
        QStringList folders;
        for (const QString &base : {QStringLiteral("/media"), QStringLiteral("/run/media")})
            for (const QString &name : QDir(base).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
                folders << base + QLatin1Char('/') + name;
        return folders;
    }

    // Runs a udev daemon for the time of the test and lets it see the block devices present.
    void startUdev()
    {
        const QString program = udevDaemonProgram();
        if (program.isEmpty())
            GTEST_SKIP() << "no udev daemon runs here and systemd-udevd is not installed: udisksd sees no device without it";
        m_udevDirExisted = QFile::exists(QStringLiteral("/run/udev"));
        m_udevd.setProcessChannelMode(QProcess::MergedChannels);
        m_ownUdev = true;
        m_udevd.start(program, {});
        ASSERT_TRUE(m_udevd.waitForStarted(5000));
        ASSERT_TRUE(eventually([this] { return udevAnswers() || m_udevd.state() == QProcess::NotRunning; }));
        if (!udevAnswers()) {
            m_udevd.waitForFinished(2000);
            GTEST_SKIP() << "systemd-udevd does not run on this machine: "
                         << QString::fromLocal8Bit(m_udevd.readAll()).simplified().toStdString();
        }
        run(QStringLiteral("udevadm"), {QStringLiteral("trigger"), QStringLiteral("--subsystem-match=block"), QStringLiteral("--action=add")});
        run(QStringLiteral("udevadm"), {QStringLiteral("settle"), QStringLiteral("--timeout=10")}, 15000);
    }

    void stopUdev()
    {
        if (!m_ownUdev)
            return;
        // Let it finish the events of the loop device that went away before it ends.
        if (udevAnswers())
            run(QStringLiteral("udevadm"), {QStringLiteral("settle"), QStringLiteral("--timeout=5")});
        stop(m_udevd);
        if (!m_udevDirExisted)
            QDir(QStringLiteral("/run/udev")).removeRecursively();
    }

    QDBusMessage call(const QString &path, const QString &iface, const QString &method, const QVariantList &args)
    {
        QDBusMessage msg = QDBusMessage::createMethodCall(Service, path, iface, method);
        msg.setArguments(args);
        return m_bus.call(msg, QDBus::Block, CallTimeoutMs);
    }

    bool hasFilesystem(const QString &object)
    {
        const QDBusMessage reply = call(QStringLiteral("/org/freedesktop/UDisks2"), QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                                        QStringLiteral("GetManagedObjects"), {});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return false;
        const UDisksObjects objects = qdbus_cast<UDisksObjects>(reply.arguments().constFirst());
        return objects.value(QDBusObjectPath(object)).contains(FilesystemIface);
    }

    QString loopObject() const
    {
        return QStringLiteral("/org/freedesktop/UDisks2/block_devices/") + m_loopDevice.section(QLatin1Char('/'), -1);
    }

    const QString m_udisksd = QStringLiteral("/usr/libexec/udisks2/udisksd");
    const QString m_busName = QStringLiteral("real-udisks-test");
    MachineLock m_machine{"real-udisks"};
    QStringList m_mediaBefore; // the folders /media and /run/media held before the test
    bool m_mediaSeen = false;
    QProcess m_udevd;
    bool m_ownUdev = false;
    bool m_udevDirExisted = true;
    QTemporaryDir m_dir;
    QString m_image;
    QString m_loopDevice;
    std::unique_ptr<PrivateBus> m_privateBus;
    QProcess m_daemon;
    QDBusConnection m_bus{QString()};
};

TEST_F(RealUdisks, EjectsALoopMountedImage)
{
    const QString devNumber = devNumberOf(m_loopDevice);
    ASSERT_FALSE(devNumber.isEmpty());
    const QString loopObject = this->loopObject();
    ASSERT_TRUE(eventually([&] { return hasFilesystem(loopObject); })) << "udisksd did not show the image's file system";

    const QDBusMessage mounted = call(loopObject, FilesystemIface, QStringLiteral("Mount"), {QVariantMap()});
    ASSERT_EQ(mounted.type(), QDBusMessage::ReplyMessage) << mounted.errorMessage().toStdString();
    const QString mountPoint = mounted.arguments().value(0).toString();
    ASSERT_EQ(mountPointsOf(devNumber), QStringList{mountPoint});
    const QString root = mountPoint + QLatin1Char('/');
    ASSERT_TRUE(DriveList::find(root).has_value()) << root.toStdString();

    ScriptedDialogs dialogs;
    EXPECT_TRUE(ejectAndWait(root)) << (dialogs.messages.isEmpty() ? std::string() : dialogs.messages[0].text.toStdString());
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_TRUE(mountPointsOf(devNumber).isEmpty());
    EXPECT_FALSE(DriveList::find(root).has_value());
    // The kernel lets a loop device go once the last opener (udev's probe) closes it.
    EXPECT_TRUE(eventually([this] { return loopDevicesOf(m_image).isEmpty(); })) << "the loop device is still attached";
}
