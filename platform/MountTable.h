#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

// One line of /proc/self/mountinfo.
struct MountEntry
{
    int mountId = -1;    // unique while the mount exists; a new mount of the same disk gets another
    int major = 0;
    int minor = 0;
    QString root;        // the folder of the file system that is mounted here
    QString mountPoint;  // decoded, without a closing "/" (except the root "/")
    QByteArray mountPointBytes; // the same as the kernel names it; a name that is not valid
                                // UTF-8 does not survive the decoded text
    QString fsType;
    QString source;
};

// The kernel's mount table, in its order.
namespace MountTable {

// Lines that do not hold every field are left out.
QList<MountEntry> parse(const QByteArray &text);
// The table of this process (under the test root when one is set); empty when unreadable.
QList<MountEntry> read();
QString mountInfoPath();
// Undoes the kernel's octal escapes ("\040" for a blank) and decodes the file name.
QString decodeField(QByteArrayView field);
// Undoes the octal escapes only.
QByteArray unescapeField(QByteArrayView field);

} // namespace MountTable
