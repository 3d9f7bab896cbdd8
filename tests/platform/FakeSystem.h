/*
 * Builds a throwaway Linux system tree for tests. The constructor points QUAVERMOOR_SYSROOT at a
 * scratch folder, lays out proc, udev and sysfs folders, and seeds the mount table with proc,
 * sysfs, a non-removable SATA disk sda whose sda1 is mounted on /, and a tmpfs. addDisk and
 * addPartition write sysfs attribute files and symlinks and record each node in m_nodes, so a disk
 * must be added before its partitions. mount and mountBytes append kernel-style mountinfo lines
 * with ids rising from 100, and addStick chains all three. The destructor unsets the variable and
 * restores XDG_RUNTIME_DIR if useOwnRuntimeFolder changed it.
 */
#pragma once
// A fixture system under QUAVERMOOR_SYSROOT: a sysfs block tree, a mount table and udev data,
// whose mount points are real folders of a temporary "media" tree.
#include "common/ScratchDir.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QtGlobal>
#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>

class FakeSystem
{
public:
    // Picks the controller folder addDisk files a disk under; a Loop disk gets no vendor, model or
    // rev files and no device link.
    enum class Bus { Usb, Sata, Nvme, Mmc, Scsi, FireWire, Virtio, Loop, Optical };

    // The defaults describe a removable USB stick at 8:16; the constructor's sda sets every field.
    struct Disk
    {
        QString name;      // "sdb"
        int major = 8;
        int minor = 16;
        Bus bus = Bus::Usb;
        bool removable = true;
        // Vendor and model keep trailing blanks to 8 and 16 characters, and are written to their
        // files that way.
        QString vendor = QStringLiteral("Generic ");
        QString model = QStringLiteral("Flash Disk      ");
        QString rev = QStringLiteral("8.07");
    };

    FakeSystem()
    {
        // links() cuts the sys prefix off a node path by its length, so every path must be built
        // from this same resolved string.
        m_rootPath = QDir(m_root.path()).canonicalPath();
        m_mediaPath = QDir(m_media.path()).canonicalPath();
        // Set for the fixture's whole life; the destructor unsets it rather than restoring an
        // earlier value.
        qputenv("QUAVERMOOR_SYSROOT", m_rootPath.toUtf8());
        QDir(m_rootPath).mkpath(QStringLiteral("proc/self"));
        QDir(m_rootPath).mkpath(QStringLiteral("run/udev/data"));
        for (const char *d : {"sys/dev/block", "sys/class/block", "sys/block"})
            QDir(m_rootPath).mkpath(QString::fromLatin1(d));
        // The lines every table starts with: kernel file systems, then the root on a SATA disk.
        addLine(QStringLiteral("21 27 0:20 / /proc rw,relatime - proc proc rw"));
        addLine(QStringLiteral("22 27 0:21 / /sys rw,relatime - sysfs sysfs rw"));
        // sda is added before sda1 because addPartition finds the disk's folder in m_nodes.
        addDisk({QStringLiteral("sda"), 8, 0, Bus::Sata, false, QStringLiteral("ATA     "),
                 QStringLiteral("Samsung SSD 860 "), QStringLiteral("1B6Q")});
        addPartition(QStringLiteral("sda"), QStringLiteral("sda1"), 8, 1);
        // Parent id 1 and device 8:1, matching sda1; later mounts name 27 as their parent.
        addLine(QStringLiteral("27 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw"));
        addLine(QStringLiteral("30 27 0:27 / /dev/shm rw - tmpfs tmpfs rw"));
    }
    ~FakeSystem()
    {
        qunsetenv("QUAVERMOOR_SYSROOT");
        // An empty saved value, whether it was unset or empty before, is restored as unset.
        if (m_runtimeSet)
            m_previousRuntime.isEmpty() ? qunsetenv("XDG_RUNTIME_DIR") : qputenv("XDG_RUNTIME_DIR", m_previousRuntime);
    }

    // A user runtime folder of the fixture's own (where the program keeps its links to mount
    // points whose names are not UTF-8), closed to others as the real one is.
    void useOwnRuntimeFolder()
    {
        // Lies under the fixture root, so it goes when m_root is removed.
        const QString path = m_rootPath + QStringLiteral("/run/user/test");
        QDir().mkpath(path);
        // Owner-only access, mode 0700.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Only the first call saves the old value, so repeated calls still restore the one from
        // before the fixture.
        if (!m_runtimeSet)
            m_previousRuntime = qgetenv("XDG_RUNTIME_DIR");
        m_runtimeSet = true;
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(path));
    }

    QString root() const { return m_rootPath; }
    QString mountInfoPath() const { return m_rootPath + QStringLiteral("/proc/self/mountinfo"); }

    // The sysfs folder of a disk, placed under the controller its bus implies.
    QString addDisk(const Disk &disk)
    {
        QString parent;
        switch (disk.bus) {
        // Each SCSI-style disk gets its own LUN: sda takes 0, so the first added USB stick lands
        // under 6:0:0:1. Nvme, Mmc, Virtio and Loop disks have no LUN and share one parent folder.
        case Bus::Usb: parent = QStringLiteral("devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:%1").arg(m_lun); break;
        case Bus::Sata: parent = QStringLiteral("devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:%1").arg(m_lun); break;
        case Bus::Scsi: parent = QStringLiteral("devices/pci0000:00/0000:00:10.0/host2/target2:0:0/2:0:0:%1").arg(m_lun); break;
        case Bus::FireWire: parent = QStringLiteral("devices/pci0000:00/0000:00:1e.0/fw1/fw1.0/host7/target7:0:0/7:0:0:%1").arg(m_lun); break;
        case Bus::Nvme: parent = QStringLiteral("devices/pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0"); break;
        case Bus::Mmc: parent = QStringLiteral("devices/pci0000:00/0000:00:14.7/mmc_host/mmc0/mmc0:0001"); break;
        case Bus::Virtio: parent = QStringLiteral("devices/pci0000:00/0000:00:05.0/virtio2"); break;
        case Bus::Optical: parent = QStringLiteral("devices/pci0000:00/0000:00:17.0/ata2/host1/target1:0:0/1:0:0:%1").arg(m_lun); break;
        case Bus::Loop: parent = QStringLiteral("devices/virtual"); break;
        }
        // Counts up for every bus, including those whose path ignores it.
        ++m_lun;
        const QString sys = m_rootPath + QStringLiteral("/sys/");
        // The disk folder sits in a block folder under its controller, e.g. .../6:0:0:1/block/sdb.
        const QString node = sys + parent + QStringLiteral("/block/") + disk.name;
        QDir().mkpath(node);
        write(node + QStringLiteral("/removable"), disk.removable ? "1\n" : "0\n");
        write(node + QStringLiteral("/dev"), QStringLiteral("%1:%2\n").arg(disk.major).arg(disk.minor).toUtf8());
        if (disk.bus != Bus::Loop) {
            const QString device = sys + parent;
            write(device + QStringLiteral("/vendor"), disk.vendor.toUtf8() + "\n");
            write(device + QStringLiteral("/model"), disk.model.toUtf8() + "\n");
            write(device + QStringLiteral("/rev"), disk.rev.toUtf8() + "\n");
            // Resolved from the disk folder, ../.. reaches the controller folder holding vendor,
            // model and rev.
            QFile::link(QStringLiteral("../.."), node + QStringLiteral("/device"));
        }
        links(node, disk.name, disk.major, disk.minor);
        m_nodes.insert(disk.name, node);
        return node;
    }

    void addPartition(const QString &disk, const QString &name, int major, int minor)
    {
        // Nests the partition inside its disk's folder, e.g. .../block/sda/sda1.
        const QString node = m_nodes.value(disk) + QLatin1Char('/') + name;
        QDir().mkpath(node);
        // Written before links() runs, since links() reads it to leave the partition out of
        // sys/block.
        write(node + QStringLiteral("/partition"), "1\n");
        write(node + QStringLiteral("/dev"), QStringLiteral("%1:%2\n").arg(major).arg(minor).toUtf8());
        links(node, name, major, minor);
        m_nodes.insert(name, node);
    }

    // A real folder for a mount point; its name may hold blanks and Chinese.
    QString folder(const QString &name)
    {
        // A name holding slashes makes nested folders.
        const QString path = m_mediaPath + QLatin1Char('/') + name;
        QDir().mkpath(path);
        return path;
    }

    // A real folder whose name is bytes that need not be valid UTF-8; its path as bytes.
    QByteArray rawFolder(const QByteArray &name)
    {
        // Built from bytes so the name is never converted through QString.
        const QByteArray path = QFile::encodeName(m_mediaPath) + '/' + name;
        // Starting the search at 1 skips the leading slash: for /m/a/b it makes /m and /m/a,
        // ignoring errors for ancestors that exist.
        for (qsizetype slash = path.indexOf('/', 1); slash > 0; slash = path.indexOf('/', slash + 1))
            ::mkdir(path.left(slash).constData(), 0755);
        // EEXIST is accepted so the same name can be made twice.
        EXPECT_TRUE(::mkdir(path.constData(), 0755) == 0 || errno == EEXIST) << path.constData();
        return path;
    }

    // Appends a mount line; the mount point is escaped as the kernel escapes it.
    void mount(int major, int minor, const QString &mountPoint, const QString &type, const QString &source)
    {
        mountBytes(major, minor, QFile::encodeName(mountPoint), type, source);
    }
    void mountBytes(int major, int minor, const QByteArray &mountPoint, const QString &type, const QString &source)
    {
        // First call, mount(8, 17, "/x/MY PLAYER", "vfat", "/dev/sdb1") appends "100 27 8:17 /
        // /x/MY\040PLAYER rw,nosuid,nodev - vfat /dev/sdb1 rw".
        addBytes(QStringLiteral("%1 27 %2:%3 / ").arg(m_nextId++).arg(major).arg(minor).toUtf8() + escapeBytes(mountPoint)
                 + QStringLiteral(" rw,nosuid,nodev - %1 %2 rw").arg(type, escape(source)).toUtf8());
    }

    // A stick: disk and partition 1, mounted as vfat on a new folder of that name. Returns the root.
    QString addStick(const QString &disk, int minorBase, const QString &folderName, Bus bus = Bus::Usb,
                     bool removable = true)
    {
        Disk d;
        d.name = disk;
        d.minor = minorBase;
        d.bus = bus;
        d.removable = removable;
        addDisk(d);
        // The partition is always major 8, minor one above the disk: addStick("sdb", 16, ...)
        // gives sdb 8:16 and a mounted sdb1 8:17.
        addPartition(disk, disk + QLatin1Char('1'), 8, minorBase + 1);
        const QString point = folder(folderName);
        mount(8, minorBase + 1, point, QStringLiteral("vfat"), QStringLiteral("/dev/") + disk + QLatin1Char('1'));
        return point + QLatin1Char('/');
    }

    void udev(int major, int minor, const QByteArray &lines)
    {
        // One file per device, named like b8:17.
        write(m_rootPath + QStringLiteral("/run/udev/data/b%1:%2").arg(major).arg(minor), lines);
    }

    void addLine(const QString &line) { addBytes(line.toUtf8()); }
    void addBytes(const QByteArray &line)
    {
        QFile file(mountInfoPath());
        // On failure the assertion returns from this function only; the test goes on.
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write(line + "\n");
    }

    static QByteArray escapeBytes(const QByteArray &raw)
    {
        QByteArray out;
        for (char c : raw) {
            // Blank, tab, newline and backslash become a backslash and three octal digits: ' '
            // gives \040, '\\' gives \134. Other bytes, including non-UTF-8 ones, pass unchanged.
            if (c == ' ' || c == '\t' || c == '\n' || c == '\\')
                out += '\\' + QByteArray::number(uchar(c), 8).rightJustified(3, '0');
            else
                out += c;
        }
        return out;
    }
    static QString escape(const QString &text) { return QString::fromUtf8(escapeBytes(text.toUtf8())); }

    static void write(const QString &path, const QByteArray &data)
    {
        QFile file(path);
        // Truncates, so writing again replaces the old value, e.g. a new diskseq.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        file.write(data);
    }

private:
    void links(const QString &node, const QString &name, int major, int minor)
    {
        const QString sys = m_rootPath + QStringLiteral("/sys/");
        // The node's path below sys/, e.g. devices/.../block/sdb.
        const QString rel = node.mid(sys.size());
        // dev/block and class/block are two levels below sys/, so ../../ climbs back; block/ is
        // one level, so ../ does.
        QFile::link(QStringLiteral("../../") + rel, sys + QStringLiteral("dev/block/%1:%2").arg(major).arg(minor));
        QFile::link(QStringLiteral("../../") + rel, sys + QStringLiteral("class/block/") + name);
        if (!QFile::exists(node + QStringLiteral("/partition")))
            QFile::link(QStringLiteral("../") + rel, sys + QStringLiteral("block/") + name);
    }

    // Removed by raw names: the tests make folders named in GBK.
    ScratchDir m_root;
    ScratchDir m_media;
    QString m_rootPath;
    QString m_mediaPath;
    // Disk or partition name to its sysfs folder.
    QHash<QString, QString> m_nodes;
    int m_lun = 0;
    int m_nextId = 100;
    QByteArray m_previousRuntime;
    bool m_runtimeSet = false;
};
