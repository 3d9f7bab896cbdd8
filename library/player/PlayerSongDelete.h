#pragma once
#include <QString>

class FolderNames;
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
    // The lyric file of a song as it lies beside it; empty when there is none.
    static QString lyricFile(const QString &songPath, FolderNames *lyrics = nullptr);
    // The file text of Delall's question.
    static QString allSongsText(const SongListModel &model);

private:
    static QString lyricName(const QString &songPath, FolderNames *lyrics);
    void afterDeleting();

    SongListModel &m_model;
    QItemSelectionModel &m_selection;
    PlayerListHost &m_host;
};
