/*
 * Answers case-insensitive name lookups for folders and tells whether a folder's file system folds
 * case. The first lookup in a folder lists it once with QDir and caches the listing in m_listings
 * as folded name to stored name. That listing also fills m_bothCases, so call listing() before
 * reading m_bothCases. ignoresCase tests the file system with fstatat, using a spelling whose
 * letters have the other case, and caches the answer per folder in m_ignoresCase. forget and add
 * keep the cached listings in step with changes the program makes itself.
 */
#include "library/FolderNames.h"
#include "platform/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// name with its ASCII letters in the other case; empty when it has none.
QByteArray otherCase(const QByteArray &name)
{
    // Only ASCII letters are swapped, so "Song1.mp3" gives "sONG1.MP3", while "123_" gives an
    // empty array because any stays false.
    QByteArray swapped = name;
    bool any = false;
    for (char &c : swapped) {
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        else
            continue;
        any = true;
    }
    return any ? swapped : QByteArray();
}

bool exists(int folderFd, const QByteArray &name)
{
    struct stat st {};
    // AT_SYMLINK_NOFOLLOW makes a link count as present even when its target is gone.
    return ::fstatat(folderFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

} // namespace

QHash<QString, QString> &FolderNames::listing(const QString &folder)
{
    auto it = m_listings.find(folder);
    if (it == m_listings.end()) {
        QHash<QString, QString> names;
        const QStringList entries =
            QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString &entry : entries) {
            const QString folded = entry.toCaseFolded();
            // Two entries that fold to one key, such as "a.mp3" and "A.mp3", mark the folder, and
            // the later entry in entryList order wins the key.
            if (names.contains(folded))
                m_bothCases.insert(folder);
            names.insert(folded, entry);
        }
        it = m_listings.insert(folder, names);
    }
    return *it;
}

QString FolderNames::find(const QString &folder, const QString &name)
{
    if (folder.isEmpty() || name.isEmpty())
        return QString();
    // A FAT disk answers the exact test without regard to case already.
    if (QFileInfo::exists(folder + name))
        return name;
    // value() gives an empty QString when no entry folds to this key.
    return listing(folder).value(name.toCaseFolded());
}

QString FolderNames::listed(const QString &folder, const QString &name)
{
    if (folder.isEmpty() || name.isEmpty())
        return QString();
    return listing(folder).value(name.toCaseFolded());
}

void FolderNames::forget(const QString &folder)
{
    m_listings.remove(folder);
    m_bothCases.remove(folder);
}

void FolderNames::add(const QString &folder, const QString &name)
{
    const auto it = m_listings.find(folder);
    // A folder not yet listed is left alone: its first listing reads the new file from disk
    // anyway.
    if (it != m_listings.end())
        it->insert(name.toCaseFolded(), name);
}

bool FolderNames::ignoresCase(const QString &folder)
{
    if (const auto known = m_ignoresCase.constFind(folder); known != m_ignoresCase.constEnd())
        return *known;
    bool answer = false;
    // Listing first fills m_bothCases; a folder holding two spellings cannot fold case, so it
    // skips the probe and answers false.
    const QHash<QString, QString> &names = listing(folder);
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0 && !m_bothCases.contains(folder)) {
        // An entry found under a spelling that the listing does not hold.
        bool asked = false;
        for (const QString &entry : names) {
            const QByteArray swapped = otherCase(QFile::encodeName(entry));
            // Entries without letters give no other spelling to test, and entries gone since the
            // listing would prove nothing.
            if (swapped.isEmpty() || !exists(fd, QFile::encodeName(entry)))
                continue;
            // The first usable entry decides: if its other-case spelling also resolves, the file
            // system folds case.
            answer = exists(fd, swapped);
            asked = true;
            break;
        }
        // A folder without such a name: the program's own temporary file is asked instead.
        if (!asked) {
            // If open fails, answer stays false; discard runs either way.
            SafeFile probe(fd, QByteArrayLiteral("case"));
            if (probe.open())
                answer = exists(fd, otherCase(probe.temporaryName()));
            probe.discard();
        }
    }
    if (fd >= 0)
        ::close(fd);
    // The answer is cached even when the folder could not be opened, where it is false.
    m_ignoresCase.insert(folder, answer);
    return answer;
}

bool FolderNames::sameName(const QString &a, const QString &b)
{
    // Either comparison matching is enough: "ABC" and "abc" pass the first test.
    return a.compare(b, Qt::CaseInsensitive) == 0 || a.toCaseFolded() == b.toCaseFolded();
}
