#include "device/UnlockDrive.h"
#include "platform/OpenFiles.h"

bool UnlockDrive(const QString &driveText)
{
    // The first root holds everything; it is never a drive to take away.
    if (driveText.isEmpty() || driveText == QLatin1String("/"))
        return true;
    bool result = true;
    for (const OpenFiles::Descriptor &d : OpenFiles::list()) {
        if (!d.target.startsWith(QLatin1Char('/')) || !OpenFiles::liesInside(d.target, driveText))
            continue;
        if (!OpenFiles::release(d.fd))
            result = false;
    }
    return result;
}
