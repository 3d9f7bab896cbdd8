/*
 * Walks folders by their raw bytes with open, fdopendir and readdir, and matches each name against
 * up to 64 patterns made ready in begin. Each match is recorded as one bit. Rows of the first
 * pattern go to m_addRows one batch per folder. Rows of the other patterns wait in m_later until
 * finish, which hands them over in pattern order. Every walk must therefore run begin, then
 * walkOne or walkTree, then finish. m_seen stops a folder reached twice through links from being
 * walked twice. m_stamps and m_unreachable build up until the caller takes them.
 */
#include "library/FolderScanner.h"
#include "core/Helpers.h"
#include "core/ListColumns.h"
#include "platform/LegacyText.h"
#include "platform/SafeFile.h"

#include <QFile>
#include <QRegularExpression>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>

namespace {
QString baseOf(const QString &folder)
{
    // The trailing slash lets base + name form a full path.
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

bool nameLess(const QString &a, const QString &b)
{
    const int c = a.compare(b, Qt::CaseInsensitive);
    // Ties under case-insensitive order fall back to exact order, so "A.mp3" sorts before "a.mp3"
    // and the result does not depend on readdir order.
    return c != 0 ? c < 0 : a < b;
}

// Whether a name survives the program's texts: a name that is not valid UTF-8 does not.
bool holdsAsText(QByteArrayView raw, const QString &decoded)
{
    // A name holds only if decoding and encoding again give back the same bytes; invalid UTF-8
    // does not round-trip.
    return QFile::encodeName(decoded) == raw;
}

// A path the program cannot reach, each part read as a Chinese Windows names it.
QString shownPath(const QByteArray &raw)
{
    QStringList parts;
    // Each path part is decoded on its own.
    for (const QByteArray &part : raw.split('/'))
        parts << LegacyText::decode(part);
    return parts.join(QLatin1Char('/'));
}
} // namespace

FolderScanner::FolderScanner(AddRows addRows, std::function<void()> letEventsRun)
    : m_addRows(std::move(addRows)), m_letEventsRun(std::move(letEventsRun))
{
}

QString FolderScanner::walkSizeText(qint64 bytes)
{
    // Below 1048576 bytes the text is in KB, so 512000 gives "500.00 KB"; 3145728 gives "3.00 MB".
    if (bytes < 1048576)
        return QString::number(double(bytes) / 1024.0, 'f', 2) + QStringLiteral(" KB");
    return QString::number(double(bytes) / 1048576.0, 'f', 2) + QStringLiteral(" MB");
}

FolderScanner::Row FolderScanner::walkRow(const QString &base, const QString &name, qint64 size)
{
    using namespace ListColumns;
    Row row(LocalCount);
    row[LDirAndFile] = name;
    row[LFileType] = KindText(name);
    // Both size columns carry the text and the byte count.
    row.set(LSize, walkSizeText(size), size);
    row[LDirTemp] = base + name;
    row.set(LSizeOri, QString::number(size), size);
    return row;
}

FolderScanner::Pattern::Pattern(const QString &pattern)
{
    // The patterns in use are "*" and a fixed tail; anything else goes through a wildcard match.
    const QStringView rest = QStringView(pattern).mid(1);
    // "*.mp3" becomes tail ".mp3"; "*" becomes an empty tail that every name ends with; "a*.mp3"
    // or "" goes through the regular expression.
    if (pattern.startsWith(QLatin1Char('*')) && !rest.contains(QLatin1Char('*')) && !rest.contains(QLatin1Char('?')))
        tail = rest.toString();
    else
        wildcard.emplace(QRegularExpression::wildcardToRegularExpression(pattern),
                         QRegularExpression::CaseInsensitiveOption);
}

bool FolderScanner::Pattern::matches(const QString &name) const
{
    if (wildcard)
        return wildcard->match(name).hasMatch();
    return name.endsWith(tail, Qt::CaseInsensitive);
}

bool FolderScanner::matches(const QString &name, const QString &pattern)
{
    return Pattern(pattern).matches(name);
}

void FolderScanner::begin(const QStringList &patterns)
{
    m_patterns.clear();
    // A file's patterns are kept as bits of one word.
    for (const QString &p : patterns.mid(0, 64))
        m_patterns.append(Pattern(p));
    // Slot 0 stays empty, because first-pattern rows are handed on at once.
    m_later = QVector<QVector<Row>>(m_patterns.size());
    m_seen.clear();
    m_stopped = false;
}

void FolderScanner::finish()
{
    // Batches go out in pattern order, so every row of pattern 2 follows every row of pattern 1
    // across all folders.
    for (QVector<Row> &rows : m_later)
        if (!rows.isEmpty())
            m_addRows(std::move(rows));
    m_later.clear();
    // m_stamps and m_unreachable are kept for takeStamps and takeUnreachable.
    m_seen.clear();
}

QList<QByteArray> FolderScanner::walkOne(const QByteArray &base, bool wantFolders)
{
    QList<QByteArray> folders;
    const int dirFd = ::open(base.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // On success closedir closes dirFd; on failure the descriptor is closed here.
    DIR *dir = dirFd >= 0 ? ::fdopendir(dirFd) : nullptr;
    if (!dir) {
        if (dirFd >= 0)
            ::close(dirFd);
        return folders; // unreadable or gone: no entries
    }
    // Folders are walked by their bytes, so the songs below one whose name is not UTF-8 are
    // counted among those the list cannot hold.
    const QString baseText = QFile::decodeName(base);
    const bool baseHolds = holdsAsText(base, baseText);
    struct Found
    {
        QString name;
        FileStamp stamp;
        quint64 patterns; // bit i: matches pattern i
    };
    QVector<Found> files;
    QVector<std::pair<QString, QByteArray>> subfolders;
    QList<QByteArray> temporaries;
    while (const dirent *e = ::readdir(dir)) {
        const char *raw = e->d_name;
        // Skips "." and "..".
        if (raw[0] == '.' && (raw[1] == 0 || (raw[1] == '.' && raw[2] == 0)))
            continue;
        if (raw[0] == '.' && SafeFile::isTemporaryName(raw)) {
            temporaries.append(raw);
            continue;
        }
        const QString name = QFile::decodeName(raw);
        quint64 wanted = 0;
        for (int i = 0; i < m_patterns.size(); ++i)
            if (m_patterns[i].matches(name))
                wanted |= quint64(1) << i;
        // Unmatched entries are dropped without a stat unless they may be a walked folder; with
        // folders wanted, only known regular files and dot names are dropped, so DT_UNKNOWN
        // entries and links still get a stat.
        if (!wanted && (!wantFolders || e->d_type == DT_REG || raw[0] == '.'))
            continue;
        struct stat st;
        // Flags 0 follow links, so a link is taken as its target.
        if (::fstatat(dirFd, raw, &st, 0) != 0)
            continue; // vanished or a broken link
        if (S_ISREG(st.st_mode)) {
            if (!wanted)
                continue;
            // A row whose path cannot be opened again would lead nowhere: left out and named.
            if (baseHolds && holdsAsText(raw, name))
                files.append({name, FileStamp::of(st), wanted});
            else
                m_unreachable << shownPath(base + raw);
        } else if (S_ISDIR(st.st_mode) && wantFolders && raw[0] != '.') {
            subfolders.append({name, QByteArray(raw)});
        }
    }
    // Stale temporaries are removed only when the callback is set and agrees, and before closedir,
    // because removal uses dirFd.
    if (!temporaries.isEmpty() && m_mayRemove && m_mayRemove(dirFd))
        for (const QByteArray &name : temporaries)
            SafeFile::removeStale(dirFd, name);
    ::closedir(dir);

    std::sort(files.begin(), files.end(), [](const Found &a, const Found &b) { return nameLess(a.name, b.name); });
    QVector<Row> rows;
    for (const Found &f : files) {
        const Row row = walkRow(baseText, f.name, f.stamp.size);
        m_stamps.insert(row[ListColumns::LDirTemp], f.stamp);
        for (int i = 0; i < m_patterns.size(); ++i)
            if (f.patterns & (quint64(1) << i))
                (i == 0 ? rows : m_later[i]).append(row);
    }
    if (!rows.isEmpty())
        m_addRows(std::move(rows));
    std::sort(subfolders.begin(), subfolders.end(),
              [](const auto &a, const auto &b) { return nameLess(a.first, b.first); });
    for (auto &sub : subfolders)
        folders.append(std::move(sub.second));
    return folders;
}

void FolderScanner::walkTree(const QByteArray &base)
{
    struct stat st;
    // stat follows links, so a link back to a walked folder shows the same device and inode and is
    // skipped; if stat fails, the folder is walked unrecorded.
    if (::stat(base.constData(), &st) == 0) {
        const std::pair<quint64, quint64> id{quint64(st.st_dev), quint64(st.st_ino)};
        if (m_seen.contains(id))
            return;
        m_seen.insert(id);
    }
    const QList<QByteArray> folders = walkOne(base, true);
    if (m_letEventsRun)
        m_letEventsRun();
    // Once set, m_stopped ends the subfolder loop at every level of the recursion.
    if (m_stopWhen && m_stopWhen())
        m_stopped = true;
    for (const QByteArray &sub : folders) {
        if (m_stopped)
            return;
        walkTree(base + sub + '/');
    }
}

void FolderScanner::ScanFolderTree(const QString &folder, const QStringList &patterns)
{
    begin(patterns);
    walkTree(QFile::encodeName(baseOf(folder)));
    finish();
}

void FolderScanner::ScanFolder(const QString &folder, const QStringList &patterns)
{
    begin(patterns);
    // With wantFolders false, subfolders are neither stat'ed nor returned.
    walkOne(QFile::encodeName(baseOf(folder)), false);
    if (m_letEventsRun)
        m_letEventsRun();
    finish();
}
