#pragma once
#include "core/SongRow.h"
#include "library/FileStamp.h"

#include <QByteArray>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <optional>
#include <utility>

// The two folder walks of "添加文件夹": each finds the files of a few patterns ("*.mp3", "*.wma")
// in one pass over the folders and hands them on as rows of the local list, grouped by pattern
// in the order given, as if each pattern had a walk of its own. The rows of the first pattern
// go on one batch per folder as the walk goes; the others when the walk is done.
class FolderScanner
{
public:
    using Row = SongRow;
    using AddRows = std::function<void(QVector<Row> &&rows)>;

    FolderScanner(AddRows addRows, std::function<void()> letEventsRun);

    // The folder and every folder below it, depth first, each folder's files before its
    // subfolders; folders whose names begin with "." are skipped, and no folder is walked twice
    // (a link leading back into the walk is not followed). Pending events run once per folder.
    void ScanFolderTree(const QString &folder, const QStringList &patterns);
    void ScanFolderTree(const QString &folder, const QString &pattern) { ScanFolderTree(folder, QStringList{pattern}); }
    // The folder alone; pending events run once.
    void ScanFolder(const QString &folder, const QStringList &patterns);
    void ScanFolder(const QString &folder, const QString &pattern) { ScanFolder(folder, QStringList{pattern}); }

    // Asked after each folder's events have run: true ends the walk there (the program is
    // closing). The rows found so far are still handed on.
    void setStopWhen(std::function<bool()> stopWhen) { m_stopWhen = std::move(stopWhen); }
    bool stopped() const { return m_stopped; }
    // The walk never lists the program's own temporary files (SafeFile). With this set, it
    // also removes those an earlier run left (killed, power cut) in every folder it reads where
    // mayRemove(folderFd) agrees, unless a write under way holds them.
    void removeStaleTemporaries(std::function<bool(int folderFd)> mayRemove) { m_mayRemove = std::move(mayRemove); }

    // The stamps of the files the walks found, by full path, for the fill that follows: it
    // need not ask the file system again. Emptied by the call.
    QHash<QString, FileStamp> takeStamps() { return std::exchange(m_stamps, {}); }
    // The files of the patterns that no row can lead to, their path not being valid UTF-8 (a
    // name copied from a Windows disk): as a Chinese Windows names them. Emptied by the call.
    QStringList takeUnreachable() { return std::exchange(m_unreachable, {}); }

    // The size text a row shows until the song information fill replaces it.
    static QString walkSizeText(qint64 bytes);
    // A row as the walk adds it: name, kind, size text, full path and size in bytes.
    static Row walkRow(const QString &base, const QString &name, qint64 size);
    // Case-insensitive match of a file name against a pattern of "*" and "?".
    static bool matches(const QString &name, const QString &pattern);

private:
    // One pattern, made ready once per walk.
    struct Pattern
    {
        explicit Pattern(const QString &pattern);
        bool matches(const QString &name) const;
        QString tail; // the fixed end of a "*tail" pattern, empty for any other form
        std::optional<QRegularExpression> wildcard; // any other form
    };

    void begin(const QStringList &patterns);
    void finish();
    // Adds the folder's matching files; returns its subfolders (when wanted) in name order.
    QList<QByteArray> walkOne(const QByteArray &base, bool wantFolders);
    void walkTree(const QByteArray &base);

    AddRows m_addRows;
    std::function<void()> m_letEventsRun;
    std::function<bool()> m_stopWhen;
    std::function<bool(int folderFd)> m_mayRemove;
    bool m_stopped = false;
    QVector<Pattern> m_patterns;
    QVector<QVector<Row>> m_later; // rows of the second and later patterns, held to the walk's end
    QHash<QString, FileStamp> m_stamps;
    QStringList m_unreachable;
    QSet<std::pair<quint64, quint64>> m_seen; // device and inode of the folders of this walk
};
