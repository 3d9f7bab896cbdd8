#include "platform/PlayerRoot.h"
#include "platform/MountTable.h"
#include "platform/SystemPaths.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#ifndef STATX_MNT_ID_UNIQUE
#define STATX_MNT_ID_UNIQUE 0x00004000U
#endif

namespace {

std::atomic<bool> askUniqueMountId{true};

// The table's mount ids and a disk's device number are reused as soon as the old mount is gone
// for good, so a stick swapped for another can match both; this id never is (Linux 6.8 on).
quint64 uniqueMountId(int dirFd, const char *path, int flags)
{
    if (!askUniqueMountId.load(std::memory_order_relaxed))
        return 0;
    struct statx sx {};
    if (::statx(dirFd, path, flags, STATX_MNT_ID_UNIQUE, &sx) != 0 || !(sx.stx_mask & STATX_MNT_ID_UNIQUE))
        return 0;
    return sx.stx_mnt_id;
}

// A disk attached anew gets a new sequence number (Linux 5.15 on), even under the old name
// (sdb again); a partition has its disk's.
quint64 diskSequence(int major, int minor)
{
    if (major == 0)
        return 0; // no block device (tmpfs, most fuse disks)
    const QByteArray device = QFile::encodeName(SystemPaths::path(QStringLiteral("/sys/dev/block/%1:%2/").arg(major).arg(minor)));
    // By the bytes of the path: "../" is the folder above the one the link leads to.
    for (const char *file : {"diskseq", "../diskseq"}) {
        const int fd = ::open((device + file).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        char text[32] = {};
        const ssize_t n = ::read(fd, text, sizeof text - 1);
        ::close(fd);
        if (const quint64 seq = n > 0 ? QByteArray(text, int(n)).trimmed().toULongLong() : 0)
            return seq;
    }
    return 0;
}

bool statRoot(const QString &root, dev_t &device)
{
    struct stat st {};
    if (::stat(QFile::encodeName(root).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    device = st.st_dev;
    return true;
}

// The mount that holds path: the longest mount point above it, the last listed of equal ones
// (a later mount on the same folder hides the earlier).
const MountEntry *holdingMount(const QList<MountEntry> &mounts, const QString &path)
{
    const MountEntry *best = nullptr;
    for (const MountEntry &m : mounts) {
        const bool above = m.mountPoint == QLatin1String("/") || path == m.mountPoint
                           || path.startsWith(m.mountPoint + QLatin1Char('/'));
        if (above && (!best || m.mountPoint.size() >= best->mountPoint.size()))
            best = &m;
    }
    return best;
}

QString canonicalFolder(const QString &root)
{
    QString path = QFileInfo(root).canonicalFilePath();
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

} // namespace

void PlayerRoot::useUniqueMountId(bool on)
{
    askUniqueMountId.store(on, std::memory_order_relaxed);
}

PlayerRoot PlayerRoot::record(const QString &root)
{
    PlayerRoot r;
    const QString path = canonicalFolder(root);
    if (path.isEmpty() || !statRoot(root, r.m_device))
        return PlayerRoot();
    const QList<MountEntry> mounts = MountTable::read();
    const MountEntry *mount = holdingMount(mounts, path);
    if (!mount)
        return PlayerRoot();
    r.m_path = root;
    r.m_uniqueMount = uniqueMountId(AT_FDCWD, QFile::encodeName(root).constData(), 0);
    // The birth of the mounted folder itself, which tells one file system from another made at
    // another time; a player's root may be a folder below it that is made anew.
    struct statx sx {};
    if (::statx(AT_FDCWD, mount->mountPointBytes.constData(), 0, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME)) {
        r.m_mountBirthSec = sx.stx_btime.tv_sec;
        r.m_mountBirthNsec = sx.stx_btime.tv_nsec;
    }
    r.m_mountId = mount->mountId;
    r.m_major = mount->major;
    r.m_minor = mount->minor;
    r.m_mountRoot = mount->root;
    r.m_mountPoint = mount->mountPoint;
    r.m_diskSeq = diskSequence(r.m_major, r.m_minor);
    return r;
}

bool PlayerRoot::isMounted() const
{
    if (isEmpty())
        return false;
    const PlayerRoot now = record(m_path);
    return !now.isEmpty() && now.m_device == m_device && now.m_mountId == m_mountId && now.m_major == m_major
           && now.m_minor == m_minor && now.m_mountRoot == m_mountRoot && now.m_mountPoint == m_mountPoint
           && now.m_uniqueMount == m_uniqueMount && now.m_mountBirthSec == m_mountBirthSec
           && now.m_mountBirthNsec == m_mountBirthNsec && now.m_diskSeq == m_diskSeq;
}

bool PlayerRoot::holds(int folderFd) const
{
    struct stat st {};
    return !isEmpty() && ::fstat(folderFd, &st) == 0 && st.st_dev == m_device
           && (m_uniqueMount == 0 || uniqueMountId(folderFd, "", AT_EMPTY_PATH) == m_uniqueMount);
}

CheckedFolder PlayerRoot::openFolder(const QString &folder) const
{
    if (isEmpty())
        return CheckedFolder(-1, ENODEV);
    // Opened first, checked after: a disk swapped in between is either seen by the check or
    // is not the one the handle reaches.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int err = errno;
    if (fd >= 0 ? !stillHolds(fd) : !isMounted()) {
        if (fd >= 0)
            ::close(fd);
        return CheckedFolder(-1, ENODEV);
    }
    return CheckedFolder(fd, fd >= 0 ? 0 : err);
}

CheckedFolder::CheckedFolder(CheckedFolder &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_error(other.m_error)
{
}

CheckedFolder &CheckedFolder::operator=(CheckedFolder &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_error = other.m_error;
    }
    return *this;
}

CheckedFolder::~CheckedFolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QString CheckedFolder::errorText() const
{
    return playerGone() ? PlayerRoot::GoneText : QString::fromLocal8Bit(std::strerror(m_error));
}

QString CheckedFolder::reach(const QString &name) const
{
    return QStringLiteral("/proc/self/fd/") + QString::number(m_fd) + QLatin1Char('/') + name;
}
