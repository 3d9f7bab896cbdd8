#pragma once
#include "platform/UDisksTypes.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QDBusMessage;

// Takes a drive away through udisks2 on the system bus: unmounts every mounted file system of
// the drive's disk, then powers the drive off or ejects it (a loop device is deleted). Every call
// is made without waiting: its answer comes from the event loop, and none comes once the client
// is gone.
class UDisksClient
{
public:
    enum class Outcome { Done, NotFound, Unreachable, Busy, Refused };
    struct Result
    {
        Outcome outcome = Outcome::NotFound;
        QString message;   // the service's own text of a refusal
        QString errorName; // its D-Bus error name
    };
    using Done = std::function<void(const Result &)>;

    // Connects to the bus named by DBUS_SYSTEM_BUS_ADDRESS, else the standard system bus.
    UDisksClient();
    ~UDisksClient();
    UDisksClient(const UDisksClient &) = delete;
    UDisksClient &operator=(const UDisksClient &) = delete;

    // Finds the udisks2 objects of the drive mounted at mountPoint (device "major:minor"
    // as a second way to find it). Unreachable or NotFound when it cannot.
    void find(const QString &mountPoint, const QString &devNumber, Done done);
    // One attempt to take the found drive away. Busy when the service refused because the
    // device is in use; Refused for any other refusal.
    void takeAway(Done done);

private:
    using Objects = std::function<void(const UDisksObjects &objects, const Result &failure)>;
    void fetch(Objects done);
    Result locate(const UDisksObjects &objects, const QString &mountPoint, const QString &devNumber);
    // Calls each of calls (object, interface, method) in turn while they succeed.
    void callInTurn(QList<QStringList> calls, Done done);
    void send(const QDBusMessage &message, int timeoutMs, std::function<void(const QDBusMessage &)> answer);

    QString m_connectionName;
    QDBusConnection m_bus;
    QString m_block;       // the block object that holds the mount
    QString m_drive;       // its drive object, or empty
    QString m_loop;        // the loop block to delete, or empty
    QStringList m_members; // every block object of the disk
    std::unique_ptr<QObject> m_context; // the parent of the calls waiting for their answers
};
