/*
 * Gives a reachable text path to mount points whose bytes do not survive UTF-8 decoding. The path
 * is a symbolic link with a decoded, readable name, placed in a per-user folder that is checked to
 * be a real, private directory. folder picks that directory, reachablePath names the link and
 * places it, and pointLink replaces a link that already exists.
 */
#include "platform/MountAlias.h"
#include "platform/LegacyText.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool roundTrips(const QByteArray &path)
{
    // This is false when decoding loses bytes, because a QString of the path would then open some
    // other file or none.
    return QFile::encodeName(QFile::decodeName(path)) == path;
}

// Ours alone: a real folder (no link), owned by this user, closed to everyone else.
bool isPrivateFolder(const QByteArray &path)
{
    struct stat st {};
    // lstat keeps a symbolic link from passing as the folder, and the 077 mask rejects any group
    // or other permission.
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid()
           && (st.st_mode & 077) == 0;
}

QByteArray linkTarget(const QByteArray &link)
{
    char buffer[4096];
    const ssize_t n = ::readlink(link.constData(), buffer, sizeof buffer);
    // A result that fills the buffer may have been cut, so it counts as no link, the same as a
    // failed call.
    return n > 0 && n < ssize_t(sizeof buffer) ? QByteArray(buffer, n) : QByteArray();
}

// Makes link point at target, replacing what it held in one step.
bool pointLink(const QByteArray &link, const QByteArray &target)
{
    if (::symlink(target.constData(), link.constData()) == 0)
        return true;
    if (errno != EEXIST)
        return false;
    // A new link is made under a pid-suffixed name and renamed over the old one, so the link never
    // goes missing in between.
    const QByteArray temporary = link + ".new-" + QByteArray::number(::getpid());
    ::unlink(temporary.constData());
    if (::symlink(target.constData(), temporary.constData()) != 0)
        return false;
    if (::rename(temporary.constData(), link.constData()) != 0) {
        ::unlink(temporary.constData());
        return false;
    }
    return true;
}

} // namespace

QByteArray MountAlias::folder()
{
    QList<QByteArray> bases;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && isPrivateFolder(runtime))
        bases << runtime;
    bases << QFile::encodeName(QDir::tempPath());
    for (const QByteArray &base : bases) {
        const QByteArray path = base + "/quavermoor-drives-" + QByteArray::number(::getuid());
        if (!roundTrips(path))
            continue;
        // An existing folder is kept only if the check below finds it private; a base where that
        // check fails is passed over.
        if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
            continue;
        if (isPrivateFolder(path))
            return path;
    }
    return {};
}

QString MountAlias::reachablePath(const QByteArray &raw)
{
    if (roundTrips(raw))
        return QFile::decodeName(raw);
    const QByteArray links = folder();
    if (links.isEmpty())
        return {};
    // The folder's own name as a Chinese Windows would read it (a label set there, as a rule).
    QString name = LegacyText::decode(raw.mid(raw.lastIndexOf('/') + 1));
    for (QChar &c : name)
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    // Trims the name to 200 encoded bytes, dropping a surrogate pair whole so no lone half is left
    // behind.
    while (QFile::encodeName(name).size() > 200)
        name.chop(name.size() > 1 && name.at(name.size() - 1).isLowSurrogate() ? 2 : 1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = QStringLiteral("drive");
    const QByteArray hash = QCryptographicHash::hash(raw, QCryptographicHash::Sha1).toHex().left(8);
    // The plain name unless another mount point holds it; the hashed one is this path's own.
    const QByteArray plain = links + '/' + QFile::encodeName(name);
    const QByteArray hashed = plain + '-' + hash;
    // The plain name is used when it already points at raw or is free. When another target holds
    // it, the hashed name is tried the same way.
    for (const QByteArray &link : {plain, hashed}) {
        const QByteArray held = linkTarget(link);
        if (held == raw)
            return QFile::decodeName(link);
        if (held.isEmpty() && ::symlink(raw.constData(), link.constData()) == 0)
            return QFile::decodeName(link);
    }
    // Both names are held by other targets, so the hashed one, which belongs to this path, is
    // repointed at raw.
    return pointLink(hashed, raw) ? QFile::decodeName(hashed) : QString();
}
