#pragma once
#include "songinfo/LyricsProtocol.h"

#include <QPointer>
#include <QString>
#include <QVector>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

// The lyrics library: searches the lyrics server and saves a found lyric. A search waits for
// the server (at most the time limit) while window events run; the window keeps other input
// away meanwhile, and abandon() ends the wait at once. Entries of the last search are numbered
// from 1.
class LyricsLibrary
{
public:
    static constexpr int DefaultTimeLimitMs = 15000;
    // Entry numbers are 16-bit; the count includes the unused entry 0.
    static constexpr int MaxEntries = 32766;

    LyricsLibrary();
    ~LyricsLibrary();

    void DllEnterPoint(int start); // 1 start, 0 stop (a waiting search is abandoned)
    // Ends a search that waits for the server: the request is dropped and the search gives 0.
    void abandon();

    // Searches the server of the setting Other/LyricsServer; gives the number of entries plus
    // one, or 0 when the search failed (then lastError() says why).
    int GetLyricsCount(const QString &title, const QString &artist);
    QString GetLyricFileName(int index) const;
    QString GetLyricArtist(int index) const;
    QString GetLyricTitle(int index) const;
    QString GetLyricLink(int index) const;
    // Writes the entry's lyric into targetPath (GBK, else UTF-8 with a byte-order mark), replacing
    // it whole through a checked temporary file; 0 on failure (the old file then stays as it was),
    // 1 on success.
    int SaveLyricSelf(int index, const QString &targetPath);

    // Why the last search failed; empty after one that worked.
    QString lastError() const { return m_error; }
    void setTimeLimit(int ms) { m_timeLimitMs = ms; }

private:
    const LyricEntry *entry(int index) const;
    bool fetch(const QUrl &url, QByteArray *body);

    std::unique_ptr<QNetworkAccessManager> m_network;
    QPointer<QNetworkReply> m_waiting; // the request a search waits for
    bool m_abandoned = false;
    bool m_stopAfterWait = false; // stopped during a wait: the network goes once it has ended
    QVector<LyricEntry> m_entries;
    QString m_server;
    QString m_error;
    int m_timeLimitMs = DefaultTimeLimitMs;
};
