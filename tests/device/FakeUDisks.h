/*
 * Keeps udisks2's object tree as a UDisksObjects map guarded by one mutex. Tests fill the map
 * through addDrive and addBlock, and handleMessage answers GetManagedObjects from it and changes
 * it as Unmount, PowerOff, Eject and Delete succeed. Every other call that reaches handleMessage
 * is logged as "member object" for calls() to return, so tests can compare the exact order of
 * requests. handleMessage reads the refusal counter and flags as each call arrives, so setting
 * them before an ejection starts decides how it goes.
 */
#pragma once
// A stand-in udisks2 on a private bus: block, drive and loop objects; Unmount, PowerOff, Eject and
// Loop.Delete; busy and other refusals; an answer of the wrong kind. It answers on a thread of
// its own, so the program under test may block in its calls.
#include "platform/UDisksTypes.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QMutex>
#include <QThread>
#include <sys/sysmacros.h>

class FakeUDisks : public QDBusVirtualObject
{
public:
    // The root of every object path the fake serves; handleMessage strips it, giving names such as
    // drives/Stick.
    static constexpr const char *Prefix = "/org/freedesktop/UDisks2";

    int busyRefusals = 0;     // how many Unmount calls answer "target is busy"
    bool refuseOther = false; // PowerOff and Eject answer "not authorized"
    bool garbage = false;     // GetManagedObjects answers with a text

    // Registers the virtual object over the whole subtree under Prefix and claims the service
    // name, then starts its own thread and moves itself onto it.
    explicit FakeUDisks(const QString &address)
    {
        UDisksTypes::registerTypes();
        m_bus = QDBusConnection::connectToBus(address, QStringLiteral("fake-udisks"));
        // SubPath makes every path under Prefix reach handleMessage, including objects added
        // later.
        m_bus.registerVirtualObject(QString::fromLatin1(Prefix), this, QDBusConnection::SubPath);
        m_bus.registerService(QStringLiteral("org.freedesktop.UDisks2"));
        m_thread.start();
        moveToThread(&m_thread);
    }
    // Releases the name and the objects before disconnecting, then stops the thread; destroying
    // the fake is how a test takes udisks2 off the bus.
    ~FakeUDisks() override
    {
        m_bus.unregisterService(QStringLiteral("org.freedesktop.UDisks2"));
        m_bus.unregisterObject(QString::fromLatin1(Prefix), QDBusConnection::UnregisterTree);
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-udisks"));
        m_thread.quit();
        m_thread.wait();
    }

    // Replaces any earlier Drive interface of the same name, which is how tests change CanPowerOff
    // after the drive was first added.
    void addDrive(const QString &name, bool canPowerOff, bool ejectable)
    {
        QMutexLocker lock(&m_mutex);
        m_objects[path(QStringLiteral("drives/") + name)][QStringLiteral("org.freedesktop.UDisks2.Drive")] = {
            {QStringLiteral("CanPowerOff"), canPowerOff}, {QStringLiteral("Ejectable"), ejectable}};
    }
    // A block object; drive empty for none, mountPoints empty for a file system that is not
    // mounted, no file system at all when hasFilesystem is false.
    void addBlock(const QString &name, const QString &drive, int major, int minor, const QStringList &mountPoints,
                  bool hasFilesystem = true, bool loop = false, const QString &table = QString())
    {
        QMutexLocker lock(&m_mutex);
        // operator[] creates the object if it is new. Adding a block again replaces the interfaces
        // set below and leaves any others in place.
        UDisksInterfaces &o = m_objects[path(QStringLiteral("block_devices/") + name)];
        o[QStringLiteral("org.freedesktop.UDisks2.Block")] = {
            {QStringLiteral("DeviceNumber"), QVariant::fromValue(qulonglong(makedev(major, minor)))},
            {QStringLiteral("Drive"), QVariant::fromValue(path(drive.isEmpty() ? QString() : QStringLiteral("drives/") + drive))},
            {QStringLiteral("Device"), QByteArray("/dev/" + name.toUtf8() + '\0')}};
        if (hasFilesystem)
            o[QStringLiteral("org.freedesktop.UDisks2.Filesystem")] = {{QStringLiteral("MountPoints"), points(mountPoints)}};
        if (loop)
            o[QStringLiteral("org.freedesktop.UDisks2.Loop")] = {{QStringLiteral("BackingFile"), QByteArray("/tmp/x.img")}};
        // The Partition interface's Table points at the whole-disk block, which the loop test uses
        // to reach its loop device.
        if (!table.isEmpty())
            o[QStringLiteral("org.freedesktop.UDisks2.Partition")] = {
                {QStringLiteral("Table"), QVariant::fromValue(path(QStringLiteral("block_devices/") + table))}};
    }

    // Returns a copy taken under the lock, since handleMessage appends to the list while a test
    // may be reading it.
    QStringList calls() const
    {
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }

    // Offers no introspection data, so callers must already know the interfaces they call.
    QString introspect(const QString &) const override { return QString(); }

    // Holds the mutex for the whole call, so a test reading calls() or adding objects never sees a
    // half-made change.
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        QMutexLocker lock(&m_mutex);
        const QString member = message.member();
        // Strips Prefix and the slash after it: /org/freedesktop/UDisks2/drives/Stick gives
        // drives/Stick.
        const QString object = message.path().mid(int(strlen(Prefix)) + 1);
        // GetManagedObjects is answered before anything is logged, so calls() holds only the
        // actions; with garbage set, the reply is a plain string instead of the map.
        if (member == QLatin1String("GetManagedObjects")) {
            connection.send(garbage ? message.createReply(QStringLiteral("garbage"))
                                    : message.createReply(QVariant::fromValue(m_objects)));
            return true;
        }
        m_calls << member + QLatin1Char(' ') + object;
        // A call to a path with no object, such as a drive already powered off, is logged and then
        // answered UnknownObject.
        UDisksInterfaces *o = m_objects.contains(QDBusObjectPath(message.path())) ? &m_objects[QDBusObjectPath(message.path())] : nullptr;
        if (!o) {
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"), object));
            return true;
        }
        if (member == QLatin1String("Unmount")) {
            // Each busy refusal uses up one count. The reply names the device from the last part
            // of the path: block_devices/sdb1 gives /dev/sdb1.
            if (busyRefusals > 0) {
                --busyRefusals;
                connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.UDisks2.Error.DeviceBusy"),
                                                         QStringLiteral("Error unmounting /dev/%1: target is busy").arg(object.section('/', 1))));
                return true;
            }
            (*o)[QStringLiteral("org.freedesktop.UDisks2.Filesystem")][QStringLiteral("MountPoints")] = points({});
        } else if ((member == QLatin1String("PowerOff") || member == QLatin1String("Eject")) && refuseOther) {
            // refuseOther only touches PowerOff and Eject, so the Unmounts before them still
            // succeed.
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.UDisks2.Error.NotAuthorizedCanObtain"),
                                                     QStringLiteral("Not authorized to perform operation")));
            return true;
        } else if (member == QLatin1String("PowerOff") || member == QLatin1String("Eject") || member == QLatin1String("Delete")) {
            // A successful PowerOff, Eject or Delete removes the object, so later
            // GetManagedObjects replies no longer list it.
            m_objects.remove(QDBusObjectPath(message.path()));
        } else {
            // Any other member is logged but returns false, leaving the message unhandled here.
            return false;
        }
        // Successful Unmount, PowerOff, Eject and Delete calls all get an empty reply.
        connection.send(message.createReply());
        return true;
    }

private:
    // Turns a relative name into a full object path; an empty name gives "/".
    static QDBusObjectPath path(const QString &relative)
    {
        return QDBusObjectPath(relative.isEmpty() ? QStringLiteral("/") : QString::fromLatin1(Prefix) + QLatin1Char('/') + relative);
    }
    // Each mount point is sent as a NUL-terminated byte string; an empty list means the file
    // system is not mounted.
    static QVariant points(const QStringList &mountPoints)
    {
        QByteArrayList list;
        for (const QString &p : mountPoints)
            list << p.toUtf8() + '\0';
        return QVariant::fromValue(list);
    }

    mutable QMutex m_mutex;
    QThread m_thread;
    // Replaced in the constructor by the named connection to the private bus.
    QDBusConnection m_bus{QString()};
    UDisksObjects m_objects;
    QStringList m_calls;
};
