#pragma once
#include <QString>

// The size and free space of the file system at a drive root (the disk's free space, not
// the caller's quota). A root that does not answer gives 0 and 0.
struct DiskSpace
{
    bool ok = false;
    double totalBytes = 0;
    double freeBytes = 0;
    unsigned long long blocks = 0; // f_blocks: on FAT the cluster count
    // The allocation unit every file takes whole ones of (f_frsize: FAT's and exFAT's cluster).
    qint64 unitBytes = 1;

    // Asks only roots that are mounted drives, so a folder left behind by a pulled disk
    // does not answer with the figures of the disk under it.
    static DiskSpace query(const QString &root);
    static DiskSpace query(const struct Drive &drive);
    // Asks the folder itself.
    static DiskSpace ofFolder(const QString &folder);
};
