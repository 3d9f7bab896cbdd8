/*
 * Drives the lyrics library end to end against a local HTTP server that records each request and
 * returns a canned reply, and also checks the protocol helpers directly. The fixture moves the
 * settings file into a temporary folder, writes the server's address there, and then calls
 * DllEnterPoint(1); TearDown calls DllEnterPoint(0) before the settings path is cleared.
 * GetLyricsCount runs a search, and the later getters and SaveLyricSelf index its results from 1,
 * while lastError holds the reason a search failed. Before each search, tests set the server's
 * status, body, delay or silence to steer which path the library takes.
 */
#include "LyricsTestServer.h"
#include "common/TimeBounds.h"
#include "core/Settings.h"
#include "songinfo/LyricFile.h"
#include "songinfo/LyricsLibrary.h"
#include "songinfo/LyricsProtocol.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
// Of these eight items, only three are expected to be listed, ids 11, 12 and 17 in that order. Id
// 13 has a text id, 14 has no track name, 15 has lyrics that are not text, 16 has no lyrics at
// all, and one item is not an object. Id 17 carries path characters and a character outside GBK
// for the name and encoding tests.
const QByteArray ThreeLyrics = R"([
 {"id": 11, "trackName": "月亮代表我的心", "artistName": "邓丽君", "albumName": "经典", "duration": 210,
  "syncedLyrics": "[00:01.00]你问我爱你有多深", "plainLyrics": "你问我爱你有多深"},
 {"id": 12, "trackName": "月亮代表我的心", "artistName": "张国荣", "albumName": null, "duration": 200.5,
  "syncedLyrics": null, "plainLyrics": "我爱你有几分"},
 {"id": "13", "trackName": "id is text", "artistName": "x", "plainLyrics": "x"},
 {"id": 14, "artistName": "no track", "plainLyrics": "x"},
 {"id": 15, "trackName": "lyrics wrong", "artistName": "x", "plainLyrics": 5},
 {"id": 16, "trackName": "instrumental", "artistName": "x", "syncedLyrics": null, "plainLyrics": null},
 "not an object",
 {"id": 17, "trackName": "../../etc/passwd", "artistName": "a/b\\c", "syncedLyrics": "[00:00.00]🎵 song"}
])";

class LyricsLibraryTest : public ::testing::Test
{
protected:
    // Declared first so it outlives the library and the settings file inside it, because members
    // are destroyed in reverse order.
    QTemporaryDir dir;
    LyricsTestServer server;
    LyricsLibrary library;

    void SetUp() override
    {
        // Each test reads and writes settings in its own temporary folder, so the library reads
        // the address that setServer writes.
        Settings::setFilePath(dir.filePath(QStringLiteral("QuavermoorSet.ini")));
        setServer(server.address());
        library.DllEnterPoint(1);
    }
    void TearDown() override
    {
        library.DllEnterPoint(0);
        Settings::setFilePath(QString());
    }
    void setServer(const QString &address)
    {
        // The library takes the address from this setting at each search; the tests that change it
        // between searches rely on that.
        ASSERT_TRUE(Settings::write(QStringLiteral("Other"), QStringLiteral("LyricsServer"), address));
    }
    QByteArray read(const QString &path)
    {
        QFile f(path);
        // An unreadable file yields a marker that no expected content equals, so the comparison
        // fails instead of matching an empty file.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
};
} // namespace

TEST_F(LyricsLibraryTest, TheQueryCarriesTheTextsExactlyWhateverTheyHold)
{
    const QString title = QStringLiteral("A&B=C+D #1/?%20 月亮");
    const QString artist = QStringLiteral("邓丽君&artist_name=x");
    // The server's default body is an empty list, and even that counts as 1.
    EXPECT_EQ(library.GetLyricsCount(title, artist), 1);
    ASSERT_EQ(server.requests.size(), 1);
    EXPECT_EQ(server.requests[0].path(), QStringLiteral("/api/search"));
    // Exactly one separator means the query has two items, so every '&' and '=' inside the title
    // and artist was encoded rather than starting a new item.
    EXPECT_EQ(server.requests[0].query(QUrl::FullyEncoded).count(QLatin1Char('&')), 1);
    EXPECT_EQ(server.lastValue(QStringLiteral("track_name")), title);
    EXPECT_EQ(server.lastValue(QStringLiteral("artist_name")), artist);
    EXPECT_TRUE(server.heads[0].contains("User-Agent: Quavermoor/"));

    // An empty artist is left out; a folder in the address is kept.
    setServer(server.address() + QStringLiteral("/lrc/"));
    library.GetLyricsCount(QStringLiteral("t"), QString());
    // The folder's trailing slash is not doubled before api/search.
    EXPECT_EQ(server.requests.last().path(), QStringLiteral("/lrc/api/search"));
    EXPECT_EQ(server.lastValue(QStringLiteral("artist_name")), QStringLiteral("<absent>"));
    EXPECT_EQ(server.lastValue(QStringLiteral("track_name")), QStringLiteral("t"));
}

TEST_F(LyricsLibraryTest, OnlyWellFormedEntriesWithLyricsAreListedFromOne)
{
    server.body = ThreeLyrics;
    const int n = library.GetLyricsCount(QStringLiteral("月亮代表我的心"), QString());
    EXPECT_TRUE(library.lastError().isEmpty());
    // The count is one more than the three entries listed, so entries run from 1 to n-1. An empty
    // list gives 1 and a failure gives 0.
    ASSERT_EQ(n, 4);
    EXPECT_EQ(library.GetLyricTitle(1), QStringLiteral("月亮代表我的心"));
    EXPECT_EQ(library.GetLyricArtist(1), QStringLiteral("邓丽君"));
    // Entry 1 has synced lyrics and is named .lrc, while entry 2 has only plain text and is named
    // .txt.
    EXPECT_EQ(library.GetLyricFileName(1), QStringLiteral("邓丽君 - 月亮代表我的心.lrc"));
    EXPECT_EQ(library.GetLyricFileName(2), QStringLiteral("张国荣 - 月亮代表我的心.txt"));
    // Each link is the server address followed by the entry's id.
    EXPECT_EQ(library.GetLyricLink(2), server.address() + QStringLiteral("/api/get/12"));
    // Server texts never make a folder of the shown name.
    EXPECT_FALSE(library.GetLyricFileName(3).contains(QLatin1Char('/')));
    EXPECT_FALSE(library.GetLyricFileName(3).contains(QLatin1Char('\\')));
    EXPECT_FALSE(library.GetLyricFileName(3).startsWith(QLatin1Char('.')));
    // Index 4 equals the count and lies past the last entry, as 0 and negatives do.
    for (int outside : {0, 4, -1})
        EXPECT_TRUE(library.GetLyricTitle(outside).isEmpty()) << outside;
}

TEST_F(LyricsLibraryTest, FailedSearchesGiveNothingAndSayWhy)
{
    // One case per way a search can fail. The delay case must come last, because the error checked
    // after the loop is the time-limit one. Its scaled 1500 ms delay exceeds the 300 ms limit set
    // next, so the wait must end well before the reply arrives.
    struct Case { const char *what; int status; QByteArray body; int delayMs; } cases[] = {
        {"garbage", 200, "<html>not json", 0},
        {"an object", 200, R"({"id": 1})", 0},
        {"cut short", 200, R"([{"id": 1, "trackName": "x")", 0},
        {"server error", 500, R"({"message": "boom"})", 0},
        {"not found", 404, "[]", 0},
        {"too slow", 200, "[]", scaledMs(1500)},
    };
    library.setTimeLimit(300);
    for (const Case &k : cases) {
        server.status = k.status;
        server.body = k.body;
        server.delayMs = k.delayMs;
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(library.GetLyricsCount(QStringLiteral("t"), QStringLiteral("a")), 0) << k.what;
        EXPECT_FALSE(library.lastError().isEmpty()) << k.what;
        EXPECT_LT(clock.elapsed(), scaledMs(1200)) << k.what;
        // A failed search lists nothing, so no name exists at index 1.
        EXPECT_TRUE(library.GetLyricFileName(1).isEmpty()) << k.what;
    }
    EXPECT_TRUE(library.lastError().contains(QStringLiteral("限定时间")));
    // The library answers again once the server does.
    server.status = 200;
    server.body = ThreeLyrics;
    server.delayMs = 0;
    // The same library lists four again, so a failure leaves no state that blocks later searches.
    EXPECT_EQ(library.GetLyricsCount(QStringLiteral("t"), QStringLiteral("a")), 4);
}

// A server that takes the connection and never answers: abandoning the wait ends it at once,
// drops the connection and leaves the library ready for the next search; stopping the library
// during the wait does the same.
TEST_F(LyricsLibraryTest, AbandoningAWaitEndsItAtOnceAndDropsTheRequest)
{
    // The server never replies and the limit is a minute, so only the timer below can end the
    // search within the bound.
    server.silent = true;
    library.setTimeLimit(60000);
    for (const bool stop : {false, true}) {
        const int dropped = server.droppedByClient;
        // GetLyricsCount must process events while it waits, because this timer fires on the same
        // thread during that call. The first pass abandons the search; the second stops the
        // library.
        QTimer::singleShot(300, [&] { stop ? library.DllEnterPoint(0) : library.abandon(); });
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(library.GetLyricsCount(QStringLiteral("t"), QStringLiteral("a")), 0) << stop;
        EXPECT_LT(clock.elapsed(), scaledMs(5000)) << stop;
        EXPECT_EQ(library.lastError(), QStringLiteral("搜索已取消")) << stop;
        clock.restart();
        // The server sees the drop only once its own events run, so this waits up to the bound for
        // the disconnect.
        while (server.droppedByClient == dropped && clock.elapsed() < scaledMs(5000))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        EXPECT_EQ(server.droppedByClient, dropped + 1) << stop;
        // Restarts the library, which the stop pass needs before the next search.
        library.DllEnterPoint(1);
    }
    EXPECT_EQ(server.requests.size(), 2); // each search reached the server
    server.silent = false;
    server.body = ThreeLyrics;
    EXPECT_EQ(library.GetLyricsCount(QStringLiteral("t"), QStringLiteral("a")), 4);
    library.abandon(); // no wait: nothing happens
    EXPECT_EQ(library.GetLyricTitle(1), QStringLiteral("月亮代表我的心"));
}

TEST_F(LyricsLibraryTest, AnEmptyListIsASearchThatWorked)
{
    server.body = "[]";
    // A search with zero results is a success: it gives 1 with no error, unlike a failure's 0.
    EXPECT_EQ(library.GetLyricsCount(QStringLiteral("t"), QStringLiteral("a")), 1);
    EXPECT_TRUE(library.lastError().isEmpty());
}

TEST_F(LyricsLibraryTest, OnlyHttpAndHttpsServersAreAsked)
{
    // Each address lacks an http or https scheme or a host, or carries user credentials. None may
    // reach the server, as the check after the loop confirms.
    for (const char *address : {"ftp://127.0.0.1/", "file:///etc/passwd", "javascript:alert(1)", "127.0.0.1:80",
                                "http://", "http://user:pw@127.0.0.1/"}) {
        setServer(QLatin1String(address));
        EXPECT_EQ(library.GetLyricsCount(QStringLiteral("t"), QStringLiteral("a")), 0) << address;
        EXPECT_FALSE(library.lastError().isEmpty()) << address;
    }
    EXPECT_TRUE(server.requests.isEmpty());
    setServer(QString());
    // An empty setting falls back to the built-in address.
    EXPECT_EQ(LyricsProtocol::serverAddress(), QStringLiteral("https://lrclib.net"));
}

TEST_F(LyricsLibraryTest, SavedLyricsAreGbkWhenTheyFitElseUtf8WithAMark)
{
    server.body = ThreeLyrics;
    ASSERT_EQ(library.GetLyricsCount(QStringLiteral("t"), QString()), 4);
    const QString target = dir.filePath(QStringLiteral("月亮.LRC"));
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(10000, 'o')); // replaced whole, not overwritten in part
    old.close();

    // Entry 1's synced lyrics fit GBK, so they are written in GBK with no byte-order mark, and
    // they replace all of the old bytes.
    ASSERT_EQ(library.SaveLyricSelf(1, target), 1);
    QStringEncoder gbk("GBK");
    const QByteArray expected = gbk.encode(QStringLiteral("[00:01.00]你问我爱你有多深"));
    EXPECT_EQ(read(target), expected);
    EXPECT_EQ(read(target).left(4), QByteArray("[00:"));
    EXPECT_EQ(read(target).mid(10, 2), QByteArray("\xC4\xE3")); // 你

    ASSERT_EQ(library.SaveLyricSelf(2, target), 1); // only plain text there
    EXPECT_EQ(read(target), QByteArray(gbk.encode(QStringLiteral("我爱你有几分"))));

    ASSERT_EQ(library.SaveLyricSelf(3, target), 1); // a character that GBK lacks
    EXPECT_EQ(read(target), QByteArray("\xEF\xBB\xBF") + QStringLiteral("[00:00.00]🎵 song").toUtf8());
}

TEST_F(LyricsLibraryTest, ASaveThatCannotBeDoneGivesZeroAndLeavesNoFile)
{
    server.body = ThreeLyrics;
    ASSERT_EQ(library.GetLyricsCount(QStringLiteral("t"), QString()), 4);
    // Indices 0 and 4 are outside the three entries, and neither may create the file.
    EXPECT_EQ(library.SaveLyricSelf(0, dir.filePath(QStringLiteral("a.LRC"))), 0);
    EXPECT_EQ(library.SaveLyricSelf(4, dir.filePath(QStringLiteral("a.LRC"))), 0);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("a.LRC"))));
    // Saving into a missing folder fails, and so does a target that is the folder itself.
    EXPECT_EQ(library.SaveLyricSelf(1, dir.filePath(QStringLiteral("gone/a.LRC"))), 0);
    EXPECT_EQ(library.SaveLyricSelf(1, dir.path()), 0);
    // Only the settings file remains, so no failed save left a partial or temporary file behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"QuavermoorSet.ini"});
}

TEST(LyricsEncoding, GbkOnlyWhenEveryCharacterFits)
{
    // The empty text counts as GBK. The kana fit GBK, while the Hangul, the note and the music
    // sign do not.
    const struct { const char *text; bool gbk; } cases[] = {
        {"[00:01.00]abc\n", true}, {"你问我爱你有多深", true}, {"", true},
        {"🎵", false}, {"한국어", false}, {"邓丽君 ♫", false}, {"日本語のかな", true},
    };
    for (const auto &k : cases) {
        const QString text = QString::fromUtf8(k.text);
        const QByteArray bytes = LyricsProtocol::encodeLyricFile(text);
        EXPECT_EQ(!bytes.startsWith("\xEF\xBB\xBF"), k.gbk) << k.text;
        if (!k.gbk) {
            // A UTF-8 result is the three-byte mark followed by the exact UTF-8 bytes.
            EXPECT_EQ(bytes.mid(3), text.toUtf8()) << k.text;
        }
    }
}

TEST(LyricsNames, ALongNameIsCutBetweenCharacters)
{
    const QString a119(119, QLatin1Char('a'));
    const QString note = QStringLiteral("🎵"); // two UTF-16 units
    // Names are cut at 120 UTF-16 units. 119 letters plus the two-unit note make 121, so the note
    // is dropped whole; 118 letters plus the note make exactly 120, so it stays. Blanks around the
    // name are trimmed, and with no artist no prefix is added.
    const struct { QString track; QString shown; } cases[] = {
        {a119 + note + QStringLiteral("b"), a119},                          // the pair would be split
        {a119.chopped(1) + note + QStringLiteral("b"), a119.chopped(1) + note}, // the pair ends at the limit
        {QString(130, QChar(u'歌')), QString(120, QChar(u'歌'))},
        {QStringLiteral("  短 "), QStringLiteral("短")},
    };
    for (const auto &k : cases) {
        LyricEntry entry;
        entry.trackName = k.track;
        entry.syncedLyrics = QStringLiteral("[00:01.00]x");
        const QString name = LyricsProtocol::displayFileName(entry);
        EXPECT_TRUE(QStringView(name).isValidUtf16()) << k.track.toStdString();
        EXPECT_EQ(name, k.shown + QStringLiteral(".lrc")) << k.track.toStdString();
    }
}

TEST(LyricsNames, AHalfSurrogatePairFromTheServerIsReplaced)
{
    const std::optional<QVector<LyricEntry>> entries = LyricsProtocol::parseSearchAnswer(
        R"([{"id":1,"trackName":"a\ud83cb\udfb5c\ud83c\udfb5","artistName":"","plainLyrics":"x"}])", 10);
    ASSERT_TRUE(entries && entries->size() == 1);
    EXPECT_EQ(LyricsProtocol::displayFileName(entries->at(0)).toStdString(), "a_b_c🎵.txt");
}

TEST(LyricFile, TheLyricLiesInTheSongsOwnFolderUnderTheSongsName)
{
    // Only the song's last suffix is replaced, a dot in a folder name is not treated as a suffix,
    // and a path that names no file gives an empty result.
    const struct { const char *song, *lyric; } cases[] = {
        {"/media/p/Music/月亮.mp3", "/media/p/Music/月亮.LRC"},
        {"/media/p/My.Songs/no extension", "/media/p/My.Songs/no extension.LRC"},
        {"/media/p/a.b.c.flac", "/media/p/a.b.c.LRC"},
        {"/media/p/Music/", ""},
        {"", ""},
    };
    for (const auto &k : cases)
        EXPECT_EQ(LyricFile::besideSong(QString::fromUtf8(k.song), QStringLiteral(".LRC")), QString::fromUtf8(k.lyric))
            << k.song;
}
