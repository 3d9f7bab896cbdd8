#pragma once
#include "core/SongRow.h"
#include "library/FolderNames.h"
#include "library/SongInfoFill.h"

#include <QString>
#include <QStringList>
#include <QVector>

class PlayerListHost;
class SongListModel;

// The player song list ListView3: the songs of every enabled kind under the player's root,
// with their size text, kind, path, lyric icon and song information, and the summary.
class PlayerSongList
{
public:
    // Small icons of the list: a song, and a song with a lyric file beside it.
    enum Icon { SongIcon = 1, LyricIcon = 2 };

    PlayerSongList(SongListModel &model, PlayerListHost &host, SongInfoFill::Reader reader = {});

    // Appends the files matching the patterns under folder and its subfolders, grouped by
    // pattern in their order, in one walk.
    void ScanPlayerFolder(const QString &folder, const QStringList &patterns);
    // Scans the player behind the splash, fills the song information, writes the summary.
    void LoadPlayerSongs(const QString &root);
    // The same without the splash (after a transfer run).
    void ReloadPlayerSongs(const QString &root);
    // "重新从播放器中加载": empties the list and loads the chosen player again.
    void fresh();

    // Writes the summary of the list's rows into the host's label.
    void showSummary();
    // "共有歌曲 n 个,共 x.xx MB。" over the rows' sizes, each as its size text shows it.
    static QString summaryText(const SongListModel &model);
    // The megabytes a row of the given bytes counts for in the summary.
    static float rowMegabytes(qint64 bytes);

private:
    struct PendingRow
    {
        SongRow cells;
        int icon;
    };
    void scanAndFill(const QString &root);
    void addFolderRows(QVector<SongRow> &&rows);
    void flushPending();
    bool hasLyric(const QString &songPath);
    // Names the songs of the last walk that no row could lead to, in one message.
    void reportUnreachable();

    SongListModel &m_model;
    PlayerListHost &m_host;
    SongInfoFill m_fill;
    QVector<PendingRow> m_pending;
    FolderNames m_names; // each folder listed once per load
    QStringList m_unreachable;
};
