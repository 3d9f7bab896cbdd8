#include "platform/UDisksClient.h"

#include <QAtomicInt>
#include <QDBusArgument>
#include <QDBusError>
#include <QDBusMessage>
#include <QFile>

namespace {

const QString Service = QStringLiteral("org.freedesktop.UDisks2");
const QString Root = QStringLiteral("/org/freedesktop/UDisks2");
const QString BlockIface = QStringLiteral("org.freedesktop.UDisks2.Block");
const QString FilesystemIface = QStringLiteral("org.freedesktop.UDisks2.Filesystem");
const QString DriveIface = QStringLiteral("org.freedesktop.UDisks2.Drive");
const QString LoopIface = QStringLiteral("org.freedesktop.UDisks2.Loop");
const QString PartitionIface = QStringLiteral("org.freedesktop.UDisks2.Partition");
constexpr int LookupTimeoutMs = 10000;
// Unmounting writes out what is still cached for the disk; a slow stick may need a while.
constexpr int ActionTimeoutMs = 180000;

QString objectPath(const QVariant &value)
{
    return value.canConvert<QDBusObjectPath>() ? value.value<QDBusObjectPath>().path() : QString();
}

// MountPoints is an array of NUL-terminated byte strings.
QStringList mountPoints(const QVariantMap &filesystem)
{
    QStringList result;
    const QVariant value = filesystem.value(QStringLiteral("MountPoints"));
    QByteArrayList list;
    if (value.userType() == qMetaTypeId<QDBusArgument>()) {
        const QDBusArgument arg = value.value<QDBusArgument>();
        if (arg.currentSignature() != QLatin1String("aay"))
            return result;
        arg >> list;
    } else if (value.canConvert<QByteArrayList>()) {
        list = value.value<QByteArrayList>();
    }
    for (QByteArray point : list) {
        while (point.endsWith('\0'))
            point.chop(1);
        QString text = QFile::decodeName(point);
        while (text.size() > 1 && text.endsWith(QLatin1Char('/')))
            text.chop(1);
        result.append(text);
    }
    return result;
}

QString systemBusAddress()
{
    const QString address = qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS");
    return address.isEmpty() ? QStringLiteral("unix:path=/var/run/dbus/system_bus_socket") : address;
}

} // namespace

UDisksClient::UDisksClient()
    : m_connectionName(QStringLiteral("quavermoor-udisks-%1").arg([] {
          static QAtomicInt counter;
          return counter.fetchAndAddRelaxed(1);
      }())),
      // The address is read at each use, so a changed environment is followed.
      m_bus(QDBusConnection::connectToBus(systemBusAddress(), m_connectionName))
{
    UDisksTypes::registerTypes();
}

UDisksClient::~UDisksClient()
{
    QDBusConnection::disconnectFromBus(m_connectionName);
}

bool UDisksClient::fetch(UDisksObjects &objects, Result &failure)
{
    if (!m_bus.isConnected()) {
        failure = {Outcome::Unreachable, m_bus.lastError().message()};
        return false;
    }
    QDBusMessage msg = QDBusMessage::createMethodCall(Service, Root, QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                                                      QStringLiteral("GetManagedObjects"));
    const QDBusMessage reply = m_bus.call(msg, QDBus::Block, LookupTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        failure = {Outcome::Unreachable, reply.errorMessage()};
        return false;
    }
    if (reply.signature() != QLatin1String("a{oa{sa{sv}}}") || reply.arguments().isEmpty()) {
        failure = {Outcome::Unreachable, QString()};
        return false;
    }
    objects = qdbus_cast<UDisksObjects>(reply.arguments().constFirst());
    return true;
}

UDisksClient::Result UDisksClient::find(const QString &mountPoint, const QString &devNumber)
{
    m_block.clear();
    m_drive.clear();
    m_loop.clear();
    m_members.clear();
    UDisksObjects objects;
    Result failure;
    if (!fetch(objects, failure))
        return failure;

    quint64 wanted = 0;
    const QStringList parts = devNumber.split(QLatin1Char(':'));
    if (parts.size() == 2) {
        // The kernel's device number as udisks2 reports it (glibc's makedev).
        const quint64 major = parts[0].toULongLong(), minor = parts[1].toULongLong();
        wanted = ((major & 0xfffff000ULL) << 32) | ((major & 0xfffULL) << 8) | ((minor & 0xffffff00ULL) << 12)
                 | (minor & 0xffULL);
    }
    for (auto it = objects.cbegin(); it != objects.cend() && m_block.isEmpty(); ++it) {
        if (!it->contains(BlockIface))
            continue;
        if (mountPoints(it->value(FilesystemIface)).contains(mountPoint))
            m_block = it.key().path();
    }
    for (auto it = objects.cbegin(); it != objects.cend() && m_block.isEmpty() && wanted != 0; ++it) {
        if (it->value(BlockIface).value(QStringLiteral("DeviceNumber")).toULongLong() == wanted)
            m_block = it.key().path();
    }
    if (m_block.isEmpty())
        return {Outcome::NotFound, QString()};

    const UDisksInterfaces block = objects.value(QDBusObjectPath(m_block));
    const QString drive = objectPath(block.value(BlockIface).value(QStringLiteral("Drive")));
    if (!drive.isEmpty() && drive != QLatin1String("/") && objects.contains(QDBusObjectPath(drive))) {
        m_drive = drive;
        for (auto it = objects.cbegin(); it != objects.cend(); ++it)
            if (objectPath(it->value(BlockIface).value(QStringLiteral("Drive"))) == drive)
                m_members.append(it.key().path());
        return {Outcome::Done, QString()};
    }
    // A loop device has no drive: the loop block is its partition's table or the block itself.
    QString loop = m_block;
    if (!block.contains(LoopIface))
        loop = objectPath(block.value(PartitionIface).value(QStringLiteral("Table")));
    if (loop.isEmpty() || !objects.value(QDBusObjectPath(loop)).contains(LoopIface))
        return {Outcome::NotFound, QString()};
    m_loop = loop;
    for (auto it = objects.cbegin(); it != objects.cend(); ++it)
        if (it.key().path() == loop || objectPath(it->value(PartitionIface).value(QStringLiteral("Table"))) == loop)
            m_members.append(it.key().path());
    return {Outcome::Done, QString()};
}

UDisksClient::Result UDisksClient::call(const QString &object, const QString &interface, const QString &method)
{
    QDBusMessage msg = QDBusMessage::createMethodCall(Service, object, interface, method);
    msg << QVariant::fromValue(QVariantMap());
    msg.setInteractiveAuthorizationAllowed(true);
    const QDBusMessage reply = m_bus.call(msg, QDBus::Block, ActionTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return {Outcome::Done, QString()};
    const QString name = reply.errorName();
    const QString text = reply.errorMessage().isEmpty() ? name : reply.errorMessage();
    if (name == QLatin1String("org.freedesktop.UDisks2.Error.DeviceBusy")
        || (name.startsWith(QLatin1String("org.freedesktop.UDisks2.")) && text.contains(QLatin1String("busy"), Qt::CaseInsensitive)))
        return {Outcome::Busy, text};
    if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") || name == QLatin1String("org.freedesktop.DBus.Error.Disconnected"))
        return {Outcome::Unreachable, text};
    return {Outcome::Refused, text};
}

UDisksClient::Result UDisksClient::takeAway()
{
    if (m_members.isEmpty())
        return {Outcome::NotFound, QString()};
    UDisksObjects objects;
    Result failure;
    if (!fetch(objects, failure))
        return failure;
    for (const QString &member : std::as_const(m_members)) {
        const UDisksInterfaces ifaces = objects.value(QDBusObjectPath(member));
        if (!ifaces.contains(FilesystemIface) || mountPoints(ifaces.value(FilesystemIface)).isEmpty())
            continue;
        const Result r = call(member, FilesystemIface, QStringLiteral("Unmount"));
        if (r.outcome != Outcome::Done)
            return r;
    }
    if (!m_loop.isEmpty())
        return call(m_loop, LoopIface, QStringLiteral("Delete"));
    const QVariantMap drive = objects.value(QDBusObjectPath(m_drive)).value(DriveIface);
    if (drive.value(QStringLiteral("CanPowerOff")).toBool())
        return call(m_drive, DriveIface, QStringLiteral("PowerOff"));
    return call(m_drive, DriveIface, QStringLiteral("Eject"));
}
