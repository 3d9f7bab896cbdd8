#pragma once
#include "platform/UDisksTypes.h"

#include <QDBusConnection>
#include <QString>
#include <QStringList>

// Takes a drive away through udisks2 on the system bus: unmounts every mounted file system of
// the drive's disk, then powers the drive off or ejects it (a loop device is deleted).
class UDisksClient
{
public:
    enum class Outcome { Done, NotFound, Unreachable, Busy, Refused };
    struct Result
    {
        Outcome outcome = Outcome::NotFound;
        QString message; // the service's own text of a refusal
    };

    // Connects to the bus named by DBUS_SYSTEM_BUS_ADDRESS, else the standard system bus.
    UDisksClient();
    ~UDisksClient();
    UDisksClient(const UDisksClient &) = delete;
    UDisksClient &operator=(const UDisksClient &) = delete;

    // Finds the udisks2 objects of the drive mounted at mountPoint (device "major:minor"
    // as a second way to find it). Unreachable or NotFound when it cannot.
    Result find(const QString &mountPoint, const QString &devNumber);
    // One attempt to take the found drive away. Busy when the service refused because the
    // device is in use; Refused for any other refusal.
    Result takeAway();

private:
    bool fetch(UDisksObjects &objects, Result &failure);
    Result call(const QString &object, const QString &interface, const QString &method);

    QString m_connectionName;
    QDBusConnection m_bus;
    QString m_block;       // the block object that holds the mount
    QString m_drive;       // its drive object, or empty
    QString m_loop;        // the loop block to delete, or empty
    QStringList m_members; // every block object of the disk
};
