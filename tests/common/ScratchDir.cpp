/*
 * Makes a uniquely named folder under the temporary folder and deletes it, with everything inside,
 * when the object is destroyed. Deletion works on raw byte names and takes two nftw walks. The
 * first walk gives each folder its owner's read, write and search bits back. The second walk goes
 * children first, unlinking files and removing folders.
 */
#include "common/ScratchDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
int removeEntry(const char *path, const struct stat *, int type, struct FTW *)
{
    // With FTW_DEPTH a folder comes as FTW_DP only after all its entries, so rmdir finds it empty.
    // An entry that is already gone (ENOENT) counts as removed.
    const int gone = type == FTW_DP ? ::rmdir(path) : ::unlink(path);
    return gone == 0 || errno == ENOENT ? 0 : -1;
}

// A folder closed to its owner (a test's read-only folder) is opened again to be emptied.
int openUp(const char *path, const struct stat *st, int type, struct FTW *)
{
    if (type == FTW_D || type == FTW_DNR)
        ::chmod(path, (st->st_mode & 07777) | S_IRWXU);
    return 0;
}
} // namespace

ScratchDir::ScratchDir()
{
    QByteArray pattern = QFile::encodeName(QDir::tempPath()) + '/'
                         + QFile::encodeName(QCoreApplication::applicationName()) + "-XXXXXX";
    // mkdtemp replaces the six X's in place. If it fails, m_path stays empty, isValid() is false
    // and the destructor removes nothing.
    if (::mkdtemp(pattern.data()))
        m_path = pattern;
}

QString ScratchDir::path() const
{
    return QFile::decodeName(m_path);
}

ScratchDir::~ScratchDir()
{
    if (!m_path.isEmpty())
        removeTree(m_path);
}

bool ScratchDir::removeTree(const QByteArray &path)
{
    struct stat st {};
    // lstat does not follow a link. A path that does not exist already counts as removed.
    if (::lstat(path.constData(), &st) != 0)
        return errno == ENOENT;
    ::nftw(path.constData(), openUp, 16, FTW_PHYS);
    return ::nftw(path.constData(), removeEntry, 16, FTW_DEPTH | FTW_PHYS) == 0;
}
