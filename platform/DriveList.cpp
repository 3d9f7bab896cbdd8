#include "platform/DriveList.h"
#include "platform/BlockDevice.h"
#include "platform/MountAlias.h"

#include <QHash>
#include <QSet>

namespace DriveList {

QString driveText(const QString &root)
{
    QString text = root;
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}

static bool isBlockBacked(const MountEntry &m)
{
    // Every real device number belongs to a block device; the others (proc, tmpfs, overlay)
    // carry major 0 unless a device backs them (fuseblk, btrfs), which they then name.
    return m.major != 0 || (m.source.startsWith(QStringLiteral("/dev/")) && BlockDevice::forMount(m).isValid());
}

QList<Drive> fromMounts(const QList<MountEntry> &mounts)
{
    QList<Drive> drives;
    QHash<QByteArray, qsizetype> byMountPoint;
    QSet<quint64> devicesSeen;
    for (const MountEntry &m : mounts) {
        const quint64 device = (quint64(m.major) << 32) | quint32(m.minor);
        const bool block = isBlockBacked(m);
        // A later mount on the same place hides the earlier one.
        const auto earlier = byMountPoint.constFind(m.mountPointBytes);
        if (earlier != byMountPoint.constEnd()) {
            if (block) {
                drives[*earlier].mount = m;
            } else {
                drives.removeAt(*earlier);
                byMountPoint.clear();
                for (qsizetype i = 0; i < drives.size(); ++i)
                    byMountPoint.insert(drives[i].mount.mountPointBytes, i);
            }
            continue;
        }
        if (!block)
            continue;
        // A second view of a folder of a file system already listed is a bind mount, not a drive.
        if (m.root != QLatin1String("/") && devicesSeen.contains(device))
            continue;
        devicesSeen.insert(device);
        Drive d;
        if (m.mountPoint != QLatin1String("/")) {
            // Every query goes through the text, so it must reach the folder.
            d.driveText = MountAlias::reachablePath(m.mountPointBytes);
            if (d.driveText.isEmpty())
                d.driveText = m.mountPoint;
        }
        d.root = d.driveText + QLatin1Char('/');
        d.mount = m;
        byMountPoint.insert(m.mountPointBytes, drives.size());
        drives.append(d);
    }
    return drives;
}

QList<Drive> read()
{
    return fromMounts(MountTable::read());
}

std::optional<Drive> find(const QList<Drive> &drives, const QString &rootOrText)
{
    const QString text = driveText(rootOrText);
    for (const Drive &d : drives)
        if (d.driveText == text)
            return d;
    return std::nullopt;
}

std::optional<Drive> find(const QString &rootOrText)
{
    if (rootOrText.isEmpty())
        return std::nullopt;
    return find(read(), rootOrText);
}

DriveType typeOf(const Drive &drive)
{
    const BlockDevice device = BlockDevice::forMount(drive.mount);
    if (!device.isValid())
        return DriveType::Fixed;
    if (device.isOptical())
        return DriveType::CdRom;
    if (device.removable() || device.isMemoryCard())
        return DriveType::Removable;
    return DriveType::Fixed;
}

DriveType typeOf(const QString &rootOrText)
{
    const auto drive = find(rootOrText);
    return drive ? typeOf(*drive) : DriveType::NoRootDir;
}

} // namespace DriveList
