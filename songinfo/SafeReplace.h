#pragma once
#include <QString>
#include <functional>

// Replaces a file by a new version without ever leaving it half written: the new version is
// made as a temporary file in the same folder, checked, flushed to the disk and renamed over
// the original. When anything fails, the original stays as it was.
class SafeReplace
{
public:
    // make(tempPath) writes the complete new version to tempPath (an empty file it may replace
    // or fill) and says whether it succeeded. A target that is read-only or not a regular file
    // is refused. A symbolic link is followed: the file it points to is replaced.
    static bool replace(const QString &target, const std::function<bool(const QString &tempPath)> &make);
    // Copies source to target in chunks; false on any read or write error.
    static bool copyFile(const QString &source, const QString &target);
};
