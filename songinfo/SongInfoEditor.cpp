/*
 * Moves the editor's box texts between a list row, the tag library and the song file. fill
 * remembers the model and row, opens the row's path in the tag library and copies tags and row
 * cells into the texts. save pushes the six tag texts into the library, checks a player song's
 * folder first, and updates the row only once the file was written.
 */
#include "songinfo/SongInfoEditor.h"
#include "core/Helpers.h"
#include "core/ListColumns.h"
#include "core/SongListModel.h"
#include "songinfo/LyricFile.h"
#include "songinfo/TagLibrary.h"
#include "songinfo/TagSaveError.h"

using namespace ListColumns;

SongInfoEditor::SongInfoEditor(TagLibrary &tags) : m_tags(tags) {}

QString SongInfoEditor::formatDescription(const QString &kind)
{
    // Matched exactly and case-sensitively, so "mp3" or "M4A" give an empty text.
    static const std::pair<const char *, const char *> table[] = {
        {"MP3", "MPEG 1 编码第三层"},
        {"WMA", "Windows Media Audio"},
        {"WAV", "Wave(含PCM Audio等)"},
        {"APE", "Monkey's Audio"},
        {"OGG", "OGG Vobis编码"},
        {"AAC", "Adpative Audio Coding,含AAC+"},
        {"FLAC", "Free Lossless Audio Codec"},
        {"AIFF", "音频文件交换格式"},
    };
    for (const auto &[k, text] : table)
        if (kind == QLatin1String(k))
            return QString::fromUtf8(text);
    return QString();
}

QString SongInfoEditor::channelText(int channels)
{
    // Only 2 gives the stereo text; 1, 0 or 6 channels all give the mono text.
    return channels == 2 ? QStringLiteral("立体声") : QStringLiteral("单声道");
}

void SongInfoEditor::readTags(bool durationFirst)
{
    m_texts.title = m_tags.GetMusic_Title();
    m_texts.artist = m_tags.GetMusic_Artist();
    m_texts.album = m_tags.GetMusic_Album();
    m_texts.year = m_tags.GetMusic_Year();
    m_texts.track = m_tags.GetMusic_Track();
    // Both branches read the same fields; only the order of the duration and comment calls to the
    // tag library differs, as the caller chooses.
    if (durationFirst) {
        m_texts.duration = FormatTimeLong(m_tags.GetMusic_Duration());
        m_texts.comment = m_tags.GetMusic_Comment();
    } else {
        m_texts.comment = m_tags.GetMusic_Comment();
        m_texts.duration = FormatTimeLong(m_tags.GetMusic_Duration());
    }
}

void SongInfoEditor::fill(SongListModel &model, int row, bool fromLocalList)
{
    m_model = &model;
    m_row = row;
    // Reset first so no box keeps a text from the row shown before.
    m_texts = SongInfoTexts();
    m_texts.path = model.cell(row, LDirTemp);
    // Every getter in readTags and the channel count below read the file opened here.
    m_tags.OpenMusicFile(m_texts.path);
    readTags(!fromLocalList);
    m_texts.bitRate = model.cell(row, LKbps);
    m_texts.sampleRate = model.cell(row, LCaiyang);
    m_texts.size = model.cell(row, LSize);
    // Local rows show "/"; player rows tell whether a lyric file lies beside the song.
    m_texts.lyric = fromLocalList ? QStringLiteral("/")
                                  : LyricFile::existsBeside(m_texts.path) ? QStringLiteral("歌词可用") : QStringLiteral("否");
    m_texts.channels = channelText(m_tags.GetMusic_Channels());
    m_texts.code = formatDescription(model.cell(row, LFileType));
}

void SongInfoEditor::setPlayer(const PlayerRoot &player)
{
    m_onPlayer = true;
    m_player = player;
}

void SongInfoEditor::reread()
{
    m_tags.OpenMusicFile(m_texts.path);
    readTags(true);
    m_texts.channels = channelText(m_tags.GetMusic_Channels());
}

bool SongInfoEditor::save()
{
    m_tags.SetMusic_Title(m_texts.title);
    m_tags.SetMusic_Artist(m_texts.artist);
    m_tags.SetMusic_Album(m_texts.album);
    m_tags.SetMusic_Track(m_texts.track);
    m_tags.SetMusic_Year(m_texts.year);
    m_tags.SetMusic_Comment(m_texts.comment);
    // Cleared so saveError does not report a refusal from an earlier save.
    m_refusal.clear();
    QString reach;
    CheckedFolder folder;
    if (m_onPlayer) {
        // Splits at the last slash: "/a/b/song.mp3" gives slash 4, folder "/a/b/" and name
        // "song.mp3".
        const int slash = m_texts.path.lastIndexOf(QLatin1Char('/'));
        folder = m_player.openFolder(m_texts.path.left(slash + 1));
        if (!folder.isOpen()) {
            m_refusal = folder.playerGone() ? PlayerRoot::GoneText : TagSaveError(TagSaveError::NotASong).text();
            return false;
        }
        reach = folder.reach(m_texts.path.mid(slash + 1));
    }
    if (!m_tags.SaveMusicFile(m_texts.path, reach))
        return false;
    // The row is checked again because the list may have shrunk since fill.
    if (m_model && m_row >= 0 && m_row < m_model->count()) {
        m_model->setCell(m_row, LMusicName, m_texts.title);
        m_model->setCell(m_row, LArtist, m_texts.artist);
        m_model->setCell(m_row, LAlbum, m_texts.album);
        m_model->setCell(m_row, LYear, m_texts.year);
    }
    return true;
}

QString SongInfoEditor::saveError() const
{
    // A refusal made before the library was asked takes precedence over the library's last error.
    return m_refusal.isEmpty() ? m_tags.lastSaveError().text() : m_refusal;
}
