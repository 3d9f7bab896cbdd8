#pragma once
#include "platform/MountTable.h"

#include <QList>
#include <QString>
#include <optional>

// Drive types, numbered as the original design's system numbers them.
enum class DriveType { Unknown = 0, NoRootDir = 1, Removable = 2, Fixed = 3, CdRom = 5 };

// A drive: one mounted block-device file system.
struct Drive
{
    QString root;      // the mount point with a closing "/"
    QString driveText; // the mount point without it
    MountEntry mount;
};

// The logical-drive list: the mount table in its order, one entry per mount point, block-device
// file systems only. Its first entry is the first root, normally "/".
namespace DriveList {

QList<Drive> read();
QList<Drive> fromMounts(const QList<MountEntry> &mounts);
// The drive whose root or drive text is given; none when it is not mounted.
std::optional<Drive> find(const QString &rootOrText);
std::optional<Drive> find(const QList<Drive> &drives, const QString &rootOrText);
// The drive text of a root: the root without its closing "/".
QString driveText(const QString &root);

DriveType typeOf(const Drive &drive);
// NoRootDir when the root is not mounted.
DriveType typeOf(const QString &rootOrText);

} // namespace DriveList
