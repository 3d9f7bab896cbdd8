#include "platform/BlockDevice.h"
#include "platform/MountTable.h"
#include "platform/SystemPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

static QString readAttribute(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray text = file.read(4096);
    while (!text.isEmpty() && (text.endsWith('\n') || text.endsWith(' ') || text.endsWith('\0')))
        text.chop(1);
    qsizetype lead = 0;
    while (lead < text.size() && text[lead] == ' ')
        ++lead;
    return QString::fromUtf8(text.mid(lead));
}

static QString canonical(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}

BlockDevice::BlockDevice(const QString &node) : m_node(node), m_disk(node)
{
    // A partition's whole disk is the folder above it.
    if (QFileInfo::exists(node + QStringLiteral("/partition")))
        m_disk = QFileInfo(node).path();
}

BlockDevice BlockDevice::forName(const QString &name)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return {};
    const QString node = canonical(SystemPaths::path(QStringLiteral("/sys/class/block/") + name));
    return node.isEmpty() ? BlockDevice() : BlockDevice(node);
}

BlockDevice BlockDevice::forMount(const MountEntry &mount)
{
    if (mount.major != 0) {
        const QString node = canonical(SystemPaths::path(
            QStringLiteral("/sys/dev/block/%1:%2").arg(mount.major).arg(mount.minor)));
        if (!node.isEmpty())
            return BlockDevice(node);
    }
    // File systems that report a device number of their own (fuseblk, btrfs) name their device.
    if (!mount.source.startsWith(QStringLiteral("/dev/")))
        return {};
    QString devicePath = mount.source;
    if (SystemPaths::sysRoot().isEmpty()) {
        const QString real = canonical(devicePath);
        if (!real.isEmpty())
            devicePath = real;
    }
    return forName(QFileInfo(devicePath).fileName());
}

QString BlockDevice::name() const { return QFileInfo(m_node).fileName(); }
QString BlockDevice::diskName() const { return QFileInfo(m_disk).fileName(); }
QString BlockDevice::devNumber() const { return readAttribute(m_node + QStringLiteral("/dev")); }

QString BlockDevice::deviceNumberOf(const MountEntry &mount)
{
    const BlockDevice device = forMount(mount);
    const QString number = device.isValid() ? device.devNumber() : QString();
    if (number.isEmpty() && mount.major != 0)
        return QStringLiteral("%1:%2").arg(mount.major).arg(mount.minor);
    return number;
}

QString BlockDevice::diskAttribute(const QString &relative) const
{
    if (!isValid())
        return {};
    return readAttribute(m_disk + QLatin1Char('/') + relative);
}

bool BlockDevice::isMemoryCard() const
{
    return isValid() && (diskName().startsWith(QStringLiteral("mmcblk")) || m_disk.contains(QStringLiteral("/mmc_host/")));
}

bool BlockDevice::isOptical() const
{
    static const QRegularExpression optical(QStringLiteral("^sr[0-9]+$"));
    return isValid() && optical.match(diskName()).hasMatch();
}

bool BlockDevice::removable() const { return diskAttribute(QStringLiteral("removable")) == QLatin1String("1"); }
QString BlockDevice::vendor() const { return diskAttribute(QStringLiteral("device/vendor")); }
QString BlockDevice::model() const { return diskAttribute(QStringLiteral("device/model")); }
QString BlockDevice::revision() const { return diskAttribute(QStringLiteral("device/rev")); }

int BlockDevice::busType() const
{
    if (!isValid())
        return BusUnknown;
    // The device path tells the bus: .../usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb
    const QStringList parts = SystemPaths::stripRoot(m_disk).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    auto any = [&parts](const QRegularExpression &re) {
        for (const QString &p : parts)
            if (re.match(p).hasMatch())
                return true;
        return false;
    };
    static const QRegularExpression usb(QStringLiteral("^usb[0-9]+$"));
    static const QRegularExpression firewire(QStringLiteral("^(fw[0-9]+|firewire)$"));
    static const QRegularExpression ata(QStringLiteral("^ata[0-9]+$"));
    static const QRegularExpression nvme(QStringLiteral("^nvme[0-9]*$"));
    static const QRegularExpression mmc(QStringLiteral("^(mmc_host|mmc[0-9]+)$"));
    static const QRegularExpression virtio(QStringLiteral("^virtio[0-9]+$"));
    static const QRegularExpression scsiHost(QStringLiteral("^host[0-9]+$"));
    if (any(usb))
        return BusUsb;
    if (any(firewire))
        return Bus1394;
    if (any(ata))
        return BusSata;
    if (any(nvme))
        return BusNvme;
    if (any(mmc))
        return BusSd;
    if (any(virtio))
        return BusVirtual;
    if (any(scsiHost))
        return BusScsi;
    if (parts.contains(QStringLiteral("virtual")))
        return BusFileBackedVirtual;
    return BusUnknown;
}
