#pragma once
#include <QString>

// The volume label and the file-system name of a drive, the name as Windows shows it
// (FAT32, FAT, exFAT, NTFS, else the mount type in upper case).
struct VolumeInfo
{
    bool ok = false; // false when the root is not a mounted drive or does not answer
    QString label;
    QString fileSystem;

    static VolumeInfo query(const QString &root);
    static VolumeInfo query(const struct Drive &drive);
    // The shown name of a file system from its mount type and what udev or libblkid tell.
    // A label as the device holds it, shown on one line: UTF-8, else GB18030 as a Chinese
    // Windows writes it; it ends at its first NUL, control characters become blanks.
    static QString labelText(const QByteArray &bytes);
    static QString fileSystemName(const QString &mountType, const QString &probedType,
                                  const QString &fatVersion, unsigned long long clusters);
};
