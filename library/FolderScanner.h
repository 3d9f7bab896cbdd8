#pragma once
#include <QSet>
#include <QString>
#include <QVector>
#include <functional>
#include <utility>

// The two folder walks of "添加文件夹": each finds the files of one pattern ("*.mp3") and hands
// them on as rows of the local list, one batch per folder, then lets pending events run once.
class FolderScanner
{
public:
    using Row = QVector<QString>;
    using AddRows = std::function<void(QVector<Row> &&rows)>;

    FolderScanner(AddRows addRows, std::function<void()> letEventsRun);

    // The folder and every folder below it, depth first; folders whose names begin with "."
    // are skipped, and no folder is walked twice (a link leading back into the walk is not followed).
    void ScanFolderTree(const QString &folder, const QString &pattern);
    // The folder alone.
    void ScanFolder(const QString &folder, const QString &pattern);

    // The size text a row shows until the song information fill replaces it.
    static QString walkSizeText(qint64 bytes);
    // A row as the walk adds it: name, kind, size text, full path and size in bytes.
    static Row walkRow(const QString &base, const QString &name, qint64 size);
    // Case-insensitive match of a file name against a pattern of "*" and "?".
    static bool matches(const QString &name, const QString &pattern);

private:
    // Adds the folder's matching files; returns its subfolders (when wanted) in name order.
    QStringList walkOne(const QString &base, const QString &pattern, bool wantFolders);
    void walkTree(const QString &base, const QString &pattern);

    AddRows m_addRows;
    std::function<void()> m_letEventsRun;
    QSet<std::pair<quint64, quint64>> m_seen; // device and inode of the folders of this walk
};
