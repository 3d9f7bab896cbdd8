#pragma once
#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QVector>
#include <optional>

// One lyric of a search answer, as the lyrics server lists it.
struct LyricEntry
{
    qint64 id = 0;
    QString trackName, artistName, albumName;
    double duration = 0;
    QString syncedLyrics, plainLyrics;
};

// The lyrics server's protocol: its address, the search request and the checks on its answer,
// and the bytes of a saved lyric file.
namespace LyricsProtocol {

constexpr int MaxAnswerBytes = 16 * 1024 * 1024;

// The setting Other/LyricsServer, https://lrclib.net when it is empty.
QString serverAddress();

// GET <server>/api/search?track_name=…&artist_name=… with both values percent-encoded; the
// artist is left out when empty. None for an address that is not http or https with a host.
std::optional<QUrl> searchUrl(const QString &server, const QString &title, const QString &artist);
// The address of one lyric: <server>/api/get/<id>.
QString lyricLink(const QString &server, qint64 id);

// The entries of a search answer: a JSON list of objects with a whole-number id, texts for the
// names and text or null for the lyrics. Objects of any other form, and lyrics without text,
// are left out; at most maxEntries are kept. None when the answer is not such a list.
std::optional<QVector<LyricEntry>> parseSearchAnswer(const QByteArray &body, int maxEntries);

// The time-stamped lyric when there is one, else the plain text.
QString lyricText(const LyricEntry &entry);
// "artist - title" with ".lrc" for a time-stamped lyric and ".txt" for plain text, made safe to
// show as one file name (no folder separators or control characters).
QString displayFileName(const LyricEntry &entry);

// GBK when every character of text has a GBK form, else UTF-8 with a byte-order mark.
QByteArray encodeLyricFile(const QString &text);

} // namespace LyricsProtocol
