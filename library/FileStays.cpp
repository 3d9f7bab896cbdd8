/*
 * The file stays if lstat still finds the path or its folder is no longer a directory.
 */
#include "library/FileStays.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

bool fileStays(const QString &path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0)
        return true;
    return !QFileInfo(QFileInfo(path).absolutePath()).isDir();
}
