#pragma once
#include <QString>

// What a drive's storage device tells of itself.
struct DeviceDescriptorInfo
{
    bool Valid = false;
    int BusType = 0;
    bool Removable = false;
    QString VendorId;
    QString ProductId;
    QString ProductRevision;
};

// The bus text of a drive ("Usb", "1394", "Scsi", …; "未知" when the disk cannot be told; the
// empty text for the buses numbered above 8 and for a drive text that is not mounted).
QString GetBusTypeText(const QString &driveText);
// The descriptor of the disk under a drive root (or drive text); the empty record when the
// drive is not mounted or its disk cannot be found.
DeviceDescriptorInfo GetDeviceDescriptor(const QString &root);
// The text of a bus number by the table of the storage descriptor.
QString BusTypeText(int busType);
