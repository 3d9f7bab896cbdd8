#pragma once
#include <QByteArray>
#include <QFile>
#include <QString>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

// Fills the file system that holds folder with one file until no byte more fits; true when the
// disk ended full (ENOSPC), as a test of a writer on a full disk needs.
inline bool fillDisk(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("/filler"));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const QByteArray block(4096, 'f');
    int err = 0;
    for (;;) {
        const ssize_t n = ::write(fd, block.constData(), size_t(block.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            err = errno;
            break;
        }
    }
    // The last partial page, byte by byte.
    while (err == ENOSPC && ::write(fd, "f", 1) == 1) {
    }
    ::close(fd);
    return err == ENOSPC;
}
