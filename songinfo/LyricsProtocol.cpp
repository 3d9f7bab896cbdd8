/*
 * The lyrics server's wire format: serverUrl checks a configured address, searchUrl and lyricLink
 * add the /api/search and /api/get/ paths to it, parseSearchAnswer turns a JSON array into
 * LyricEntry values, and displayFileName and encodeLyricFile prepare a chosen entry for the list
 * and the disk. The functions keep no state between calls; serverAddress reads the setting each
 * time.
 */
#include "songinfo/LyricsProtocol.h"
#include "core/SettingsKeys.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <cmath>

namespace LyricsProtocol {

namespace {
constexpr int MaxNameChars = 120;

std::optional<QUrl> serverUrl(const QString &server)
{
    const QUrl url(server.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty()
        || url.hasQuery() || url.hasFragment() || !url.userInfo().isEmpty())
        return std::nullopt;
    return url;
}

QString joinPath(const QUrl &server, const QString &tail)
{
    QString path = server.path(QUrl::FullyEncoded);
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path + tail;
}

// A text field: a JSON text, or (for the optional ones) null or absent.
bool textField(const QJsonObject &o, const char *key, bool optional, QString *out)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isString()) {
        *out = v.toString();
        return true;
    }
    // A required field must be a string; an optional one may also be null or absent, and then out
    // keeps its value.
    return optional && (v.isNull() || v.isUndefined());
}

bool wholeNumber(const QJsonValue &v, qint64 *out)
{
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    // The id must be a finite whole number of at most 9e15 either way, below 2^53, so the double
    // holds it exactly: 42.0 passes, 42.5 and 1e16 fail.
    if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 9.0e15)
        return false;
    *out = qint64(d);
    return true;
}
} // namespace

QString serverAddress()
{
    const QString stored = Settings::read(Keys::LyricsServer).trimmed();
    return stored.isEmpty() ? QString::fromLatin1(Keys::LyricsServer.offered) : stored;
}

std::optional<QUrl> searchUrl(const QString &server, const QString &title, const QString &artist)
{
    std::optional<QUrl> url = serverUrl(server);
    if (!url)
        return std::nullopt;
    url->setPath(joinPath(*url, QStringLiteral("/api/search")), QUrl::StrictMode);
    // Every character but the unreserved ones is escaped, "+", "&" and "#" included.
    QByteArray query = "track_name=" + QUrl::toPercentEncoding(title);
    if (!artist.isEmpty())
        query += "&artist_name=" + QUrl::toPercentEncoding(artist);
    url->setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}

QString lyricLink(const QString &server, qint64 id)
{
    const std::optional<QUrl> url = serverUrl(server);
    if (!url)
        return QString();
    QUrl link = *url;
    link.setPath(joinPath(*url, QStringLiteral("/api/get/")) + QString::number(id), QUrl::StrictMode);
    return link.toString(QUrl::FullyEncoded);
}

std::optional<QVector<LyricEntry>> parseSearchAnswer(const QByteArray &body, int maxEntries)
{
    if (body.size() > MaxAnswerBytes)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    QVector<LyricEntry> entries;
    for (const QJsonValue &item : doc.array()) {
        // Stops at maxEntries kept; items that are not objects or fail a field check are skipped
        // and not counted.
        if (entries.size() >= maxEntries)
            break;
        if (!item.isObject())
            continue;
        const QJsonObject o = item.toObject();
        LyricEntry e;
        if (!wholeNumber(o.value(QLatin1String("id")), &e.id) || !textField(o, "trackName", false, &e.trackName)
            || !textField(o, "artistName", false, &e.artistName) || !textField(o, "albumName", true, &e.albumName)
            || !textField(o, "syncedLyrics", true, &e.syncedLyrics) || !textField(o, "plainLyrics", true, &e.plainLyrics))
            continue;
        const QJsonValue duration = o.value(QLatin1String("duration"));
        // A missing or non-numeric duration leaves e.duration at its default.
        if (duration.isDouble() && std::isfinite(duration.toDouble()))
            e.duration = duration.toDouble();
        if (lyricText(e).trimmed().isEmpty())
            continue; // nothing to save
        entries.append(e);
    }
    // An array with no usable item gives an empty list, not nullopt, so it counts as an answer
    // with nothing found.
    return entries;
}

QString lyricText(const LyricEntry &entry)
{
    // Synced lyrics win whenever they hold more than whitespace.
    return entry.syncedLyrics.trimmed().isEmpty() ? entry.plainLyrics : entry.syncedLyrics;
}

QString displayFileName(const LyricEntry &entry)
{
    QString base = entry.artistName.trimmed();
    // The dash only between two present parts: artist "A" and title "T" give "A - T"; no artist
    // gives just "T".
    if (!base.isEmpty() && !entry.trackName.trimmed().isEmpty())
        base += QStringLiteral(" - ");
    base += entry.trackName.trimmed();
    QString safe;
    for (qsizetype i = 0; i < base.size(); ++i) {
        const QChar c = base[i];
        // A whole surrogate pair is copied as it is.
        if (c.isHighSurrogate() && i + 1 < base.size() && base[i + 1].isLowSurrogate()) {
            safe += c;
            safe += base[++i];
        } else if (c.isSurrogate() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format
                   || QStringLiteral("/\\:*?\"<>|").contains(c)) {
            safe += QLatin1Char('_'); // a half pair (a server may send one) shows as a broken glyph
        } else {
            safe += c;
        }
    }
    // Cut between characters: half of a surrogate pair shows as a broken glyph.
    qsizetype cut = std::min<qsizetype>(safe.size(), MaxNameChars);
    // If the first character cut off is a low surrogate, its high half is the last one kept, so
    // the cut moves back one and the pair goes together.
    if (cut < safe.size() && safe[cut].isLowSurrogate())
        --cut;
    safe = safe.left(cut).trimmed();
    // Leading dots are removed, so the name never starts with a dot: "..." becomes empty and falls
    // back to the id.
    while (safe.startsWith(QLatin1Char('.')))
        safe.remove(0, 1);
    if (safe.isEmpty())
        safe = QString::number(entry.id);
    const bool timed = !entry.syncedLyrics.trimmed().isEmpty();
    // ".lrc" for timed lyrics, ".txt" for plain ones, which LyricsFinder::iconFor then shows with
    // a different icon.
    return safe + (timed ? QStringLiteral(".lrc") : QStringLiteral(".txt"));
}

QByteArray encodeLyricFile(const QString &text)
{
    QStringEncoder gbk("GBK");
    if (gbk.isValid()) {
        const QByteArray bytes = gbk.encode(text);
        // A character without a GBK form comes back changed, whatever the encoder put in its place.
        QStringDecoder back("GBK");
        // The GBK bytes are kept only when they decode back to exactly the same text, with no
        // error either way.
        if (!gbk.hasError() && back.isValid() && QString(back.decode(bytes)) == text && !back.hasError())
            return bytes;
    }
    // Otherwise UTF-8, led by its three-byte byte-order mark.
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

} // namespace LyricsProtocol
