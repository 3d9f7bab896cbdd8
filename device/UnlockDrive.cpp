#include "device/UnlockDrive.h"
#include "core/FileHolders.h"
#include "platform/DriveList.h"
#include "platform/OpenFiles.h"

bool UnlockDrive(const QString &driveText)
{
    // The first root holds everything; it is never a drive to take away.
    if (driveText.isEmpty() || driveText == QLatin1String("/"))
        return true;
    // Decoder threads read their songs through descriptors of their own; a song on this drive
    // is stopped first instead of having its file taken away mid-read.
    FileHolders::releaseInside(driveText);
    // The system names open files by the mount point itself, not by the link that stands for a
    // mount point whose name is not valid UTF-8.
    const auto drive = DriveList::find(driveText);
    const QString folder = drive ? drive->mount.mountPoint : driveText;
    bool result = true;
    for (const OpenFiles::Descriptor &d : OpenFiles::list()) {
        if (!d.target.startsWith(QLatin1Char('/')) || !OpenFiles::liesInside(d.target, folder))
            continue;
        if (!OpenFiles::release(d.fd))
            result = false;
    }
    return result;
}
