/*
 * Reads a file system's size and free space with statvfs, either for any folder or only for a root
 * that is a mounted drive.
 */
#include "platform/DiskSpace.h"
#include "platform/DriveList.h"

#include <QFile>
#include <sys/statvfs.h>

DiskSpace DiskSpace::ofFolder(const QString &folder)
{
    DiskSpace space;
    struct statvfs st {};
    if (folder.isEmpty() || ::statvfs(QFile::encodeName(folder).constData(), &st) != 0)
        return space;
    space.ok = true;
    space.totalBytes = double(st.f_blocks) * double(st.f_frsize);
    space.freeBytes = double(st.f_bfree) * double(st.f_frsize);
    space.blocks = st.f_blocks;
    // Sizes are counted in f_frsize units; f_bsize stands in when that is 0, and 1 when both are,
    // so unitBytes is never 0.
    const unsigned long unit = st.f_frsize != 0 ? st.f_frsize : st.f_bsize;
    space.unitBytes = unit != 0 ? qint64(unit) : 1;
    return space;
}

DiskSpace DiskSpace::query(const QString &root)
{
    const auto drive = DriveList::find(root);
    if (!drive)
        return {};
    return query(*drive);
}

DiskSpace DiskSpace::query(const Drive &drive)
{
    return ofFolder(drive.root);
}
