// The work of one device change on a mount table of 200 entries: list the drives, tell which
// are removable, and measure every removable one (space, label, file system).
#include "device/PlayerDiskFinder.h"
#include "platform/DiskSpace.h"
#include "platform/VolumeInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

static void write(const QString &path, const QByteArray &data)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(data);
}

// A block disk under the USB or SATA controller, with one partition and its udev data.
static void addDisk(const QString &sys, const QString &udevData, int index, bool usb)
{
    const QString name = QStringLiteral("sd%1").arg(index);
    const int major = 8 + index / 16, minor = (index % 16) * 16;
    const QString parent = usb ? QStringLiteral("devices/pci0000:00/0000:00:14.0/usb2/2-%1/2-%1:1.0/host%1/target%1:0:0/%1:0:0:0").arg(index)
                               : QStringLiteral("devices/pci0000:00/0000:00:17.0/ata%1/host%1/target%1:0:0/%1:0:0:0").arg(index);
    const QString disk = sys + parent + QStringLiteral("/block/") + name;
    const QString part = disk + QLatin1Char('/') + name + QLatin1Char('1');
    QDir().mkpath(part);
    write(disk + QStringLiteral("/removable"), usb ? "1\n" : "0\n");
    write(sys + parent + QStringLiteral("/vendor"), "Generic \n");
    write(sys + parent + QStringLiteral("/model"), "Flash Disk      \n");
    QFile::link(QStringLiteral("../.."), disk + QStringLiteral("/device"));
    write(part + QStringLiteral("/partition"), "1\n");
    write(part + QStringLiteral("/dev"), QStringLiteral("%1:%2\n").arg(major).arg(minor + 1).toUtf8());
    QFile::link(QStringLiteral("../../") + part.mid(sys.size()), sys + QStringLiteral("dev/block/%1:%2").arg(major).arg(minor + 1));
    QFile::link(QStringLiteral("../../") + part.mid(sys.size()), sys + QStringLiteral("class/block/") + name + QLatin1Char('1'));
    write(udevData + QStringLiteral("/b%1:%2").arg(major).arg(minor + 1),
          "E:ID_FS_LABEL_ENC=MY\\x20PLAYER\nE:ID_FS_TYPE=vfat\nE:ID_FS_VERSION=FAT32\n");
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir root, media;
    const QString sys = root.path() + QStringLiteral("/sys/");
    const QString udevData = root.path() + QStringLiteral("/run/udev/data");
    for (const char *d : {"proc/self", "run/udev/data", "sys/dev/block", "sys/class/block"})
        QDir(root.path()).mkpath(QString::fromLatin1(d));

    // 200 entries: 40 kernel file systems, 140 fixed partitions (snaps, containers), 20 sticks.
    QByteArray table;
    int id = 20;
    for (int i = 0; i < 40; ++i)
        table += QStringLiteral("%1 1 0:%2 / /run/k%2 rw - tmpfs tmpfs rw\n").arg(id++).arg(i + 100).toUtf8();
    for (int i = 0; i < 160; ++i) {
        const bool usb = i >= 140;
        addDisk(sys, udevData, i, usb);
        const QString point = media.path() + QStringLiteral("/盘 %1").arg(i);
        QDir().mkpath(point);
        const int major = 8 + i / 16, minor = (i % 16) * 16 + 1;
        table += QStringLiteral("%1 1 %2:%3 / %4 rw,relatime - %5 /dev/sd%6 rw\n")
                     .arg(id++).arg(major).arg(minor)
                     .arg(QString(point).replace(QLatin1Char(' '), QLatin1String("\\040")),
                          usb ? QStringLiteral("vfat") : QStringLiteral("ext4"))
                     .arg(i)
                     .toUtf8();
    }
    write(root.path() + QStringLiteral("/proc/self/mountinfo"), table);
    qputenv("QUAVERMOOR_SYSROOT", root.path().toUtf8());

    // The median of many rounds: the machine may be busy with other work meanwhile.
    auto median = [](QList<double> times) {
        std::sort(times.begin(), times.end());
        return times.at(times.size() / 2);
    };
    const int rounds = 101;
    int offered = 0;
    QList<double> whole, listing;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer clock;
        clock.start();
        const QList<Drive> drives = DriveList::read();
        const QStringList roots = PlayerDiskFinder::removableRoots(drives);
        listing << double(clock.nsecsElapsed()) / 1e6;
        offered = int(roots.size());
        for (const QString &rootPath : roots) {
            const Drive drive = *DriveList::find(drives, rootPath);
            const DiskSpace space = DiskSpace::query(drive);
            const VolumeInfo volume = VolumeInfo::query(drive);
            if (!space.ok || volume.fileSystem != QLatin1String("FAT32"))
                return 1;
        }
        whole << double(clock.nsecsElapsed()) / 1e6;
    }
    std::printf("mount table of 200 entries, %d removable drives offered (median of %d changes)\n", offered, rounds);
    std::printf("listing the removable drives: %.3f ms per change\n", median(listing));
    std::printf("listing and measuring each of them: %.3f ms per change (goal: under 5 ms)\n", median(whole));
    return 0;
}
