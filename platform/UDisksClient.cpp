/*
 * Talks to the UDisks2 service on the system bus to find the block device behind a mount point and
 * to take that device away. find fetches all managed objects, and locate records in m_block,
 * m_drive, m_loop and m_members the matching block, its drive or loop device, and every member
 * block. takeAway needs that record: it fetches the objects again, unmounts each member that is
 * still mounted, and ends by deleting the loop or by powering off or ejecting the drive, one call
 * after another. Every call is asynchronous, and the answers run on m_context.
 */
#include "platform/UDisksClient.h"

#include <QAtomicInt>
#include <QDBusArgument>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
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
    // Empty when the property is absent or is not an object path; callers treat that as no link.
    return value.canConvert<QDBusObjectPath>() ? value.value<QDBusObjectPath>().path() : QString();
}

// MountPoints is an array of NUL-terminated byte strings.
QStringList mountPoints(const QVariantMap &filesystem)
{
    QStringList result;
    const QVariant value = filesystem.value(QStringLiteral("MountPoints"));
    QByteArrayList list;
    // In a raw reply the value is still a QDBusArgument. Its signature is checked before reading,
    // and anything but aay gives no mount points.
    if (value.userType() == qMetaTypeId<QDBusArgument>()) {
        const QDBusArgument arg = value.value<QDBusArgument>();
        if (arg.currentSignature() != QLatin1String("aay"))
            return result;
        arg >> list;
    } else if (value.canConvert<QByteArrayList>()) {
        list = value.value<QByteArrayList>();
    }
    for (QByteArray point : list) {
        // Trailing NUL bytes are removed, and so are trailing slashes, except that / stays /, so
        // the text compares equal to the caller's mount point.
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
    // Without DBUS_SYSTEM_BUS_ADDRESS, the usual system bus socket is used.
    return address.isEmpty() ? QStringLiteral("unix:path=/var/run/dbus/system_bus_socket") : address;
}

UDisksClient::Result resultOf(const QDBusMessage &reply)
{
    using Outcome = UDisksClient::Outcome;
    if (reply.type() == QDBusMessage::ReplyMessage)
        return {Outcome::Done, QString(), QString()};
    const QString name = reply.errorName();
    const QString text = reply.errorMessage().isEmpty() ? name : reply.errorMessage();
    // Busy is either the dedicated UDisks2 error or any UDisks2 error whose text mentions busy. A
    // missing service or a lost connection is Unreachable; every other error is Refused.
    if (name == QLatin1String("org.freedesktop.UDisks2.Error.DeviceBusy")
        || (name.startsWith(QLatin1String("org.freedesktop.UDisks2.")) && text.contains(QLatin1String("busy"), Qt::CaseInsensitive)))
        return {Outcome::Busy, text, name};
    if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") || name == QLatin1String("org.freedesktop.DBus.Error.Disconnected"))
        return {Outcome::Unreachable, text, name};
    return {Outcome::Refused, text, name};
}

} // namespace

UDisksClient::UDisksClient()
    : m_connectionName(QStringLiteral("quavermoor-udisks-%1").arg([] {
          static QAtomicInt counter;
          return counter.fetchAndAddRelaxed(1);
      }())),
      // The address is read at each use, so a changed environment is followed.
      m_bus(QDBusConnection::connectToBus(systemBusAddress(), m_connectionName)),
      m_context(std::make_unique<QObject>())
{
    UDisksTypes::registerTypes();
}

UDisksClient::~UDisksClient()
{
    m_context.reset(); // no answer arrives for a client that is gone
    QDBusConnection::disconnectFromBus(m_connectionName);
}

void UDisksClient::send(const QDBusMessage &message, int timeoutMs, std::function<void(const QDBusMessage &)> answer)
{
    // The watcher is a child of m_context, so resetting the context deletes pending watchers and
    // their finished signal never reaches a destroyed client. A watcher that does finish schedules
    // its own deletion and hands the reply on.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message, timeoutMs), m_context.get());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, m_context.get(),
                     [watcher, answer = std::move(answer)] {
                         watcher->deleteLater();
                         answer(watcher->reply());
                     });
}

void UDisksClient::fetch(Objects done)
{
    // A connection that failed at construction answers at once with the bus's last error.
    if (!m_bus.isConnected()) {
        done({}, {Outcome::Unreachable, m_bus.lastError().message(), m_bus.lastError().name()});
        return;
    }
    QDBusMessage msg = QDBusMessage::createMethodCall(Service, Root, QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                                                      QStringLiteral("GetManagedObjects"));
    send(msg, LookupTimeoutMs, [done = std::move(done)](const QDBusMessage &reply) {
        if (reply.type() != QDBusMessage::ReplyMessage) {
            done({}, {Outcome::Unreachable, reply.errorMessage(), reply.errorName()});
            return;
        }
        // A reply without the expected map of object paths to interfaces and properties is
        // reported as Unreachable rather than parsed.
        if (reply.signature() != QLatin1String("a{oa{sa{sv}}}") || reply.arguments().isEmpty()) {
            done({}, {Outcome::Unreachable, QString(), QString()});
            return;
        }
        done(qdbus_cast<UDisksObjects>(reply.arguments().constFirst()), {Outcome::Done, QString(), QString()});
    });
}

void UDisksClient::find(const QString &mountPoint, const QString &devNumber, Done done)
{
    // Old results are cleared first, so after a failed lookup takeAway has no members and answers
    // NotFound.
    m_block.clear();
    m_drive.clear();
    m_loop.clear();
    m_members.clear();
    fetch([this, mountPoint, devNumber, done = std::move(done)](const UDisksObjects &objects, const Result &failure) {
        done(failure.outcome != Outcome::Done ? failure : locate(objects, mountPoint, devNumber));
    });
}

UDisksClient::Result UDisksClient::locate(const UDisksObjects &objects, const QString &mountPoint, const QString &devNumber)
{

    quint64 wanted = 0;
    // Example: 8:17 gives (8 & 0xfff) << 8 = 2048, plus 17, so 2065. A text without exactly one
    // colon leaves wanted at 0, which skips the device-number search.
    const QStringList parts = devNumber.split(QLatin1Char(':'));
    if (parts.size() == 2) {
        // The kernel's device number as udisks2 reports it (glibc's makedev).
        const quint64 major = parts[0].toULongLong(), minor = parts[1].toULongLong();
        wanted = ((major & 0xfffff000ULL) << 32) | ((major & 0xfffULL) << 8) | ((minor & 0xffffff00ULL) << 12)
                 | (minor & 0xffULL);
    }
    // The mount point is tried first; the device number is used only when no block lists that
    // mount point.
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
        return {Outcome::NotFound, QString(), QString()};

    const UDisksInterfaces block = objects.value(QDBusObjectPath(m_block));
    const QString drive = objectPath(block.value(BlockIface).value(QStringLiteral("Drive")));
    // A drive path of / means no drive. The members are every block on the same drive, so all
    // partitions of the player are unmounted, not only the one that was found.
    if (!drive.isEmpty() && drive != QLatin1String("/") && objects.contains(QDBusObjectPath(drive))) {
        m_drive = drive;
        for (auto it = objects.cbegin(); it != objects.cend(); ++it)
            if (objectPath(it->value(BlockIface).value(QStringLiteral("Drive"))) == drive)
                m_members.append(it.key().path());
        return {Outcome::Done, QString(), QString()};
    }
    // A loop device has no drive: the loop block is its partition's table or the block itself.
    QString loop = m_block;
    // For a partition of a loop device, the loop is the partition's table. The members are then
    // that loop and every block whose table it is.
    if (!block.contains(LoopIface))
        loop = objectPath(block.value(PartitionIface).value(QStringLiteral("Table")));
    if (loop.isEmpty() || !objects.value(QDBusObjectPath(loop)).contains(LoopIface))
        return {Outcome::NotFound, QString(), QString()};
    m_loop = loop;
    for (auto it = objects.cbegin(); it != objects.cend(); ++it)
        if (it.key().path() == loop || objectPath(it->value(PartitionIface).value(QStringLiteral("Table"))) == loop)
            m_members.append(it.key().path());
    return {Outcome::Done, QString(), QString()};
}

void UDisksClient::callInTurn(QList<QStringList> calls, Done done)
{
    // calls must hold at least one entry; takeAway always adds a final drive or loop call.
    const QStringList next = calls.takeFirst();
    QDBusMessage msg = QDBusMessage::createMethodCall(Service, next[0], next[1], next[2]);
    // Each method called here takes one options map, sent empty. Allowing interactive
    // authorization lets the service ask the user for permission.
    msg << QVariant::fromValue(QVariantMap());
    msg.setInteractiveAuthorizationAllowed(true);
    send(msg, ActionTimeoutMs, [this, calls = std::move(calls), done = std::move(done)](const QDBusMessage &reply) {
        const Result r = resultOf(reply);
        // The calls run strictly in order, each starting only after the previous one succeeded, so
        // the drive is not powered off while a member is still mounted. The first failure ends the
        // chain with its result.
        if (r.outcome != Outcome::Done || calls.isEmpty())
            done(r);
        else
            callInTurn(calls, done);
    });
}

void UDisksClient::takeAway(Done done)
{
    // Needs a successful find first; without members there is nothing known to take away.
    if (m_members.isEmpty()) {
        done({Outcome::NotFound, QString(), QString()});
        return;
    }
    // The objects are fetched again so only members that are mounted now get an Unmount call.
    fetch([this, done = std::move(done)](const UDisksObjects &objects, const Result &failure) {
        if (failure.outcome != Outcome::Done) {
            done(failure);
            return;
        }
        QList<QStringList> calls;
        for (const QString &member : std::as_const(m_members)) {
            const UDisksInterfaces ifaces = objects.value(QDBusObjectPath(member));
            if (ifaces.contains(FilesystemIface) && !mountPoints(ifaces.value(FilesystemIface)).isEmpty())
                calls.append({member, FilesystemIface, QStringLiteral("Unmount")});
        }
        // A loop device is deleted. A drive is powered off when it reports CanPowerOff and is
        // ejected otherwise.
        if (!m_loop.isEmpty()) {
            calls.append({m_loop, LoopIface, QStringLiteral("Delete")});
        } else {
            const QVariantMap drive = objects.value(QDBusObjectPath(m_drive)).value(DriveIface);
            calls.append({m_drive, DriveIface,
                          drive.value(QStringLiteral("CanPowerOff")).toBool() ? QStringLiteral("PowerOff")
                                                                              : QStringLiteral("Eject")});
        }
        callInTurn(calls, done);
    });
}
