#include "library/FolderScanner.h"
#include "app/Helpers.h"
#include "app/ListColumns.h"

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
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

bool nameLess(const QString &a, const QString &b)
{
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}
} // namespace

FolderScanner::FolderScanner(AddRows addRows, std::function<void()> letEventsRun)
    : m_addRows(std::move(addRows)), m_letEventsRun(std::move(letEventsRun))
{
}

QString FolderScanner::walkSizeText(qint64 bytes)
{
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
    row[LSize] = walkSizeText(size);
    row[LDirTemp] = base + name;
    row[LSizeOri] = QString::number(size);
    return row;
}

bool FolderScanner::matches(const QString &name, const QString &pattern)
{
    // The patterns in use are "*" and a fixed tail; anything else goes through a wildcard match.
    const QStringView tail = QStringView(pattern).mid(1);
    if (pattern.startsWith(QLatin1Char('*')) && !tail.contains(QLatin1Char('*')) && !tail.contains(QLatin1Char('?')))
        return name.endsWith(tail, Qt::CaseInsensitive);
    const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(pattern),
                                QRegularExpression::CaseInsensitiveOption);
    return re.match(name).hasMatch();
}

QStringList FolderScanner::walkOne(const QString &base, const QString &pattern, bool wantFolders)
{
    QStringList folders;
    const QByteArray encoded = QFile::encodeName(base);
    const int dirFd = ::open(encoded.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *dir = dirFd >= 0 ? ::fdopendir(dirFd) : nullptr;
    if (!dir) {
        if (dirFd >= 0)
            ::close(dirFd);
        return folders; // unreadable or gone: no entries
    }
    QVector<std::pair<QString, qint64>> files;
    while (const dirent *e = ::readdir(dir)) {
        const char *raw = e->d_name;
        if (raw[0] == '.' && (raw[1] == 0 || (raw[1] == '.' && raw[2] == 0)))
            continue;
        const QString name = QFile::decodeName(raw);
        const bool wanted = matches(name, pattern);
        if (!wanted && (!wantFolders || e->d_type == DT_REG || raw[0] == '.'))
            continue;
        struct stat st;
        if (::fstatat(dirFd, raw, &st, 0) != 0)
            continue; // vanished or a broken link
        if (S_ISREG(st.st_mode)) {
            if (wanted)
                files.append({name, qint64(st.st_size)});
        } else if (S_ISDIR(st.st_mode) && wantFolders && raw[0] != '.') {
            folders.append(name);
        }
    }
    ::closedir(dir);

    std::sort(files.begin(), files.end(), [](const auto &a, const auto &b) { return nameLess(a.first, b.first); });
    QVector<Row> rows;
    rows.reserve(files.size());
    for (const auto &[name, size] : files)
        rows.append(walkRow(base, name, size));
    if (!rows.isEmpty())
        m_addRows(std::move(rows));
    std::sort(folders.begin(), folders.end(), nameLess);
    return folders;
}

void FolderScanner::walkTree(const QString &base, const QString &pattern)
{
    struct stat st;
    if (::stat(QFile::encodeName(base).constData(), &st) == 0) {
        const std::pair<quint64, quint64> id{quint64(st.st_dev), quint64(st.st_ino)};
        if (m_seen.contains(id))
            return;
        m_seen.insert(id);
    }
    const QStringList folders = walkOne(base, pattern, true);
    if (m_letEventsRun)
        m_letEventsRun();
    for (const QString &sub : folders)
        walkTree(base + sub + QLatin1Char('/'), pattern);
}

void FolderScanner::ScanFolderTree(const QString &folder, const QString &pattern)
{
    m_seen.clear();
    walkTree(baseOf(folder), pattern);
    m_seen.clear();
}

void FolderScanner::ScanFolder(const QString &folder, const QString &pattern)
{
    walkOne(baseOf(folder), pattern, false);
    if (m_letEventsRun)
        m_letEventsRun();
}
