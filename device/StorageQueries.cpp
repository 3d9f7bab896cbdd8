/*
 * Answers storage questions about a drive by finding its mount through DriveList and the block
 * device under it. An unmounted drive gives empty text or a record whose Valid stays false.
 */
#include "device/StorageQueries.h"
#include "platform/BlockDevice.h"
#include "platform/DriveList.h"

QString BusTypeText(int busType)
{
    static const char *const texts[] = {"未知", "Scsi", "Atapi", "Ata", "1394", "Ssa", "Fibre", "Usb", "RAID"};
    // Only 0 to 8 index the table, e.g. 7 gives "Usb"; anything else gives empty text.
    if (busType < 0 || busType > 8)
        return QString();
    return QString::fromUtf8(texts[busType]);
}

QString GetBusTypeText(const QString &driveText)
{
    const auto drive = DriveList::find(driveText);
    if (!drive)
        return QString();
    return BusTypeText(BlockDevice::forMount(drive->mount).busType());
}

DeviceDescriptorInfo GetDeviceDescriptor(const QString &root)
{
    DeviceDescriptorInfo info;
    const auto drive = DriveList::find(root);
    if (!drive)
        return info;
    const BlockDevice device = BlockDevice::forMount(drive->mount);
    // A device that cannot be found leaves Valid false and every other field at its default.
    if (!device.isValid())
        return info;
    info.Valid = true;
    info.BusType = qint16(device.busType());
    info.Removable = device.removable();
    info.VendorId = device.vendor();
    info.ProductId = device.model();
    info.ProductRevision = device.revision();
    return info;
}
