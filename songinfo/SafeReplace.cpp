/*
 * Replaces a file by letting a callback write the new version into a hidden temporary file beside
 * it, flushing it to disk, giving it the old file's mode and renaming it over the target, then
 * flushing the folder. copyFile is a plain copy in 1 MiB pieces.
 */
#include "SafeReplace.h"
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool syncToDisk(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Fails when the path cannot be opened or fsync fails.
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

} // namespace

bool SafeReplace::copyFile(const QString &source, const QString &target)
{
    QFile in(source), out(target);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray chunk;
    do {
        chunk = in.read(1 << 20);
        if (out.write(chunk) != chunk.size())
            return false;
    } while (!chunk.isEmpty());
    return in.error() == QFileDevice::NoError && out.flush();
}

bool SafeReplace::replace(const QString &target, const std::function<bool(const QString &)> &make)
{
    // The canonical path follows links, so the rename replaces the real file and not the link; it
    // is empty when the target does not exist.
    const QString real = QFileInfo(target).canonicalFilePath();
    if (real.isEmpty())
        return false;
    const QByteArray realName = QFile::encodeName(real);
    struct stat st;
    // Only a regular file that this process may write and that has a write bit set.
    if (::stat(realName.constData(), &st) != 0 || !S_ISREG(st.st_mode) || ::access(realName.constData(), W_OK) != 0
        || !(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)))
        return false;

    const QFileInfo info(real);
    // Hidden, and keeping the extension so that readers of the new version see its kind.
    QTemporaryFile temp(info.absolutePath() + QLatin1String("/.qm-XXXXXX-") + info.fileName());
    if (!temp.open())
        return false;
    const QString tempPath = temp.fileName();
    // Closed so that make can open the path itself.
    temp.close();
    bool ok = make(tempPath) && syncToDisk(tempPath);
    if (ok) {
        ::chmod(QFile::encodeName(tempPath).constData(), st.st_mode & 07777);
        ok = ::rename(QFile::encodeName(tempPath).constData(), realName.constData()) == 0;
    }
    // On failure the temporary file is removed when temp goes out of scope.
    if (ok) {
        temp.setAutoRemove(false); // it is the target now
        syncToDisk(info.absolutePath()); // makes the rename itself durable
    }
    return ok;
}
