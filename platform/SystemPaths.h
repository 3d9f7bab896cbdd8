#pragma once
#include <QString>

// Where the device queries look for the system's own files. QUAVERMOOR_SYSROOT, when set,
// is put in front of /proc/self/mountinfo, /sys and /run/udev (as lsblk --sysroot does),
// so tests can present fixture disks.
namespace SystemPaths {

QString sysRoot();
// An absolute system path with the test root in front when one is set.
QString path(const QString &absolute);
// The path with the test root taken off again; unchanged when it does not start with it.
QString stripRoot(const QString &path);

} // namespace SystemPaths
