/*
 * Filters a drive list into possible player roots. Both filters start at index 1, so the first
 * entry is never offered.
 */
#include "device/PlayerDiskFinder.h"
#include "device/StorageQueries.h"
#include "platform/BlockDevice.h"

namespace PlayerDiskFinder {

QStringList startupCandidates(const QList<Drive> &drives, int limit)
{
    QStringList roots;
    // Because the test is <= limit, one root past the limit can still be added: with limit 10 the
    // loop stops after 11 roots, and callers see size() > 10.
    for (qsizetype i = 1; i < drives.size() && roots.size() <= limit; ++i) {
        const DriveType type = DriveList::typeOf(drives[i]);
        // A fixed disk counts only when the block device under its mount reports a USB bus.
        const bool usbDisk = type == DriveType::Fixed
                             && BusTypeText(BlockDevice::forMount(drives[i].mount).busType()) == QLatin1String("Usb");
        if (type == DriveType::Removable || usbDisk)
            roots.append(drives[i].root);
    }
    return roots;
}

QStringList startupCandidates() { return startupCandidates(DriveList::read()); }

QStringList removableRoots(const QList<Drive> &drives)
{
    QStringList roots;
    for (qsizetype i = 1; i < drives.size(); ++i)
        if (DriveList::typeOf(drives[i]) == DriveType::Removable)
            roots.append(drives[i].root);
    return roots;
}

QStringList removableRoots() { return removableRoots(DriveList::read()); }

} // namespace PlayerDiskFinder
