#include "platform/BlockDevice.h"
#include "platform/MountTable.h"
#include "platform/SystemPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <fcntl.h>
#include <unistd.h>

// The text of a sysfs attribute, newline and blanks trimmed. Plain system calls, relative to an
// open folder where one is given: this runs for every drive on every device change, and the
// deep sysfs paths cost most of it in name lookups.
static QString readAttributeAt(int dirFd, const QString &path)
{
    const int fd = ::openat(dirFd, QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (n <= 0)
        return {};
    QByteArray text(buffer, n);
    while (!text.isEmpty() && (text.endsWith('\n') || text.endsWith(' ') || text.endsWith('\0')))
        text.chop(1);
    qsizetype lead = 0;
    while (lead < text.size() && text[lead] == ' ')
        ++lead;
    return QString::fromUtf8(text.mid(lead));
}

static QString readAttribute(const QString &path) { return readAttributeAt(AT_FDCWD, path); }

// The folder a sysfs link names. sysfs links are one hop to a real folder, so one readlink
// does what a full canonical path would, at a fraction of the cost.
static QString resolveLink(const QString &path)
{
    const QByteArray encoded = QFile::encodeName(path);
    char target[4096];
    const ssize_t n = ::readlink(encoded.constData(), target, sizeof target);
    if (n <= 0 || n == ssize_t(sizeof target))
        return QFileInfo(path).canonicalFilePath();
    const QString link = QFile::decodeName(QByteArray(target, n));
    const QString resolved = link.startsWith(QLatin1Char('/')) ? link
                                                                : QDir::cleanPath(QFileInfo(path).path() + QLatin1Char('/') + link);
    return resolved;
}

BlockDevice::BlockDevice(const QString &node) : m_node(node), m_disk(node)
{
    // One lookup of the deep folder; the attributes are then read relative to it.
    const int dir = ::open(QFile::encodeName(node).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return;
    // A partition's whole disk is the folder above it.
    const bool partition = ::faccessat(dir, "partition", F_OK, 0) == 0;
    if (partition)
        m_disk = QFileInfo(node).path();
    m_removable = readAttributeAt(dir, partition ? QStringLiteral("../removable") : QStringLiteral("removable"))
                  == QLatin1String("1");
    ::close(dir);
}

BlockDevice BlockDevice::forName(const QString &name)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return {};
    const QString node = resolveLink(SystemPaths::path(QStringLiteral("/sys/class/block/") + name));
    return node.isEmpty() ? BlockDevice() : BlockDevice(node);
}

BlockDevice BlockDevice::forMount(const MountEntry &mount)
{
    if (mount.major != 0) {
        const QString node = resolveLink(SystemPaths::path(
            QStringLiteral("/sys/dev/block/%1:%2").arg(mount.major).arg(mount.minor)));
        if (!node.isEmpty())
            return BlockDevice(node);
    }
    // File systems that report a device number of their own (fuseblk, btrfs) name their device.
    if (!mount.source.startsWith(QStringLiteral("/dev/")))
        return {};
    QString devicePath = mount.source;
    if (SystemPaths::sysRoot().isEmpty()) {
        const QString real = QFileInfo(devicePath).canonicalFilePath();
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
    return deviceNumberOf(mount, forMount(mount));
}

QString BlockDevice::deviceNumberOf(const MountEntry &mount, const BlockDevice &device)
{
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
    const QString name = diskName();
    if (!isValid() || name.size() < 3 || !name.startsWith(QLatin1String("sr")))
        return false;
    for (qsizetype i = 2; i < name.size(); ++i)
        if (!name.at(i).isDigit())
            return false;
    return true;
}

bool BlockDevice::removable() const { return m_removable; }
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
