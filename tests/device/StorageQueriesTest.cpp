/*
 * Checks the storage queries against a FakeSystem: the fixed table that turns a bus number into
 * text, the bus text found for a folder through the drive mounted there, and the descriptor read
 * from a disk's files with padding trimmed. Folders with no mount, or with a mount whose disk is
 * unknown, give empty or zero results.
 */
#include "device/StorageQueries.h"
#include "platform/FakeSystem.h"

#include <gtest/gtest.h>

TEST(StorageQueries, BusTextTable)
{
    const char *texts[] = {"未知", "Scsi", "Atapi", "Ata", "1394", "Ssa", "Fibre", "Usb", "RAID", "", "", ""};
    // Indices 9 to 11 give empty text, and -1 shows that a number outside the table does too.
    for (int n = 0; n < 12; ++n)
        EXPECT_EQ(BusTypeText(n).toStdString(), texts[n]) << n;
    EXPECT_EQ(BusTypeText(-1), QString());
}

TEST(StorageQueries, BusTextOfDrives)
{
    FakeSystem sys;
    const QString stick = sys.addStick(QStringLiteral("sdb"), 16, QStringLiteral("stick"));
    const QString sata = sys.addStick(QStringLiteral("sdc"), 32, QStringLiteral("sata"), FakeSystem::Bus::Sata, false);
    const QString lost = sys.folder(QStringLiteral("lost"));
    // No disk was added under 8:80, so this mount names a device the fake system does not know.
    sys.mount(8, 80, lost, QStringLiteral("ext4"), QStringLiteral("/dev/sdf1"));

    EXPECT_EQ(GetBusTypeText(stick.chopped(1)), QStringLiteral("Usb"));
    EXPECT_EQ(GetBusTypeText(stick), QStringLiteral("Usb"));   // a root and its drive text ask the same
    EXPECT_EQ(GetBusTypeText(sata.chopped(1)), QString());     // SATA counts above 8
    EXPECT_EQ(GetBusTypeText(lost), QStringLiteral("未知"));   // mounted, but the disk cannot be told
    EXPECT_EQ(GetBusTypeText(sys.folder(QStringLiteral("none"))), QString());
}

TEST(StorageQueries, DescriptorTextsTrimmed)
{
    FakeSystem sys;
    // Vendor and product carry spaces the reader must strip; the revision has none.
    FakeSystem::Disk disk{QStringLiteral("sdb"), 8, 16, FakeSystem::Bus::Usb, true,
                          QStringLiteral("  SanDisk  "), QStringLiteral("Cruzer Blade    "), QStringLiteral("1.00")};
    const QString node = sys.addDisk(disk);
    sys.addPartition(QStringLiteral("sdb"), QStringLiteral("sdb1"), 8, 17);
    const QString root = sys.folder(QStringLiteral("我的 播放器"));
    sys.mount(8, 17, root, QStringLiteral("vfat"), QStringLiteral("/dev/sdb1"));

    // A root with a trailing slash here and one without below both reach the same partition 8:17.
    DeviceDescriptorInfo info = GetDeviceDescriptor(root + QLatin1Char('/'));
    EXPECT_TRUE(info.Valid);
    EXPECT_TRUE(info.Removable);
    // 7 is the index of "Usb" in the bus text table.
    EXPECT_EQ(info.BusType, 7);
    EXPECT_EQ(info.VendorId, QStringLiteral("SanDisk"));
    EXPECT_EQ(info.ProductId, QStringLiteral("Cruzer Blade"));
    EXPECT_EQ(info.ProductRevision, QStringLiteral("1.00"));

    // No vendor file: the vendor is empty while the product is still read.
    QFile::remove(node + QStringLiteral("/device/vendor"));
    info = GetDeviceDescriptor(root);
    EXPECT_EQ(info.VendorId, QString());
    EXPECT_EQ(info.ProductId, QStringLiteral("Cruzer Blade"));

    const DeviceDescriptorInfo none = GetDeviceDescriptor(sys.folder(QStringLiteral("unmounted")));
    EXPECT_FALSE(none.Valid);
    EXPECT_EQ(none.BusType, 0);
    EXPECT_TRUE(none.VendorId.isEmpty() && none.ProductId.isEmpty() && none.ProductRevision.isEmpty());
}
