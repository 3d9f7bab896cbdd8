#include "FuzzSupport.h"

#include <QFile>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace FuzzSupport {

namespace {
// A fixed buffer, so the removal needs no allocation where it may run in a signal handler.
char g_folder[PATH_MAX];

// The kernel's directory entry, read with the bare system call, which is signal-safe.
struct DirEntry
{
    unsigned long long ino;
    long long off;
    unsigned short reclen;
    unsigned char type;
    char name[1];
};
} // namespace

void removeScratch()
{
    if (g_folder[0] == '\0')
        return;
    // The folder is flat: the targets and the code they call write files into it.
    const int dir = ::open(g_folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        alignas(8) char buffer[4096];
        long n;
        while ((n = ::syscall(SYS_getdents64, dir, buffer, sizeof buffer)) > 0)
            for (long at = 0; at < n;) {
                const auto *e = reinterpret_cast<const DirEntry *>(buffer + at);
                if (std::strcmp(e->name, ".") != 0 && std::strcmp(e->name, "..") != 0
                    && ::unlinkat(dir, e->name, 0) != 0)
                    ::unlinkat(dir, e->name, AT_REMOVEDIR);
                at += e->reclen;
            }
        ::close(dir);
    }
    ::rmdir(g_folder);
    g_folder[0] = '\0';
}

QString scratchFolder()
{
    if (g_folder[0] == '\0') {
        // Memory-backed when it can be: the settings writer syncs every file it writes.
        QByteArray pattern = qgetenv("TMPDIR");
        if (pattern.isEmpty())
            pattern = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        pattern += "/qm-fuzz-XXXXXX";
        if (pattern.size() >= qsizetype(sizeof g_folder) || !mkdtemp(pattern.data()))
            fail("cannot make a scratch folder");
        std::memcpy(g_folder, pattern.constData(), size_t(pattern.size()) + 1);
        static bool registered = false;
        if (!registered) {
            registered = true;
            std::atexit(removeScratch);
        }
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
    removeScratch();
    std::abort();
}

} // namespace FuzzSupport
