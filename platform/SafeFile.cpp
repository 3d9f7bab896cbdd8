/*
 * Writes a file through a hidden temporary beside its target and puts it in place only after every
 * step succeeded. A SafeFile turns its target into a folder handle and a name (openFolder),
 * creates the locked temporary there (open), takes writes and a data flush, then renames it over
 * the name (commit) or copies its bytes into the existing file (commitInPlace). discard or the
 * destructor removes an uncommitted temporary. The first error is kept in m_error and makes every
 * later step fail. Static helpers name temporaries and remove those that a killed run left behind.
 */
#include "platform/SafeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Per-name byte limit used by temporaryNameFor and isTemporaryName.
constexpr int kNameMax = 255;

} // namespace

SafeFile::SafeFile(const QString &target)
{
    const QFileInfo info(target);
    QString real = info.absoluteFilePath();
    // A link is resolved so the rename replaces the file it points to and not the link. A dangling
    // link has no canonical path, so its stated target is used instead.
    if (info.isSymLink()) {
        const QString canonical = info.canonicalFilePath();
        real = canonical.isEmpty() ? info.symLinkTarget() : canonical;
    }
    m_target = real;
}

SafeFile::SafeFile(int folderFd, const QByteArray &name) : m_name(name)
{
    // Duplicated so this object owns a handle it may close in its destructor. A failed duplicate
    // records errno, which makes every later step fail.
    m_folderFd = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    if (m_folderFd < 0)
        m_error = errno;
}

SafeFile::~SafeFile()
{
    if (!m_committed)
        discard();
    if (m_folderFd >= 0)
        ::close(m_folderFd);
}

void SafeFile::setError(int err)
{
    // Only the first error is kept, so later clean-up failures do not hide the cause. An err of 0
    // becomes EIO, so a failure is never recorded as no error.
    if (m_error == 0)
        m_error = err ? err : EIO;
}

void SafeFile::fail(int err)
{
    setError(err);
}

QString SafeFile::errorString() const
{
    return QString::fromLocal8Bit(std::strerror(m_error));
}

QString SafeFile::temporaryPath() const
{
    // Empty while no temporary exists: before open() succeeds, and after commit or discard.
    if (m_tempName.isEmpty())
        return QString();
    // Through the folder handle, so the path reaches the folder this file was made in.
    return QFile::decodeName("/proc/self/fd/" + QByteArray::number(m_folderFd) + '/' + m_tempName);
}

QByteArray SafeFile::temporaryNameFor(const QByteArray &name, const QByteArray &tag)
{
    const QByteArray head = ".qm-" + tag + '-';
    const QByteArray suffix = DefaultSuffix;
    // Example: name song.flac with tag 1a2b gives .qm-1a2b-song.flac.part.
    QByteArray full = head + name + suffix;
    if (full.size() <= kNameMax)
        return full;
    // Too long for the folder: keep only a short extension.
    const int dot = name.lastIndexOf('.');
    // dot > 0 skips a name that only starts with a dot, and an extension longer than 16 bytes is
    // dropped. A 300-byte name ending in .flac becomes .qm-1a2b-.flac.part.
    const QByteArray ext = (dot > 0 && name.size() - dot <= 16) ? name.mid(dot) : QByteArray();
    return head + ext + suffix;
}

bool SafeFile::isTemporaryName(QByteArrayView name)
{
    const QByteArrayView head = ".qm-", end = DefaultSuffix;
    if (!name.startsWith(head) || !name.endsWith(end) || name.size() > kNameMax)
        return false;
    // rest is what lies between .qm- and .part. It must open with 1 to 8 lowercase hex digits and
    // a dash, as QByteArray::number(..., 16) makes the tag. For .qm-1a2b-.flac.part, rest is
    // 1a2b-.flac, digits stops at 4, and rest[4] is the dash.
    const QByteArrayView rest = name.sliced(head.size(), name.size() - head.size() - end.size());
    qsizetype digits = 0;
    while (digits < rest.size() && digits < 8
           && ((rest[digits] >= '0' && rest[digits] <= '9') || (rest[digits] >= 'a' && rest[digits] <= 'f')))
        ++digits;
    return digits > 0 && digits < rest.size() && rest[digits] == '-';
}

bool SafeFile::removeStale(int folderFd, const QByteArray &name)
{
    if (!isTemporaryName(name))
        return false;
    // O_NOFOLLOW makes a symbolic link under a temporary name fail to open, so nothing it points
    // to is touched.
    const int fd = ::openat(folderFd, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    // A write of this program holds its temporary file locked from the moment it made it.
    struct stat opened {}, named {};
    // The lock is taken only when no running write holds it. The name must then still lead to the
    // same regular file that was opened, so a file put under the name in the meantime is not
    // removed. Closing fd releases the lock.
    const bool stale = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode)
                       && ::fstatat(folderFd, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0
                       && named.st_ino == opened.st_ino && named.st_dev == opened.st_dev;
    const bool removed = stale && ::unlinkat(folderFd, name.constData(), 0) == 0;
    ::close(fd);
    return removed;
}

void SafeFile::removeStaleIn(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // fdopendir takes over the descriptor and closedir closes it, so a duplicate is listed while
    // fd stays open for the unlinks.
    const int listFd = fd < 0 ? -1 : ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    DIR *dir = listFd < 0 ? nullptr : ::fdopendir(listFd);
    if (!dir && listFd >= 0)
        ::close(listFd);
    // All names are collected before any is removed, so the folder does not change while it is
    // being read. When the folder cannot be opened the list stays empty and nothing is done.
    QList<QByteArray> stale;
    while (const dirent *e = dir ? ::readdir(dir) : nullptr)
        if (isTemporaryName(e->d_name))
            stale.append(e->d_name);
    if (dir)
        ::closedir(dir);
    for (const QByteArray &name : stale)
        removeStale(fd, name);
    if (fd >= 0)
        ::close(fd);
}

bool SafeFile::openFolder()
{
    // A SafeFile made from a folder handle already has both the handle and the name. If its
    // duplicate failed, m_error makes the next check return false.
    if (m_folderFd >= 0)
        return true;
    if (m_error)
        return false;
    const QByteArray path = QFile::encodeName(m_target);
    // Example: /music/a.mp3 gives folder /music and name a.mp3. /a.mp3 has its slash at 0 and
    // gives folder /. A target ending in a slash gives an empty name and EISDIR.
    const int slash = path.lastIndexOf('/');
    m_name = path.mid(slash + 1);
    const QByteArray folder = slash <= 0 ? QByteArray("/") : path.left(slash);
    if (m_name.isEmpty()) {
        setError(EISDIR);
        return false;
    }
    m_folderFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_folderFd < 0) {
        setError(errno);
        return false;
    }
    return true;
}

bool SafeFile::open()
{
    if (m_fd >= 0)
        return true;
    if (!openFolder())
        return false;
    if (m_name.isEmpty() || m_name.contains('/')) {
        setError(EINVAL);
        return false;
    }
    struct stat old {};
    // Flags 0 follow a link at the name, so the checks see what the link leads to, and only a
    // regular file may be replaced. ENOENT means a new file is made; any other failure stops here.
    const bool replacing = ::fstatat(m_folderFd, m_name.constData(), &old, 0) == 0;
    if (replacing && !S_ISREG(old.st_mode)) {
        setError(S_ISDIR(old.st_mode) ? EISDIR : EINVAL);
        return false;
    }
    if (!replacing && errno != ENOENT) {
        setError(errno);
        return false;
    }
    // O_EXCL never reuses an existing name. A taken name (EEXIST) draws a new random tag, up to 8
    // times; any other error ends the loop at once.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QByteArray tag = QByteArray::number(QRandomGenerator::global()->generate(), 16);
        m_tempName = temporaryNameFor(m_name, tag);
        m_fd = ::openat(m_folderFd, m_tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd >= 0 || errno != EEXIST)
            break;
    }
    if (m_fd < 0) {
        setError(errno);
        m_tempName.clear();
        return false;
    }
    // Tells the clean-up of stale temporaries (removeStale) that this one is being written.
    (void)::flock(m_fd, LOCK_EX | LOCK_NB);
    if (replacing) {
        // Owner first: a change of owner clears the set-id bits that the mode then restores.
        // Either may be refused (another user's file, FAT); the file is still written.
        (void)::fchown(m_fd, old.st_uid, old.st_gid);
        (void)::fchmod(m_fd, old.st_mode & 07777);
    }
    return true;
}

bool SafeFile::write(const char *data, qint64 size)
{
    if (m_error || (m_fd < 0 && !open()))
        return false;
    // write may take fewer bytes than asked, so the rest is sent again. An interruption is
    // retried, and a write of zero bytes counts as a full disk.
    while (size > 0) {
        const ssize_t n = ::write(m_fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            setError(errno);
            return false;
        }
        if (n == 0) {
            setError(ENOSPC);
            return false;
        }
        data += n;
        size -= n;
    }
    // The new data is not yet on the disk, so readyToCommit must flush again.
    m_flushed = false;
    return true;
}

bool SafeFile::flush()
{
    if (m_error || (m_fd < 0 && !open()))
        return false;
    if (::fdatasync(m_fd) != 0) {
        setError(errno);
        return false;
    }
    m_flushed = true;
    return true;
}

bool SafeFile::readyToCommit()
{
    if (m_error || (m_fd < 0 && !open()))
        return false;
    return m_flushed || flush();
}

bool SafeFile::commit()
{
    if (m_committed)
        return true;
    if (!readyToCommit())
        return false;
    // m_fd is taken out first so no later path closes it a second time. An interrupted close is
    // not treated as a failure.
    const int fd = std::exchange(m_fd, -1);
    if (::close(fd) != 0 && errno != EINTR) {
        setError(errno);
        return false;
    }
    // Both names are relative to the same folder handle, so the rename stays in the folder the
    // temporary was made in, even if that folder's path has changed.
    if (::renameat(m_folderFd, m_tempName.constData(), m_folderFd, m_name.constData()) != 0) {
        setError(errno);
        return false;
    }
    // Set before the folder sync, so a failed sync returns false while discard and the destructor
    // no longer try to remove the name that was already renamed.
    m_committed = true;
    // Makes the rename itself durable; the data already is. A rename that may not survive a
    // power cut is no commit, though the new file already stands under the name.
    return !m_syncFolder || syncFolder();
}

bool SafeFile::syncFolder()
{
    if (m_folderFd < 0 || ::fsync(m_folderFd) != 0) {
        setError(m_folderFd < 0 ? EBADF : errno);
        return false;
    }
    return true;
}

bool SafeFile::sameFolder(const SafeFile &other) const
{
    struct stat a {}, b {};
    // Two handles are the same folder when device and inode match, whatever paths opened them. A
    // caller can then sync that folder once.
    return ::fstat(m_folderFd, &a) == 0 && ::fstat(other.m_folderFd, &b) == 0 && a.st_dev == b.st_dev
           && a.st_ino == b.st_ino;
}

bool SafeFile::commitFlushedElsewhere()
{
    // This skips the fdatasync in readyToCommit and the folder fsync in commit. The caller made
    // the data durable itself and calls syncFolder later.
    m_flushed = true;
    m_syncFolder = false;
    return commit();
}

bool SafeFile::commitInPlace()
{
    if (m_committed)
        return true;
    if (!readyToCommit())
        return false;
    // The target is opened without O_TRUNC and rewritten in place, so every hard link keeps seeing
    // one file. The temporary is read through a second, read-only descriptor, because m_fd is
    // write-only.
    const int in = ::openat(m_folderFd, m_tempName.constData(), O_RDONLY | O_CLOEXEC);
    const int out = in < 0 ? -1 : ::openat(m_folderFd, m_name.constData(), O_WRONLY | O_CLOEXEC);
    struct stat st {};
    bool started = false;
    int err = in < 0 || out < 0 ? errno : 0;
    if (!err && ::fstat(in, &st) != 0)
        err = errno;
    // posix_fallocate returns its error instead of setting errno. Reserving the whole new size
    // first makes ENOSPC appear before any old byte changes.
    if (!err && st.st_size > 0)
        err = ::posix_fallocate(out, 0, st.st_size);
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    // Copies in 1 MiB chunks at matching offsets. started records that the target has begun to
    // change. A read of zero bytes before st_size counts as EIO.
    for (off_t at = 0; !err && at < st.st_size;) {
        const ssize_t n = ::pread(in, chunk.data(), size_t(chunk.size()), at);
        if (n <= 0) {
            err = n < 0 ? errno : EIO;
            break;
        }
        started = true;
        // pwrite may write less than asked: the remainder is sent again, EINTR is retried, and
        // zero bytes counts as a full disk.
        for (ssize_t done = 0; !err && done < n;) {
            const ssize_t w = ::pwrite(out, chunk.constData() + done, size_t(n - done), at + done);
            if (w < 0 && errno == EINTR)
                continue;
            err = w < 0 ? errno : w == 0 ? ENOSPC : 0;
            done += qMax<ssize_t>(w, 0);
        }
        at += n;
    }
    // ftruncate cuts the old tail when the new file is shorter. Example: an old file of 5 MB and a
    // new one of 3 MB copies three chunks and ends at 3 MB.
    if (!err && (::ftruncate(out, st.st_size) != 0 || ::fdatasync(out) != 0))
        err = errno;
    if (out >= 0 && ::close(out) != 0 && !err && errno != EINTR)
        err = errno;
    if (in >= 0)
        ::close(in);
    if (err) {
        setError(err);
        // Old bytes already overwritten: the new version, whole, is better under the name than
        // a half-written song.
        if (started && ::close(std::exchange(m_fd, -1)) == 0
            && ::renameat(m_folderFd, m_tempName.constData(), m_folderFd, m_name.constData()) == 0)
            m_tempName.clear();
        return false;
    }
    // discard closes the write descriptor and unlinks the temporary while m_committed is still
    // false. Setting it only afterwards is what lets the unlink run.
    discard();
    m_committed = true;
    return true;
}

void SafeFile::discard()
{
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1));
    // A committed temporary is not unlinked, because its name was already renamed over the target.
    if (!m_tempName.isEmpty() && m_folderFd >= 0 && !m_committed)
        ::unlinkat(m_folderFd, m_tempName.constData(), 0);
    m_tempName.clear();
}

bool SafeFile::replace(const QString &target, const QByteArray &bytes, int *error)
{
    // When any step fails, the destructor discards the temporary.
    SafeFile file(target);
    const bool ok = file.open() && file.write(bytes) && file.commit();
    if (error)
        *error = file.error();
    return ok;
}
