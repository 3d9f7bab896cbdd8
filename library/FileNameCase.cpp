/*
 * Matches file names in a folder while ignoring letter case, by comparing case-folded keys.
 * forEachEntry opens the folder, lists it with readdir, and hands each entry except "." and ".."
 * to a callback along with the folder's descriptor. isOrdinaryAt then checks each name relative to
 * that descriptor, and only entries that resolve to regular files count, with links followed.
 * findFile tries the exact name first and lists the folder only when that misses.
 */
#include "library/FileNameCase.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString withSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

bool isOrdinaryAt(int dirFd, const char *name)
{
    struct stat st;
    return ::fstatat(dirFd, name, &st, 0) == 0 && S_ISREG(st.st_mode);
}

// Calls visit(name, rawName) for every entry of folder but "." and "..", with the folder's
// descriptor for stat calls; visit returns false to stop.
template <typename Visit> void forEachEntry(const QString &folder, Visit visit)
{
    const int dirFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // An unreadable folder yields no entries, so callers get empty results.
    if (dirFd < 0)
        return;
    DIR *dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return;
    }
    while (const dirent *e = ::readdir(dir)) {
        const char *raw = e->d_name;
        if (raw[0] == '.' && (raw[1] == 0 || (raw[1] == '.' && raw[2] == 0)))
            continue;
        if (!visit(dirFd, QFile::decodeName(raw), raw))
            break;
    }
    ::closedir(dir);
}
} // namespace

namespace FileNameCase {

QString key(const QString &name)
{
    return name.toCaseFolded();
}

bool sameName(const QString &a, const QString &b)
{
    return key(a) == key(b);
}

QString findFile(const QString &folder, const QString &name)
{
    // A name with a slash would reach into a subfolder, and an empty one would name the folder
    // itself.
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return QString();
    const QString base = withSlash(folder);
    struct stat st;
    if (::stat(QFile::encodeName(base + name).constData(), &st) == 0 && S_ISREG(st.st_mode))
        return base + name;
    const QString wanted = key(name);
    QString found;
    forEachEntry(base, [&](int dirFd, const QString &entry, const char *raw) {
        if (key(entry) != wanted || !isOrdinaryAt(dirFd, raw))
            return true;
        found = base + entry;
        return false;
    });
    return found;
}

QSet<QString> fileKeys(const QString &folder, const QString &suffix)
{
    QSet<QString> keys;
    forEachEntry(withSlash(folder), [&](int dirFd, const QString &entry, const char *raw) {
        if ((suffix.isEmpty() || entry.endsWith(suffix, Qt::CaseInsensitive)) && isOrdinaryAt(dirFd, raw))
            keys.insert(key(entry));
        return true;
    });
    return keys;
}

QHash<QString, QString> fileNames(const QString &folder)
{
    QHash<QString, QString> names;
    forEachEntry(withSlash(folder), [&](int dirFd, const QString &entry, const char *raw) {
        if (isOrdinaryAt(dirFd, raw))
            names.insert(key(entry), entry);
        return true;
    });
    return names;
}

} // namespace FileNameCase
