/*
 * Checks how VolumeInfo names a file system and reads a volume's label, using a FakeSystem that
 * builds disks, partitions, mounts and udev data files under its own root. fileSystemName is
 * tested as a pure function of the mount type, the probed type, the probed version and the cluster
 * count. query is tested against fake mounts, with udev text giving the label and type. The last
 * cases show query reporting not ok for a root that cannot be reached, and still ok with an empty
 * label when the udev data is missing or unreadable.
 */
#include "platform/FakeSystem.h"
#include "platform/VolumeInfo.h"

#include <gtest/gtest.h>

TEST(VolumeInfo, FileSystemNames)
{
    // Each row is mount type, probed type, probed version, cluster count and the expected name. A
    // named version wins over the count: FAT32 with 10 clusters stays FAT32. Only with no version
    // does the count decide, and 65525 is the first count named FAT32 while 65524 gives FAT.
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
        {"fuseblk", "exfat", "", 0, "exFAT"}, // exfat-fuse
        {"fuseblk", "", "", 0, "FUSEBLK"},     // nothing probed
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
    // Both a plain and an escaped label are given, and the expected "MY PLAYER" shows the escaped
    // form is used and its \x20 turned into a space.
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
    // The fuse mount carries device 0:60, not the partition's 8:49, so the udev data that names
    // NTFS can only be reached through the source /dev/sdd1.
    sys.mount(0, 60, nt, QStringLiteral("fuseblk"), QStringLiteral("/dev/sdd1"));
    sys.udev(8, 49, "E:ID_FS_LABEL=Backup\nE:ID_FS_TYPE=ntfs\n");
    const VolumeInfo ntfs = VolumeInfo::query(nt);
    EXPECT_EQ(ntfs.label, QStringLiteral("Backup"));
    EXPECT_EQ(ntfs.fileSystem, QStringLiteral("NTFS"));

    // exfat-fuse mounts as fuseblk too.
    sys.addStick(QStringLiteral("sde"), 64, QStringLiteral("unused2"));
    const QString fx = sys.folder(QStringLiteral("fx"));
    sys.mount(0, 61, fx, QStringLiteral("fuseblk"), QStringLiteral("/dev/sde1"));
    sys.udev(8, 65, "E:ID_FS_LABEL=STICK\nE:ID_FS_TYPE=exfat\nE:ID_FS_VERSION=1.0\n");
    EXPECT_EQ(VolumeInfo::query(fx).fileSystem, QStringLiteral("exFAT"));
}

TEST(VolumeInfo, LabelBytesAreShownAsOneLineOfText)
{
    FakeSystem sys;
    const QString stick = sys.addStick(QStringLiteral("sdb"), 16, QStringLiteral("stick"));
    // Each row is a udev label line and the single-line text expected from it: escapes are
    // decoded, control bytes become spaces, a NUL ends the label, and bytes that fit neither UTF-8
    // nor GB18030 fall back to Latin-1.
    const struct { const char *udevLines; const char *label; } cases[] = {
        {"E:ID_FS_LABEL_ENC=MY\\x20PLAYER\n", "MY PLAYER"},
        {"E:ID_FS_LABEL_ENC=\xe9\x9f\xb3\xe4\xb9\x90\n", "音乐"},                 // UTF-8 as udev leaves it
        {"E:ID_FS_LABEL_ENC=\\xe9\\x9f\\xb3\\xe4\\xb9\\x90\n", "音乐"},         // UTF-8, escaped
        // Set on a Chinese Windows: GBK bytes, which udev escapes.
        {"E:ID_FS_LABEL_ENC=\\xce\\xd2\\xb5\\xc4\\xb2\\xa5\\xb7\\xc5\\xc6\\xf7\n", "我的播放器"},
        {"E:ID_FS_LABEL_ENC=\\xd2\\xf4\\xc0\\xd6 MP3\n", "音乐 MP3"},
        {"E:ID_FS_LABEL_ENC=TWO\\x0aLINES\n", "TWO LINES"},
        {"E:ID_FS_LABEL_ENC=\\x09TAB\\x7f\\x0d\n", " TAB  "},
        {"E:ID_FS_LABEL_ENC=ENDS\\x00HERE\n", "ENDS"},
        {"E:ID_FS_LABEL_ENC=\\xff\\xfe\n", "\xc3\xbf\xc3\xbe"}, // neither UTF-8 nor GB18030: Latin-1
        {"E:ID_FS_LABEL=PLAIN\n", "PLAIN"},
    };
    for (const auto &c : cases) {
        // The udev data for 8:17 is rewritten on each pass, so every case is read on its own.
        sys.udev(8, 17, QByteArray("E:ID_FS_TYPE=vfat\n") + c.udevLines);
        const VolumeInfo info = VolumeInfo::query(stick);
        EXPECT_TRUE(info.ok);
        EXPECT_EQ(info.label, QString::fromUtf8(c.label)) << c.udevLines;
    }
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
    // The mount table names a path that does not exist, so the volume behind it cannot be queried.
    sys.mount(8, 17, QStringLiteral("/nonexistent/quavermoor/card"), QStringLiteral("vfat"), QStringLiteral("/dev/sdb1"));
    EXPECT_FALSE(VolumeInfo::query(QStringLiteral("/nonexistent/quavermoor/card/")).ok);
    EXPECT_FALSE(VolumeInfo::query(sys.folder(QStringLiteral("not-mounted"))).ok);
}
