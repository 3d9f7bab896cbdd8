#include "FuzzSupport.h"

#include <QDir>
#include <QFile>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace FuzzSupport {

namespace {
QByteArray g_folder;

void removeFolder()
{
    if (!g_folder.isEmpty())
        QDir(QFile::decodeName(g_folder)).removeRecursively();
}
} // namespace

QString scratchFolder()
{
    if (g_folder.isEmpty()) {
        // Memory-backed when it can be: the settings writer syncs every file it writes.
        QByteArray pattern = qgetenv("TMPDIR");
        if (pattern.isEmpty())
            pattern = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        pattern += "/qm-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data()))
            fail("cannot make a scratch folder");
        g_folder = pattern;
        std::atexit(removeFolder);
    }
    return QFile::decodeName(g_folder);
}

QString writeScratch(const QString &name, const uint8_t *data, size_t size)
{
    const QString path = scratchFolder() + QLatin1Char('/') + name;
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        fail("cannot write a scratch file");
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0) {
            ::close(fd);
            fail("cannot write a scratch file");
        }
        done += size_t(n);
    }
    ::close(fd);
    return path;
}

QString writeScratch(const QString &name, const QByteArray &bytes)
{
    return writeScratch(name, reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()));
}

void fail(const char *what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

} // namespace FuzzSupport
