/*
 * Lists this process's open descriptors from /proc/self/fd, tests whether a path lies inside a
 * folder at whole path components, and retires a descriptor by pointing it at /dev/null.
 */
#include "platform/OpenFiles.h"

#include <QFile>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace OpenFiles {

QList<Descriptor> list()
{
    QList<Descriptor> result;
    DIR *dir = ::opendir("/proc/self/fd");
    if (!dir)
        return result;
    const int own = ::dirfd(dir);
    while (dirent *entry = ::readdir(dir)) {
        char *end = nullptr;
        const long fd = ::strtol(entry->d_name, &end, 10);
        // Skips "." and "..", which are not numbers, and the descriptor that reads the listing
        // itself.
        if (end == entry->d_name || *end != '\0' || fd == own)
            continue;
        char link[4096];
        const QByteArray name = QByteArray("/proc/self/fd/") + entry->d_name;
        const ssize_t n = ::readlink(name.constData(), link, sizeof link);
        // readlink adds no terminator, and a target that fills the buffer may be cut, so it is
        // skipped.
        if (n <= 0 || n == ssize_t(sizeof link))
            continue;
        result.append({int(fd), QFile::decodeName(QByteArray(link, n))});
    }
    ::closedir(dir);
    return result;
}

bool liesInside(const QString &path, const QString &folder)
{
    QString base = folder;
    while (base.size() > 1 && base.endsWith(QLatin1Char('/')))
        base.chop(1);
    if (base.isEmpty() || !path.startsWith(base))
        return false;
    if (path.size() == base.size())
        return true;
    // For folder "/media/p/" the base is "/media/p"; the path "/media/p2" passes startsWith, but
    // '2' sits at index 8, so the result is false.
    return base == QLatin1String("/") || path.at(base.size()) == QLatin1Char('/');
}

bool release(int fd)
{
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags < 0)
        return false;
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null < 0)
        return false;
    bool ok = ::dup2(null, fd) == fd;
    ::close(null);
    // dup2 clears close-on-exec on fd, so the flag is set back when it was on before.
    if (ok && (flags & FD_CLOEXEC))
        ok = ::fcntl(fd, F_SETFD, flags) == 0;
    return ok;
}

} // namespace OpenFiles
