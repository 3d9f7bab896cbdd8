/*
 * Tests reading drives from the mount table FakeSystem writes. They check which entries count as
 * drives and in what order, and how each drive's type follows from its block device's facts in
 * sysfs. They also cover bus kinds and whole-disk facts per device, and disk space figures, which
 * are checked against statvfs. The last test mounts folders whose names are not UTF-8 and shows
 * that the drive roots the list gives lead to those folders for stat, listing and writing.
 */
#include "platform/BlockDevice.h"
#include "platform/DiskSpace.h"
#include "platform/DriveList.h"
#include "platform/FakeSystem.h"
#include "platform/SafeFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/statvfs.h>

TEST(DriveList, BlockDeviceFileSystemsInTableOrder)
{
    FakeSystem sys;
    const QString stick = sys.addStick(QStringLiteral("sdb"), 16, QStringLiteral("MY PLAYER"));
    // The tmpfs and overlay lines are not block devices and must not appear.
    sys.addLine(QStringLiteral("60 27 0:45 / /run/user/1000 rw - tmpfs tmpfs rw"));
    sys.addLine(QStringLiteral("61 27 0:46 / /var/lib/docker/x rw - overlay overlay rw"));
    // ntfs-3g reports a device number of its own and names the partition.
    sys.addStick(QStringLiteral("sdc"), 32, QStringLiteral("ignored"));
    // The fuseblk mount is typed through the /dev/sdc1 it names, since its own device number is
    // not the partition's.
    const QString ntfs = sys.folder(QStringLiteral("移动硬盘"));
    sys.mount(0, 51, ntfs, QStringLiteral("fuseblk"), QStringLiteral("/dev/sdc1"));

    const QList<Drive> drives = DriveList::read();
    QStringList roots;
    for (const Drive &d : drives)
        roots << d.root;
    EXPECT_EQ(roots, (QStringList{QStringLiteral("/"), stick, sys.folder(QStringLiteral("ignored")) + QLatin1Char('/'),
                                  ntfs + QLatin1Char('/')}));
    // The system root has an empty drive text; other drives' text is their root without the
    // trailing slash.
    EXPECT_EQ(drives[0].driveText, QString());
    EXPECT_EQ(drives[1].driveText + QLatin1Char('/'), stick);
    EXPECT_EQ(DriveList::typeOf(drives[3]), DriveType::Removable);
}

TEST(DriveList, LaterMountOnTheSamePlaceHidesTheEarlierAndBindMountsAreNoDrives)
{
    FakeSystem sys;
    const QString stick = sys.addStick(QStringLiteral("sdb"), 16, QStringLiteral("stick"));
    // A tmpfs mounted later on the stick's folder hides the stick; chopped(1) drops the trailing
    // slash and escape makes the path fit a table line.
    sys.addLine(QStringLiteral("70 27 0:50 / %1 rw - tmpfs tmpfs rw").arg(FakeSystem::escape(stick.chopped(1))));
    // A mount of a subfolder of another file system is a bind mount and no drive, so only / is
    // left.
    sys.addLine(QStringLiteral("71 27 8:1 /home/ann/music /srv/music rw - ext4 /dev/sda1 rw"));
    const QList<Drive> drives = DriveList::read();
    ASSERT_EQ(drives.size(), 1);
    EXPECT_EQ(drives[0].root, QStringLiteral("/"));
}

TEST(DriveList, DriveTypes)
{
    FakeSystem sys;
    const QString stick = sys.addStick(QStringLiteral("sdb"), 16, QStringLiteral("stick"));
    // A USB disk not flagged removable counts as Fixed, while the MMC card below counts as
    // Removable though its flag is also off.
    const QString usbDisk = sys.addStick(QStringLiteral("sdc"), 32, QStringLiteral("usbdisk"), FakeSystem::Bus::Usb, false);
    FakeSystem::Disk card{QStringLiteral("mmcblk0"), 179, 0, FakeSystem::Bus::Mmc, false};
    sys.addDisk(card);
    sys.addPartition(QStringLiteral("mmcblk0"), QStringLiteral("mmcblk0p1"), 179, 1);
    const QString cardRoot = sys.folder(QStringLiteral("card"));
    sys.mount(179, 1, cardRoot, QStringLiteral("exfat"), QStringLiteral("/dev/mmcblk0p1"));
    FakeSystem::Disk cd{QStringLiteral("sr0"), 11, 0, FakeSystem::Bus::Optical, true};
    sys.addDisk(cd);
    const QString cdRoot = sys.folder(QStringLiteral("cdrom"));
    sys.mount(11, 0, cdRoot, QStringLiteral("iso9660"), QStringLiteral("/dev/sr0"));
    // A block device whose sysfs entry is missing.
    const QString lost = sys.folder(QStringLiteral("lost"));
    sys.mount(8, 80, lost, QStringLiteral("ext4"), QStringLiteral("/dev/sdf1"));

    EXPECT_EQ(DriveList::typeOf(stick), DriveType::Removable);
    EXPECT_EQ(DriveList::typeOf(usbDisk), DriveType::Fixed);
    EXPECT_EQ(DriveList::typeOf(cardRoot), DriveType::Removable);
    EXPECT_EQ(DriveList::typeOf(cdRoot), DriveType::CdRom);
    EXPECT_EQ(DriveList::typeOf(lost), DriveType::Fixed);
    EXPECT_EQ(DriveList::typeOf(QStringLiteral("/")), DriveType::Fixed);
    // A folder with no mount of its own gives NoRootDir.
    EXPECT_EQ(DriveList::typeOf(sys.folder(QStringLiteral("not-mounted"))), DriveType::NoRootDir);
}

TEST(DriveList, UnreadableMountTableGivesNoDrives)
{
    FakeSystem sys;
    QFile::remove(sys.mountInfoPath());
    EXPECT_TRUE(DriveList::read().isEmpty());
    // With no table, even / is NoRootDir.
    EXPECT_EQ(DriveList::typeOf(QStringLiteral("/")), DriveType::NoRootDir);
}

TEST(BlockDevice, BusOfEachController)
{
    FakeSystem sys;
    const struct { FakeSystem::Bus bus; int expected; } cases[] = {
        {FakeSystem::Bus::Usb, BlockDevice::BusUsb},       {FakeSystem::Bus::Sata, BlockDevice::BusSata},
        {FakeSystem::Bus::Scsi, BlockDevice::BusScsi},     {FakeSystem::Bus::FireWire, BlockDevice::Bus1394},
        {FakeSystem::Bus::Nvme, BlockDevice::BusNvme},     {FakeSystem::Bus::Mmc, BlockDevice::BusSd},
        {FakeSystem::Bus::Virtio, BlockDevice::BusVirtual}, {FakeSystem::Bus::Loop, BlockDevice::BusFileBackedVirtual},
    };
    // Each fake disk gets major 240 and minor n, so every case has its own name and number.
    int n = 0;
    for (const auto &c : cases) {
        const QString name = QStringLiteral("disk%1").arg(n);
        sys.addDisk({name, 240, n, c.bus, false});
        EXPECT_EQ(BlockDevice::forName(name).busType(), c.expected) << n;
        ++n;
    }
    // A name with no sysfs entry gives BusUnknown.
    EXPECT_EQ(BlockDevice::forName(QStringLiteral("nosuch")).busType(), BlockDevice::BusUnknown);
}

TEST(BlockDevice, PartitionReadsItsWholeDisk)
{
    FakeSystem sys;
    sys.addStick(QStringLiteral("sdb"), 16, QStringLiteral("stick"));
    // Asked through its partition, the device reports the whole disk's name, removable flag and
    // identity strings.
    const BlockDevice part = BlockDevice::forName(QStringLiteral("sdb1"));
    ASSERT_TRUE(part.isValid());
    EXPECT_EQ(part.diskName(), QStringLiteral("sdb"));
    // sdb has major 8 and minor 16, so its first partition is 8:17.
    EXPECT_EQ(part.devNumber(), QStringLiteral("8:17"));
    EXPECT_TRUE(part.removable());
    EXPECT_EQ(part.vendor(), QStringLiteral("Generic"));
    EXPECT_EQ(part.model(), QStringLiteral("Flash Disk"));
    EXPECT_EQ(part.revision(), QStringLiteral("8.07"));
}

TEST(DiskSpace, FiguresOfAMountedFolderAndNoneElsewhere)
{
    FakeSystem sys;
    const QString stick = sys.addStick(QStringLiteral("sdb"), 16, QStringLiteral("stick"));
    struct statvfs st {};
    ASSERT_EQ(::statvfs(stick.toUtf8().constData(), &st), 0);
    const DiskSpace space = DiskSpace::query(stick);
    EXPECT_TRUE(space.ok);
    EXPECT_EQ(space.totalBytes, double(st.f_blocks) * double(st.f_frsize));
    // Free space is allowed 64 MiB of drift, since it can change between the two reads; the total
    // must match exactly.
    EXPECT_NEAR(space.freeBytes, double(st.f_bfree) * double(st.f_frsize), 64.0 * 1024 * 1024);

    // A folder that is no mount in the table, and a mount point that vanished.
    EXPECT_FALSE(DiskSpace::query(sys.folder(QStringLiteral("plain"))).ok);
    // The table names a mount point that does not exist, so the query fails and both figures stay
    // 0.
    sys.mount(8, 17, QStringLiteral("/nonexistent/quavermoor/gone"), QStringLiteral("vfat"), QStringLiteral("/dev/sdb1"));
    const DiskSpace gone = DiskSpace::query(QStringLiteral("/nonexistent/quavermoor/gone/"));
    EXPECT_FALSE(gone.ok);
    EXPECT_EQ(gone.totalBytes, 0);
    EXPECT_EQ(gone.freeBytes, 0);
}

TEST(DriveList, AMountPointWhoseNameIsNotUtf8IsReachedThroughItsRoot)
{
    FakeSystem sys;
    sys.useOwnRuntimeFolder();
    // Folders named by GBK labels, as a hand mount of Windows-labelled sticks makes them; the
    // blank comes through the mount table as an octal escape.
    const QByteArray name = "\xce\xd2\xb5\xc4 MP3"; // 我的 MP3
    // Two folders have the same raw name at different depths, so their roots must still differ.
    const QByteArray raw[2] = {sys.rawFolder(name), sys.rawFolder("second/" + name)};
    for (int i = 0; i < 2; ++i) {
        const QString disk = QStringLiteral("sd%1").arg(QChar(u'b' + i));
        // sdb and sdc take minors 16 and 32; their first partitions take 17 and 33.
        sys.addDisk({disk, 8, 16 * (i + 1)});
        sys.addPartition(disk, disk + QLatin1Char('1'), 8, 16 * (i + 1) + 1);
        sys.mountBytes(8, 16 * (i + 1) + 1, raw[i], QStringLiteral("vfat"), QStringLiteral("/dev/") + disk + QLatin1Char('1'));
    }
    const int fd = ::open((raw[0] + "/old.mp3").constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);

    const QList<Drive> drives = DriveList::read();
    // The system root comes first, then the two sticks.
    ASSERT_EQ(drives.size(), 3);
    QString roots[2];
    for (int i = 0; i < 2; ++i) {
        const Drive &d = drives[i + 1];
        EXPECT_EQ(d.mount.mountPointBytes, raw[i]);
        roots[i] = d.root;
        EXPECT_EQ(d.driveText + QLatin1Char('/'), d.root);
        struct stat viaRoot {}, folder {};
        ASSERT_EQ(::stat(QFile::encodeName(d.root).constData(), &viaRoot), 0) << i;
        ASSERT_EQ(::stat(raw[i].constData(), &folder), 0);
        // The same device and inode show that the root leads to the raw folder itself.
        EXPECT_TRUE(viaRoot.st_dev == folder.st_dev && viaRoot.st_ino == folder.st_ino) << i;
        // A fresh read of the table must name the drive by the same root.
        EXPECT_TRUE(DriveList::find(d.root)) << i; // the next reading names it the same
        EXPECT_TRUE(DiskSpace::query(d.root).ok) << i;
        EXPECT_GT(DiskSpace::query(d.root).totalBytes, 0) << i;
        EXPECT_EQ(DriveList::typeOf(d.root), DriveType::Removable) << i;
    }
    EXPECT_NE(roots[0], roots[1]);
    EXPECT_TRUE(roots[0].endsWith(QStringLiteral("/我的 MP3/"))) << roots[0].toStdString();

    // Listing and writing through the root reach the folder itself.
    EXPECT_EQ(QDir(roots[0]).entryList(QDir::Files), QStringList{QStringLiteral("old.mp3")});
    ASSERT_TRUE(QDir(roots[0]).mkpath(QStringLiteral("Music")));
    // Writing "song" through the root must land in the raw folder as a 4-byte file.
    ASSERT_TRUE(SafeFile::replace(roots[0] + QStringLiteral("Music/new.mp3"), "song"));
    struct stat st {};
    ASSERT_EQ(::stat((raw[0] + "/Music/new.mp3").constData(), &st), 0);
    EXPECT_EQ(st.st_size, 4);
}
