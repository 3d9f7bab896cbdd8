#include "platform/PlayerRoot.h"
#include "platform/MountTable.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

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
    r.m_mountId = mount->mountId;
    r.m_major = mount->major;
    r.m_minor = mount->minor;
    r.m_mountRoot = mount->root;
    r.m_mountPoint = mount->mountPoint;
    return r;
}

bool PlayerRoot::isMounted() const
{
    if (isEmpty())
        return false;
    const PlayerRoot now = record(m_path);
    return !now.isEmpty() && now.m_device == m_device && now.m_mountId == m_mountId && now.m_major == m_major
           && now.m_minor == m_minor && now.m_mountRoot == m_mountRoot && now.m_mountPoint == m_mountPoint;
}

bool PlayerRoot::holds(int folderFd) const
{
    struct stat st {};
    return !isEmpty() && ::fstat(folderFd, &st) == 0 && st.st_dev == m_device;
}
