#pragma once
#include <QString>

struct MountEntry;

// The sysfs view of the block device under a mount: the device itself and its whole disk.
class BlockDevice
{
public:
    // Bus numbers as the storage descriptor of the original design counts them.
    enum Bus { BusUnknown = 0, BusScsi = 1, Bus1394 = 4, BusUsb = 7, BusSata = 11, BusSd = 12,
               BusVirtual = 14, BusFileBackedVirtual = 15, BusNvme = 17 };

    BlockDevice() = default;
    // Finds the device by the mount's device number, else by its source ("/dev/sdb1").
    static BlockDevice forMount(const MountEntry &mount);
    // A device by its kernel name ("sdb1").
    static BlockDevice forName(const QString &name);

    bool isValid() const { return !m_node.isEmpty(); }
    QString name() const;      // "sdb1"
    QString diskName() const;  // "sdb"
    QString devNumber() const; // "8:17", from the device's own dev file
    // The device number of the block device under a mount: its sysfs one, else the mount's own.
    static QString deviceNumberOf(const MountEntry &mount);
    static QString deviceNumberOf(const MountEntry &mount, const BlockDevice &device);
    bool removable() const;    // the whole disk's removable flag
    bool isMemoryCard() const; // SD/MMC
    bool isOptical() const;    // sr*
    int busType() const;
    QString vendor() const;
    QString model() const;
    QString revision() const;

    // A sysfs attribute of the whole disk, newline and blanks trimmed; empty when missing.
    QString diskAttribute(const QString &relative) const;

private:
    explicit BlockDevice(const QString &node);
    QString m_node; // canonical sysfs folder of the device (under the test root)
    QString m_disk; // canonical sysfs folder of its whole disk
    bool m_removable = false;
};
