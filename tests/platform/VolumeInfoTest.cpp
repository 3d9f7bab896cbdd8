#include "platform/FakeSystem.h"
#include "platform/VolumeInfo.h"

#include <gtest/gtest.h>

TEST(VolumeInfo, FileSystemNames)
{
    const struct { const char *mount, *probed, *version; unsigned long long clusters; const char *name; } cases[] = {
        {"vfat", "vfat", "FAT32", 10, "FAT32"},
        {"vfat", "vfat", "FAT16", 100000, "FAT"},
        {"vfat", "vfat", "FAT12", 0, "FAT"},
        {"vfat", "", "", 65525, "FAT32"},   // nothing told the version: by the cluster count
        {"vfat", "", "", 65524, "FAT"},
        {"msdos", "", "", 10, "FAT"},
        {"exfat", "exfat", "", 0, "exFAT"},
        {"ntfs", "", "", 0, "NTFS"},
        {"ntfs3", "ntfs", "", 0, "NTFS"},
        {"fuseblk", "ntfs", "", 0, "NTFS"},
        {"fuseblk", "exfat", "", 0, "FUSEBLK"},
        {"ext4", "ext4", "1.0", 0, "EXT4"},
        {"iso9660", "", "", 0, "ISO9660"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(VolumeInfo::fileSystemName(QString::fromLatin1(c.mount), QString::fromLatin1(c.probed),
                                             QString::fromLatin1(c.version), c.clusters).toStdString(), c.name)
            << c.mount << " " << c.version;
}

TEST(VolumeInfo, LabelsAndNamesFromUdev)
{
    FakeSystem sys;
    const QString stick = sys.addStick(QStringLiteral("sdb"), 16, QStringLiteral("stick"));
    sys.udev(8, 17, "S:disk/by-label/MY_PLAYER\nE:ID_FS_LABEL=MY_PLAYER\nE:ID_FS_LABEL_ENC=MY\\x20PLAYER\n"
                    "E:ID_FS_TYPE=vfat\nE:ID_FS_VERSION=FAT32\n");
    const VolumeInfo fat32 = VolumeInfo::query(stick);
    EXPECT_TRUE(fat32.ok);
    EXPECT_EQ(fat32.label, QStringLiteral("MY PLAYER"));
    EXPECT_EQ(fat32.fileSystem, QStringLiteral("FAT32"));

    sys.addDisk({QStringLiteral("sdc"), 8, 32});
    sys.addPartition(QStringLiteral("sdc"), QStringLiteral("sdc1"), 8, 33);
    const QString ex = sys.folder(QStringLiteral("ex"));
    sys.mount(8, 33, ex, QStringLiteral("exfat"), QStringLiteral("/dev/sdc1"));
    sys.udev(8, 33, "E:ID_FS_LABEL=音乐\nE:ID_FS_TYPE=exfat\n");
    const VolumeInfo exfat = VolumeInfo::query(ex);
    EXPECT_EQ(exfat.label, QStringLiteral("音乐"));
    EXPECT_EQ(exfat.fileSystem, QStringLiteral("exFAT"));

    // ntfs-3g: the mount type says fuseblk, udev says what lies under it.
    sys.addStick(QStringLiteral("sdd"), 48, QStringLiteral("unused"));
    const QString nt = sys.folder(QStringLiteral("nt"));
    sys.mount(0, 60, nt, QStringLiteral("fuseblk"), QStringLiteral("/dev/sdd1"));
    sys.udev(8, 49, "E:ID_FS_LABEL=Backup\nE:ID_FS_TYPE=ntfs\n");
    const VolumeInfo ntfs = VolumeInfo::query(nt);
    EXPECT_EQ(ntfs.label, QStringLiteral("Backup"));
    EXPECT_EQ(ntfs.fileSystem, QStringLiteral("NTFS"));
}

TEST(VolumeInfo, MissingOrUnreadableUdevDataLeavesTheLabelEmpty)
{
    FakeSystem sys;
    const QString stick = sys.addStick(QStringLiteral("sdb"), 16, QStringLiteral("stick"));
    VolumeInfo info = VolumeInfo::query(stick);
    EXPECT_TRUE(info.ok);
    EXPECT_EQ(info.label, QString());
    EXPECT_FALSE(info.fileSystem.isEmpty());

    // A folder where the data file should be cannot be read as one.
    QDir().mkpath(sys.root() + QStringLiteral("/run/udev/data/b8:17"));
    info = VolumeInfo::query(stick);
    EXPECT_TRUE(info.ok);
    EXPECT_EQ(info.label, QString());
}

TEST(VolumeInfo, RootThatDoesNotAnswer)
{
    FakeSystem sys;
    sys.addStick(QStringLiteral("sdb"), 16, QStringLiteral("stick"));
    sys.mount(8, 17, QStringLiteral("/nonexistent/quavermoor/card"), QStringLiteral("vfat"), QStringLiteral("/dev/sdb1"));
    EXPECT_FALSE(VolumeInfo::query(QStringLiteral("/nonexistent/quavermoor/card/")).ok);
    EXPECT_FALSE(VolumeInfo::query(sys.folder(QStringLiteral("not-mounted"))).ok);
}
