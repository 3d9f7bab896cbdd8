/*
 * Talks to the lyrics server: GetLyricsCount builds the search address, fetch waits for the reply
 * in a local event loop under a time and a size limit, and the parsed entries stay in m_entries
 * for the numbered getters and SaveLyricSelf. m_waiting names the awaited reply, so abandon() and
 * DllEnterPoint(0), called from events that run during the wait, can abort it. m_stopAfterWait
 * puts off dropping the network until fetch is done with the reply it owns. m_error holds why the
 * last search failed.
 */
#include "songinfo/LyricsLibrary.h"
#include "platform/SafeFile.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <utility>

LyricsLibrary::LyricsLibrary() = default;
LyricsLibrary::~LyricsLibrary() = default;

void LyricsLibrary::DllEnterPoint(int start)
{
    // Start and stop alike drop the last search's entries and error.
    m_entries.clear();
    m_error.clear();
    m_stopAfterWait = false;
    if (start == 1) {
        if (!m_network)
            m_network = std::make_unique<QNetworkAccessManager>();
    } else if (m_waiting) {
        // The waiting search still holds its reply, which the network owns.
        abandon();
        // fetch reads this once its loop returns and drops the network there.
        m_stopAfterWait = true;
    } else {
        m_network.reset();
    }
}

void LyricsLibrary::abandon()
{
    if (!m_waiting)
        return;
    // Set before the abort, so fetch reports a cancelled search rather than a network error.
    m_abandoned = true;
    m_waiting->abort(); // closes the connection; the reply finishes at once
}

bool LyricsLibrary::fetch(const QUrl &url, QByteArray *body)
{
    if (!m_network)
        m_network = std::make_unique<QNetworkAccessManager>();
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QStringLiteral("Quavermoor/%1").arg(QCoreApplication::applicationVersion().isEmpty()
                                                              ? QStringLiteral("0.1")
                                                              : QCoreApplication::applicationVersion()));
    request.setRawHeader("Accept", "application/json");
    // The reply is the context of the timer and progress lambdas, so they end with it; it is
    // deleted with deleteLater once read.
    QNetworkReply *reply = m_network->get(request);
    bool timedOut = false, tooLarge = false;
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    // The abort makes the reply finish, which quits the loop; timedOut then picks the error text.
    QObject::connect(&limit, &QTimer::timeout, reply, [&] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [&](qint64 received, qint64) {
        // Checked as bytes arrive, so an oversized answer stops before it is read whole;
        // parseSearchAnswer checks the size again.
        if (received > LyricsProtocol::MaxAnswerBytes) {
            tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    limit.start(m_timeLimitMs);
    m_abandoned = false;
    m_waiting = reply;
    // Input events run too, so the window's close can end the wait.
    if (!reply->isFinished())
        loop.exec();
    m_waiting = nullptr;
    limit.stop();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    bool ok = false;
    // One cause is reported, in this order: cancel, time limit, size, an HTTP status other than
    // 200 (0 means none came), then any other network error.
    if (m_abandoned)
        m_error = QStringLiteral("搜索已取消");
    else if (timedOut)
        m_error = QStringLiteral("歌词服务器在限定时间内没有应答");
    else if (tooLarge)
        m_error = QStringLiteral("歌词服务器的应答过大");
    else if (status != 0 && status != 200)
        m_error = QStringLiteral("歌词服务器出错(HTTP %1)").arg(status);
    else if (reply->error() != QNetworkReply::NoError)
        m_error = QStringLiteral("无法连接歌词服务器");
    else {
        *body = reply->readAll();
        ok = true;
    }
    reply->deleteLater();
    // exchange clears the flag as it reads it, so a stop during the wait drops the network once,
    // after its reply is scheduled for deletion.
    if (std::exchange(m_stopAfterWait, false))
        m_network.reset();
    return ok;
}

int LyricsLibrary::GetLyricsCount(const QString &title, const QString &artist)
{
    m_entries.clear();
    m_error.clear();
    m_server = LyricsProtocol::serverAddress();
    const std::optional<QUrl> url = LyricsProtocol::searchUrl(m_server, title, artist);
    if (!url) {
        m_error = QStringLiteral("歌词服务器地址无效(只能是 http 或 https 地址)");
        return 0;
    }
    QByteArray body;
    if (!fetch(*url, &body))
        return 0;
    const std::optional<QVector<LyricEntry>> entries = LyricsProtocol::parseSearchAnswer(body, MaxEntries);
    if (!entries) {
        m_error = QStringLiteral("歌词服务器的应答无法识别");
        return 0;
    }
    m_entries = *entries;
    // Plus one for the unused entry 0: three entries give 4, an answer with no entries gives 1, a
    // failure gives 0.
    return int(m_entries.size()) + 1;
}

const LyricEntry *LyricsLibrary::entry(int index) const
{
    // Entry 1 is m_entries[0]; 0, negatives and numbers past the end give nullptr, and the getters
    // then return empty text.
    return index >= 1 && index <= m_entries.size() ? &m_entries[index - 1] : nullptr;
}

QString LyricsLibrary::GetLyricFileName(int index) const
{
    const LyricEntry *e = entry(index);
    return e ? LyricsProtocol::displayFileName(*e) : QString();
}

QString LyricsLibrary::GetLyricArtist(int index) const
{
    const LyricEntry *e = entry(index);
    return e ? e->artistName : QString();
}

QString LyricsLibrary::GetLyricTitle(int index) const
{
    const LyricEntry *e = entry(index);
    return e ? e->trackName : QString();
}

QString LyricsLibrary::GetLyricLink(int index) const
{
    const LyricEntry *e = entry(index);
    // The link is built on the server of the last search, not the setting as it stands now.
    return e ? LyricsProtocol::lyricLink(m_server, e->id) : QString();
}

int LyricsLibrary::SaveLyricSelf(int index, const QString &targetPath)
{
    const LyricEntry *e = entry(index);
    if (!e || targetPath.isEmpty())
        return 0;
    // Every write and the flush are checked: on a full disk the old lyric stays as it was.
    const QByteArray bytes = LyricsProtocol::encodeLyricFile(LyricsProtocol::lyricText(*e));
    return SafeFile::replace(targetPath, bytes) ? 1 : 0;
}
