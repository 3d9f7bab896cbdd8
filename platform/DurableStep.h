#pragma once

// How written data is made to reach the disk itself, by the kind of file system that holds it.
// A kernel file system passes a syncfs (or a ranged write-back) on to the device. A fuse file
// system (exFAT through exfat-fuse, NTFS through ntfs-3g) hands its data to a daemon that writes
// it through the block device's own cache: a syncfs then stops there and sends the device no
// cache flush, while an fsync of each file reaches the daemon's fsync of the device.
class DurableStep
{
public:
    enum Kind
    {
        SyncDisk, // one syncfs for the whole disk
        SyncEachFile, // an fdatasync of every file
    };
    // The step for the file system that holds the open file or folder fd.
    static Kind of(int fd);

    // The file-system type as fstatfs reports it (f_type); a test may put in its own.
    using TypeProbe = long (*)(int fd);
    static void setTypeProbe(TypeProbe probe); // nullptr: fstatfs again
    static constexpr long FuseMagic = 0x65735546;
};
