#pragma once
#include "platform/PlayerRoot.h"

#include <QString>

class LyricsFinderView;
class LyricsLibrary;
class SongListModel;

// The lyrics finder's work: searches the lyrics server for a title and an artist, lists what it
// found, and saves the chosen lyric beside the player song, which then shows the lyric icon.
class LyricsFinder
{
public:
    static constexpr int LyricIcon = 2;

    LyricsFinder(LyricsLibrary &library, LyricsFinderView &view);

    // The player list's row the lyric is for, and the player its song lies on: the lyric is
    // written only there, through the song's folder checked against it.
    void setPlayerRow(SongListModel *model, int row, const PlayerRoot &player);

    void search(const QString &titleBox, const QString &artistBox);
    void download(const QString &titleBox);

    // 1 when the last three characters, in upper case, are "LRC", else 2.
    static int iconFor(const QString &fileName);
    // The link up to and including its last "/", then the file name.
    static QString addressFor(const QString &link, const QString &fileName);

private:
    LyricsLibrary &m_library;
    LyricsFinderView &m_view;
    SongListModel *m_model = nullptr;
    int m_row = -1;
    PlayerRoot m_player;
};
