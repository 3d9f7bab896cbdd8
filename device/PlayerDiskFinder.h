#pragma once
#include "platform/DriveList.h"

#include <QStringList>

// Which drives may be the player.
namespace PlayerDiskFinder {

// The start-up probe: removable drives and USB-attached fixed disks in mount-table order,
// never the first root. At most limit + 1 roots are gathered, so an overflow can be told.
QStringList startupCandidates(const QList<Drive> &drives, int limit = 10);
QStringList startupCandidates();
// The drive listing of the search, the device change and the remove dialog: every
// removable drive but the first root.
QStringList removableRoots(const QList<Drive> &drives);
QStringList removableRoots();

} // namespace PlayerDiskFinder
