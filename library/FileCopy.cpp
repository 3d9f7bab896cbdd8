#include "library/FileCopy.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

class Fd
{
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }
    void reset() { if (m_fd >= 0) ::close(release()); }

private:
    int m_fd;
};

FileCopy::Result failure(int err, bool reading)
{
    FileCopy::Result r;
    r.error = err;
    r.message = FileCopy::errorText(err, reading);
    return r;
}

// A new, empty file in the target's folder; its name is hidden and unlikely to clash.
int createTemporary(const QByteArray &target, QByteArray &tempPath)
{
    const int slash = target.lastIndexOf('/');
    const QByteArray folder = target.left(slash + 1);
    const QByteArray base = target.mid(slash + 1);
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QByteArray tag = QByteArray::number(QRandomGenerator::global()->generate(), 16);
        QByteArray name = "." + base + "." + tag + ".part";
        if (name.size() > 255)
            name = ".quavermoor." + tag + ".part";
        tempPath = folder + name;
        const int fd = ::open(tempPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

bool writeAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

} // namespace

bool FileCopy::Result::diskFull() const
{
    return error == ENOSPC || error == EDQUOT;
}

QString FileCopy::errorText(int err, bool reading)
{
    QString text;
    if (err == ENOSPC || err == EDQUOT)
        text = QStringLiteral("磁盘空间不足");
    else if (reading && err == ENOENT)
        text = QStringLiteral("找不到源文件");
    else if (reading)
        text = QStringLiteral("无法读取源文件");
    else
        text = QStringLiteral("无法写入目标文件");
    return text + QStringLiteral(" (") + QString::fromLocal8Bit(std::strerror(err)) + QLatin1Char(')');
}

FileCopy::Result FileCopy::copy(const QString &from, const QString &to, const Progress &progress)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(QFileInfo(to).absoluteFilePath());

    Fd in(::open(source.constData(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0)
        return failure(errno, true);
    struct stat st {};
    if (::fstat(in.get(), &st) != 0)
        return failure(errno, true);
    if (!S_ISREG(st.st_mode))
        return failure(S_ISDIR(st.st_mode) ? EISDIR : EINVAL, true);
    const qint64 total = st.st_size;

    struct stat existing {};
    if (::stat(target.constData(), &existing) == 0) {
        if (existing.st_dev == st.st_dev && existing.st_ino == st.st_ino) {
            // Source and target are one file: copying would only risk it.
            if (progress)
                progress(total, total);
            return Result{true, 0, QString()};
        }
        if (S_ISDIR(existing.st_mode))
            return failure(EISDIR, false);
    }

    QByteArray tempPath;
    Fd out(createTemporary(target, tempPath));
    if (out.get() < 0)
        return failure(errno, false);
    auto fail = [&](int err, bool reading) {
        out.reset();
        ::unlink(tempPath.constData());
        return failure(err, reading);
    };

    ::posix_fadvise(in.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    bool kernelCopy = true;
    std::vector<char> buffer;
    qint64 done = 0;
    qint64 previousChunk = -1;
    for (;;) {
        const qint64 chunkStart = done;
        qint64 n = 0;
        if (kernelCopy) {
            n = ::copy_file_range(in.get(), nullptr, out.get(), nullptr, size_t(ChunkBytes), 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && done == 0
                && (errno == ENOSYS || errno == EXDEV || errno == EINVAL || errno == EOPNOTSUPP
                    || errno == EPERM || errno == ETXTBSY)) {
                kernelCopy = false;
                continue;
            }
            // The kernel copy does not say which side failed; the removable disk is the likely one.
            if (n < 0)
                return fail(errno, false);
        } else {
            if (buffer.empty())
                buffer.resize(size_t(ChunkBytes));
            n = ::read(in.get(), buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return fail(errno, true);
            if (n > 0 && !writeAll(out.get(), buffer.data(), n))
                return fail(errno, false);
        }
        if (n == 0)
            break;
        done += n;
        // Start writing this chunk out and wait for the one before it, so the progress
        // follows the disk and the final flush has little left to do.
        ::sync_file_range(out.get(), chunkStart, n, SYNC_FILE_RANGE_WRITE);
        if (previousChunk >= 0)
            ::sync_file_range(out.get(), previousChunk, chunkStart - previousChunk,
                              SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
        previousChunk = chunkStart;
        if (progress)
            progress(done, total);
    }

    if (::fdatasync(out.get()) != 0)
        return fail(errno, false);
    if (::close(out.release()) != 0)
        return fail(errno, false);
    if (::rename(tempPath.constData(), target.constData()) != 0)
        return fail(errno, false);
    const QByteArray folder = target.left(target.lastIndexOf('/') + 1);
    Fd dir(::open(folder.isEmpty() ? "." : folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0)
        ::fsync(dir.get());
    if (done == 0 && progress)
        progress(0, total);
    return Result{true, 0, QString()};
}
