#pragma once
#include <QString>

// Releases every descriptor of this program whose file or folder lies inside the drive
// (drive text: the mount point), by pointing it at /dev/null. False only when a release
// fails; the others are still tried.
bool UnlockDrive(const QString &driveText);
