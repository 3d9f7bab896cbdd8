#pragma once
#include "platform/PlayerRoot.h"

#include <QString>

class SongListModel;
class TagLibrary;

// The texts of the information editor's boxes.
struct SongInfoTexts
{
    QString path;                                       // TxtinfoMusicName
    QString title, artist, album, year, track, comment; // Txtinfo(0) … (4), (10): edited by the user
    QString duration, channels;                         // Txtinfo(5), (7)
    QString code;                                       // TextCode
    QString bitRate, sampleRate, size, lyric;           // Txtinfo(8), (9), (6), (11)
};

// The information editor's work: fills the boxes from a list row and the tag library, reads
// the file again, and saves the edited tags into the file and the row.
class SongInfoEditor
{
public:
    explicit SongInfoEditor(TagLibrary &tags);

    // Fills every box from the row of the local list (fromLocalList) or of the player list and
    // remembers the row for saving.
    void fill(SongListModel &model, int row, bool fromLocalList);
    // The song lies on this player: a save writes only there, through the song's folder checked
    // against it, and is refused with the player-gone text once another disk is in its place.
    void setPlayer(const PlayerRoot &player);
    // Reads the song of the path box again: the tag boxes, the duration and the channels.
    void reread();
    // Writes the six tag boxes into the song of the path box, the song last opened; when the
    // file took them, the row takes title, artist, album and year. False when the file could not
    // be written: then the row keeps its texts.
    bool save();
    // Why the last save failed, as the message tells it.
    QString saveError() const;

    SongInfoTexts &texts() { return m_texts; }
    const SongInfoTexts &texts() const { return m_texts; }

    // TextCode's text for a kind column ("MP3" …), empty for any other text.
    static QString formatDescription(const QString &kind);
    // "立体声" for 2 channels, "单声道" for any other count.
    static QString channelText(int channels);

private:
    void readTags(bool durationFirst);

    TagLibrary &m_tags;
    SongInfoTexts m_texts;
    bool m_onPlayer = false;
    PlayerRoot m_player;
    QString m_refusal; // why the last save was refused before the tag library was asked
    SongListModel *m_model = nullptr;
    int m_row = -1;
};
