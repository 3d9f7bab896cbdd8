/*
 * Works out a mounted drive's volume label and shown file-system name. query first checks that the
 * drive's root answers a free-space query, then takes the label, type and version from udev's
 * database for the drive's block device. Only when that database gives nothing and no system root
 * is set does it probe the device itself with libblkid. fileSystemName then turns the mount type,
 * the probed type and version, and the block count into the shown name.
 */
#include "platform/VolumeInfo.h"
#include "platform/BlockDevice.h"
#include "platform/DiskSpace.h"
#include "platform/DriveList.h"
#include "platform/LegacyText.h"
#include "platform/SystemPaths.h"
#include "platform/UdevProperties.h"

#include <QFile>
#include <blkid/blkid.h>

namespace {

// found is set only when libblkid answered; from its cache an answer counts only when it has a
// type.
struct Probe
{
    QByteArray label;
    QString type, version;
    bool found = false;
};

// Asks libblkid: the superblock when the device may be read, else its cache.
Probe probeDevice(const QString &deviceName)
{
    Probe p;
    const QByteArray dev = QFile::encodeName(QStringLiteral("/dev/") + deviceName);
    // Reading the superblock needs read access to the device; when that fails or finds nothing,
    // the cache is asked instead.
    if (blkid_probe pr = blkid_new_probe_from_filename(dev.constData())) {
        blkid_probe_enable_superblocks(pr, 1);
        blkid_probe_set_superblocks_flags(pr, BLKID_SUBLKS_LABEL | BLKID_SUBLKS_TYPE | BLKID_SUBLKS_VERSION);
        if (blkid_do_safeprobe(pr) == 0) {
            auto value = [pr](const char *name) {
                const char *v = nullptr;
                return blkid_probe_lookup_value(pr, name, &v, nullptr) == 0 && v ? QByteArray(v) : QByteArray();
            };
            p.label = value("LABEL");
            p.type = QString::fromUtf8(value("TYPE"));
            p.version = QString::fromUtf8(value("VERSION"));
            p.found = true;
        }
        blkid_free_probe(pr);
        if (p.found)
            return p;
    }
    // The cache gives no version, so version stays empty and a FAT volume is then named by its
    // cluster count.
    blkid_cache cache = nullptr;
    if (blkid_get_cache(&cache, nullptr) == 0) {
        auto tag = [&](const char *name) {
            char *v = blkid_get_tag_value(cache, name, dev.constData());
            // A missing tag gives a null pointer, which makes an empty array; the string libblkid
            // returns is freed here.
            const QByteArray bytes(v);
            free(v);
            return bytes;
        };
        p.label = tag("LABEL");
        p.type = QString::fromUtf8(tag("TYPE"));
        p.found = !p.type.isEmpty();
        blkid_put_cache(cache);
    }
    return p;
}

} // namespace

QString VolumeInfo::labelText(const QByteArray &bytes)
{
    QString text = LegacyText::decode(bytes);
    // A line feed or tab in a label would break the one-line labels of the window.
    for (QChar &c : text)
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    return text;
}

QString VolumeInfo::fileSystemName(const QString &mountType, const QString &probedType,
                                   const QString &fatVersion, unsigned long long clusters)
{
    const QString type = mountType.toLower();
    if (type == QLatin1String("vfat") || type == QLatin1String("msdos")) {
        if (!fatVersion.isEmpty())
            return fatVersion.compare(QLatin1String("FAT32"), Qt::CaseInsensitive) == 0 ? QStringLiteral("FAT32")
                                                                                        : QStringLiteral("FAT");
        // Nothing told the version: FAT32 is the FAT with 65525 clusters or more.
        return clusters >= 65525 ? QStringLiteral("FAT32") : QStringLiteral("FAT");
    }
    // FUSE drivers (exfat-fuse, ntfs-3g) mount as fuseblk: the probed type tells what lies under it.
    const bool fuse = type == QLatin1String("fuseblk");
    if (type == QLatin1String("exfat") || (fuse && probedType.compare(QLatin1String("exfat"), Qt::CaseInsensitive) == 0))
        return QStringLiteral("exFAT");
    if (type == QLatin1String("ntfs") || type == QLatin1String("ntfs3")
        || (fuse && probedType.compare(QLatin1String("ntfs"), Qt::CaseInsensitive) == 0))
        return QStringLiteral("NTFS");
    // Any other type is shown in upper case, so ext4 shows as EXT4.
    return mountType.toUpper();
}

VolumeInfo VolumeInfo::query(const QString &root)
{
    const auto drive = DriveList::find(root);
    return drive ? query(*drive) : VolumeInfo();
}

VolumeInfo VolumeInfo::query(const Drive &d)
{
    VolumeInfo info;
    const Drive *drive = &d;
    const DiskSpace space = DiskSpace::ofFolder(drive->root);
    // A root that does not answer gives ok false with an empty label and name.
    if (!space.ok)
        return info;
    info.ok = true;

    const BlockDevice device = BlockDevice::forMount(drive->mount);
    // An empty device number gives an empty map, which sends the lookup on to the libblkid branch.
    const QHash<QString, QString> udev = UdevProperties::forDevice(BlockDevice::deviceNumberOf(drive->mount, device));

    QString type, version;
    if (!udev.isEmpty()) {
        // The _ENC form keeps the blanks that the plain one turns into "_".
        const QString encoded = udev.value(QStringLiteral("ID_FS_LABEL_ENC"));
        info.label = labelText(encoded.isEmpty() ? udev.value(QStringLiteral("ID_FS_LABEL")).toUtf8()
                                                 : UdevProperties::decodeEncoded(encoded));
        type = udev.value(QStringLiteral("ID_FS_TYPE"));
        version = udev.value(QStringLiteral("ID_FS_VERSION"));
    } else if (SystemPaths::sysRoot().isEmpty() && device.isValid()) {
        const Probe probe = probeDevice(device.name());
        info.label = labelText(probe.label);
        type = probe.type;
        version = probe.version;
    }
    // The block count from the space query is taken as the cluster count for a FAT volume of
    // unknown version.
    info.fileSystem = fileSystemName(drive->mount.fsType, type, version, space.blocks);
    return info;
}
