#pragma once
#include "library/FolderNames.h"
#include "platform/PlayerRoot.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>

class PlayerListHost;
class QItemSelectionModel;
class SongListModel;

// Deleting songs of the player list from the player disk: the selected one ("删除播放器上选中歌曲")
// or all of them ("删除所有歌曲"), each with its lyric file when the settings say so.
class PlayerSongDelete
{
public:
    PlayerSongDelete(SongListModel &model, QItemSelectionModel &selection, PlayerListHost &host);

    void MP3DEL();
    void Delall();

    // Deletes the song file and, when delLrc, the lyric file beside it (its name ignoring case,
    // looked up in lyrics when given), in the song's folder of the chosen player; true when no
    // file is left at the song's name. playerGone tells when the player could not be reached.
    static bool deleteSong(const QString &songPath, bool delLrc, FolderNames *lyrics = nullptr,
                           bool *playerGone = nullptr);
    // Deletes many songs of one player in a row: the player is checked once for each folder
    // (the handle then reaches that disk only, even when another is mounted in its place later)
    // and listed once for its lyric files, so a song without one costs no look-up. Safe on a
    // thread of its own.
    class Eraser
    {
    public:
        Eraser(const PlayerRoot &disk, bool delLrc) : m_disk(disk), m_delLrc(delLrc) {}
        // deleteSong for one song.
        bool erase(const QString &songPath, bool *playerGone = nullptr);
        // Erases songs[from], songs[from + 1], ... until one stays on the disk: its index, or
        // songs.size() when all are gone. erased gets the indices of the songs deleted.
        int eraseUntilFailure(const QStringList &songs, int from, QVector<int> &erased, bool *playerGone);

    private:
        // The lyric files of one folder from one listing of its handle, looked up as
        // FolderNames::find does: the exact name first, else the name ignoring case.
        struct Lyrics
        {
            QSet<QString> names;
            QHash<QString, QString> folded; // folded name -> name
            QString find(const QString &, const QString &name) const;
        };
        struct Folder
        {
            std::shared_ptr<CheckedFolder> handle;
            Lyrics lyrics;
        };
        static Lyrics lyricNamesIn(int folderFd);

        PlayerRoot m_disk;
        bool m_delLrc;
        QHash<QString, Folder> m_folders;
    };

    // The lyric file of a song as it lies beside it; empty when there is none.
    static QString lyricFile(const QString &songPath, FolderNames *lyrics = nullptr);
    // The file text of Delall's question.
    static QString allSongsText(const SongListModel &model);

private:
    static QString lyricName(const QString &songPath, FolderNames *lyrics);
    // The song (and the lyric file of that name in its folder, when one is given) deleted
    // through its open folder.
    static bool eraseIn(int folderFd, const QString &songPath, const QString &lyricName);
    void afterDeleting();

    SongListModel &m_model;
    QItemSelectionModel &m_selection;
    PlayerListHost &m_host;
};
