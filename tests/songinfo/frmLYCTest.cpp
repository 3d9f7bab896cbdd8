/*
 * Drives the lyrics finder frmLYC against LyricsTestServer, a local server whose status, body,
 * delay and silence each test sets, and checks what the window lists, says and writes. SetUp
 * points the settings file and the lyrics server setting into the test, creates a song under Music
 * and puts it in row 1 of a player model. open() binds a finder to that row, fills its title and
 * artist boxes and shows it. A search fills lsvLrc and lblCount; a download writes the chosen
 * lyric beside the song, changes the row's icon and hides the window, while a failure keeps
 * window, list and button.
 */
#include "Form2TextFit.h"
#include "common/OnAMount.h"
#include "LyricsTestServer.h"
#include "app/Form1.h"
#include "core/ListColumns.h"
#include "core/OperationGuard.h"
#include "core/Settings.h"
#include "core/SongListModel.h"
#include "controls/FlatTextBox.h"
#include "controls/XPContainer.h"
#include "songinfo/LyricsLibrary.h"
#include "songinfo/SongInfoCommands.h"
#include "songinfo/frmLYC.h"
#include "common/DialogGuard.h"
#include "common/FillDisk.h"
#include "common/PrivateDisk.h"
#include "common/TimeBounds.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <QTreeView>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <sys/mount.h>

using namespace ListColumns;

namespace {
// The first entry has synced lyrics and the second only plain ones with no album; searches list
// them as .lrc and .txt, and downloading the second writes its plain text, which is how the tests
// tell the two apart.
const QByteArray TwoLyrics = R"([
 {"id": 11, "trackName": "月亮代表我的心", "artistName": "邓丽君", "albumName": "经典", "duration": 210,
  "syncedLyrics": "[00:01.00]你问我爱你有多深", "plainLyrics": "你问我爱你有多深"},
 {"id": 12, "trackName": "月亮代表我的心", "artistName": "张国荣", "albumName": null, "duration": 200,
  "syncedLyrics": null, "plainLyrics": "我爱你有几分"}
])";

class frmLYCTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    LyricsTestServer server;
    LyricsLibrary library;
    SongListModel player{playerColumns()};
    QString song;

    void SetUp() override
    {
        // Settings are read from a file in the temporary folder, so the server address written
        // next reaches the library without touching other settings; TearDown clears the path
        // again.
        Settings::setFilePath(dir.filePath(QStringLiteral("QuavermoorSet.ini")));
        Settings::write(QStringLiteral("Other"), QStringLiteral("LyricsServer"), server.address());
        QDir().mkpath(dir.filePath(QStringLiteral("Music")));
        song = dir.filePath(QStringLiteral("Music/月亮代表我的心.mp3"));
        QFile f(song);
        f.open(QIODevice::WriteOnly);
        f.write("song");
        f.close();
        // Row 0 is left blank and row 1 holds the song, so a finder bound to row 1 that marked the
        // wrong row would show in row 0's icon, which the download test checks.
        QVector<QString> cells(PlayerCount);
        cells[LDirAndFile] = QStringLiteral("月亮代表我的心.mp3");
        cells[LMusicName] = QStringLiteral("月亮代表我的心");
        cells[LArtist] = QStringLiteral("邓丽君");
        cells[LDirTemp] = song;
        player.appendRows({QVector<QString>(PlayerCount), cells}, 1);
        server.body = TwoLyrics;
    }
    void TearDown() override { Settings::setFilePath(QString()); }

    // The player root is recorded at the temporary folder; tests that turn Music into a disk of
    // its own rebind the row with a root recorded there.
    std::unique_ptr<frmLYC> open(const QString &title, const QString &artist)
    {
        auto form = std::make_unique<frmLYC>(library);
        form->setPlayerRow(&player, 1, PlayerRoot::record(dir.path()));
        form->TxtMusicname()->setText(title);
        form->TxtArtistName()->setText(artist);
        form->show();
        return form;
    }
    // Buttons are found by object name; btnDownload(0) downloads and btnDownload(1) closes the
    // window.
    QPushButton *button(frmLYC &f, const char *name) { return f.findChild<QPushButton *>(QLatin1String(name)); }
    QStringList column(frmLYC &f, int c)
    {
        QStringList out;
        for (int i = 0; i < f.lsvLrc()->topLevelItemCount(); ++i)
            out << f.lsvLrc()->topLevelItem(i)->text(c);
        return out;
    }
    // The upper-case .LRC name a download writes when the song has no lyric file yet; the case
    // test starts with a lower-case one.
    QString lyricPath() const { return dir.filePath(QStringLiteral("Music/月亮代表我的心.LRC")); }
};
} // namespace

TEST_F(frmLYCTest, ASearchListsTheEntriesFromOneWithTheirIconsAndCount)
{
    // Blanks around both texts are sent trimmed, as the server's last query values show.
    auto f = open(QStringLiteral("  月亮代表我的心 "), QStringLiteral(" 邓丽君"));
    EXPECT_EQ(f->lblCount()->text(), QStringLiteral("歌词匹配信息"));
    button(*f, "btnSearch")->click();
    EXPECT_EQ(server.lastValue(QStringLiteral("track_name")), QStringLiteral("月亮代表我的心"));
    EXPECT_EQ(server.lastValue(QStringLiteral("artist_name")), QStringLiteral("邓丽君"));
    // Column 0 numbers entries from 1, column 3 names the file as artist - title with .lrc for
    // synced and .txt for plain-only lyrics, and hidden column 4 holds its address on the server;
    // UserRole is 1 for the synced entry and 2 for the plain one.
    EXPECT_EQ(column(*f, 0), (QStringList{"1", "2"}));
    EXPECT_EQ(column(*f, 1), (QStringList{"邓丽君", "张国荣"}));
    EXPECT_EQ(column(*f, 2), (QStringList{"月亮代表我的心", "月亮代表我的心"}));
    EXPECT_EQ(column(*f, 3), (QStringList{"邓丽君 - 月亮代表我的心.lrc", "张国荣 - 月亮代表我的心.txt"}));
    EXPECT_EQ(column(*f, 4), (QStringList{server.address() + "/api/get/邓丽君 - 月亮代表我的心.lrc",
                                          server.address() + "/api/get/张国荣 - 月亮代表我的心.txt"}));
    EXPECT_TRUE(f->lsvLrc()->isColumnHidden(4));
    EXPECT_EQ(f->lsvLrc()->topLevelItem(0)->data(0, Qt::UserRole).toInt(), 1);
    EXPECT_EQ(f->lsvLrc()->topLevelItem(1)->data(0, Qt::UserRole).toInt(), 2);
    EXPECT_EQ(f->lblCount()->text(), QStringLiteral("共找到 2 个匹配歌词。"));
    EXPECT_TRUE(button(*f, "btnSearch")->isEnabled());

    // A new search replaces the list.
    server.body = "[]";
    // An empty answer is a successful search: it clears the list and reports a count of 0.
    button(*f, "btnSearch")->click();
    EXPECT_EQ(f->lsvLrc()->topLevelItemCount(), 0);
    EXPECT_EQ(f->lblCount()->text(), QStringLiteral("共找到 0 个匹配歌词。"));
}

TEST_F(frmLYCTest, AFailedSearchSaysSoInsteadOfFindingNothing)
{
    // Three kinds of failure: an HTTP error, a body that is not JSON, and an answer held back 1500
    // ms against the 300 ms limit set below; each must show the failure message rather than a
    // count of 0.
    struct Case { int status; QByteArray body; int delayMs; } cases[] = {
        {500, "oops", 0}, {200, "{garbage", 0}, {200, "[]", 1500}};
    library.setTimeLimit(300);
    auto f = open(QStringLiteral("月亮"), QString());
    for (const Case &k : cases) {
        server.status = k.status;
        server.body = k.body;
        server.delayMs = k.delayMs;
        button(*f, "btnSearch")->click();
        EXPECT_TRUE(f->lblCount()->text().startsWith(QStringLiteral("抱歉！搜索歌词失败："))) << k.status;
        EXPECT_EQ(f->lsvLrc()->topLevelItemCount(), 0);
        EXPECT_TRUE(button(*f, "btnSearch")->isEnabled());
    }
}

TEST_F(frmLYCTest, DownloadingSavesBesideThePlayerSongAndGivesItsRowTheLyricIcon)
{
    SKIP_UNLESS_ON_A_MOUNT(dir.path());
    auto f = open(QStringLiteral("月亮代表我的心"), QStringLiteral("邓丽君"));
    button(*f, "btnSearch")->click();
    f->lsvLrc()->setCurrentItem(f->lsvLrc()->topLevelItem(1));
    button(*f, "btnDownload(0)")->click();
    QFile lyric(lyricPath());
    ASSERT_TRUE(lyric.open(QIODevice::ReadOnly));
    QStringEncoder gbk("GBK");
    // The lyric is written GBK-encoded; the song's row turns to icon 2 while blank row 0 keeps 1,
    // and the window hides after a success.
    EXPECT_EQ(lyric.readAll(), QByteArray(gbk.encode(QStringLiteral("我爱你有几分"))));
    EXPECT_EQ(player.icon(1), 2);
    EXPECT_EQ(player.icon(0), 1);
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("Music"))).entryList(QDir::Files).size(), 2);
}

// On a player that tells letter case apart, the song's lyric file of another case is the one
// replaced: the song keeps one lyric file.
TEST_F(frmLYCTest, ADownloadReplacesTheSongsLyricFileOfAnyCase)
{
    const QString older = dir.filePath(QStringLiteral("Music/月亮代表我的心.lrc"));
    QFile old(older);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("[00:00.00]old");
    old.close();
    auto f = open(QStringLiteral("月亮代表我的心"), QStringLiteral("邓丽君"));
    button(*f, "btnSearch")->click();
    f->lsvLrc()->setCurrentItem(f->lsvLrc()->topLevelItem(1));
    button(*f, "btnDownload(0)")->click();
    EXPECT_FALSE(f->isVisible());
    // The old lower-case file takes the new lyric, so the folder holds one lyric under the old
    // name rather than a second .LRC beside it.
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("Music"))).entryList(QDir::Files),
              (QStringList{QStringLiteral("月亮代表我的心.lrc"), QStringLiteral("月亮代表我的心.mp3")}));
    QFile lyric(older);
    ASSERT_TRUE(lyric.open(QIODevice::ReadOnly));
    QStringEncoder gbk("GBK");
    EXPECT_EQ(lyric.readAll(), QByteArray(gbk.encode(QStringLiteral("我爱你有几分"))));
    EXPECT_EQ(player.icon(1), 2);
}

TEST_F(frmLYCTest, AnEmptyTitleBoxDownloadsNothingButBlanksAreSearchedAsEmpty)
{
    SKIP_UNLESS_ON_A_MOUNT(dir.path());
    auto f = open(QStringLiteral("   "), QStringLiteral("邓丽君"));
    button(*f, "btnSearch")->click();
    // A title of blanks only is sent as an empty track name.
    EXPECT_EQ(server.lastValue(QStringLiteral("track_name")), QString());
    ASSERT_EQ(f->lsvLrc()->topLevelItemCount(), 2);
    f->TxtMusicname()->setText(QString());
    // With the box truly empty nothing is written, and the window stays with its download button
    // ready.
    button(*f, "btnDownload(0)")->click();
    EXPECT_FALSE(QFile::exists(lyricPath()));
    EXPECT_TRUE(f->isVisible());
    EXPECT_TRUE(button(*f, "btnDownload(0)")->isEnabled());
    // Blanks are not empty there.
    f->TxtMusicname()->setText(QStringLiteral(" "));
    button(*f, "btnDownload(0)")->click();
    EXPECT_TRUE(QFile::exists(lyricPath()));
}

TEST_F(frmLYCTest, AFailedDownloadKeepsTheWindowAndTheList)
{
    SKIP_UNLESS_ON_A_MOUNT(dir.path());
    auto f = open(QStringLiteral("月亮代表我的心"), QString());
    button(*f, "btnSearch")->click();
    // The folder vanishes after the search, so the write fails with the list already filled.
    ASSERT_TRUE(QDir(dir.filePath(QStringLiteral("Music"))).removeRecursively()); // the player was pulled
    button(*f, "btnDownload(0)")->click();
    EXPECT_EQ(f->lblCount()->text(), QStringLiteral("抱歉！匹配歌词失败。"));
    EXPECT_TRUE(button(*f, "btnDownload(0)")->isEnabled());
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->lsvLrc()->topLevelItemCount(), 2);
    EXPECT_EQ(player.icon(1), 1);
}

TEST_F(frmLYCTest, ASaveOnAFullDiskKeepsTheOldLyricAndSaysSo)
{
    auto f = open(QStringLiteral("月亮代表我的心"), QStringLiteral("邓丽君"));
    button(*f, "btnSearch")->click();
    ASSERT_EQ(f->lsvLrc()->topLevelItemCount(), 2);
    f->lsvLrc()->setCurrentItem(f->lsvLrc()->topLevelItem(0));
    const QString music = dir.filePath(QStringLiteral("Music"));
    // The player's folder becomes a small disk of its own, filled up.
    const int status = runOnPrivateDisk(music, "64k", [&] {
        f->setPlayerRow(&player, 1, PlayerRoot::record(music)); // the small disk is the player
        const QByteArray before = "[00:00.00]old lyric";
        QFile old(lyricPath());
        if (!old.open(QIODevice::WriteOnly) || old.write(before) != before.size())
            return 2;
        old.close();
        // Filled only after the old lyric exists, so the save finds no room while the old file is
        // intact and can be compared.
        if (!fillDisk(music))
            return 3;
        button(*f, "btnDownload(0)")->click();
        if (f->lblCount()->text() != QStringLiteral("抱歉！匹配歌词失败。"))
            return 4;
        if (!f->isVisible() || player.icon(1) != 1 || !button(*f, "btnDownload(0)")->isEnabled())
            return 5;
        if (!old.open(QIODevice::ReadOnly) || old.readAll() != before)
            return 6;
        if (QDir(music).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size() != 2)
            return 7; // the lyric and the filler: no temporary file left
        return 0;
    });
    EXPECT_PRIVATE_DISK_PASSED(status);
}

// The player's folder unmounted, or another disk mounted in its place, while the finder is open:
// the lyric lands neither in the bare folder nor on the other disk.
TEST_F(frmLYCTest, NoLyricIsWrittenOnceThePlayerIsGone)
{
    const QString music = dir.filePath(QStringLiteral("Music"));
    for (const bool another : {false, true}) {
        SCOPED_TRACE(another);
        auto f = open(QStringLiteral("月亮代表我的心"), QStringLiteral("邓丽君"));
        button(*f, "btnSearch")->click();
        ASSERT_EQ(f->lsvLrc()->topLevelItemCount(), 2);
        const int status = runOnPrivateDisk(music, "1m", [&] {
            f->setPlayerRow(&player, 1, PlayerRoot::record(music));
            const QByteArray mountPoint = QFile::encodeName(music);
            // Detaching lazily leaves the bare Music folder beneath; in the second round another
            // disk is then mounted there, and either way the download must write nothing and show
            // PlayerRoot::GoneText.
            if (::umount2(mountPoint.constData(), MNT_DETACH) != 0
                || (another && mountAnotherDisk(mountPoint) != 0))
                return 2;
            button(*f, "btnDownload(0)")->click();
            if (QFile::exists(lyricPath()))
                return 3;
            if (f->lblCount()->text() != PlayerRoot::GoneText || !f->isVisible())
                return 4;
            return player.icon(1) == 1 && button(*f, "btnDownload(0)")->isEnabled() ? 0 : 5;
        });
        EXPECT_PRIVATE_DISK_PASSED(status);
    }
}

TEST_F(frmLYCTest, TheCloseButtonUnloadsAndTheWindowIsDrawnOnItsPanel)
{
    auto f = open(QStringLiteral("月亮代表我的心"), QStringLiteral("邓丽君"));
    EXPECT_EQ(f->size(), QSize(609, 399));
    EXPECT_EQ(f->ctnLRC()->geometry(), QRect(0, 0, 609, 399));
    EXPECT_EQ(f->ctnLRC()->Caption(), QStringLiteral("为歌曲匹配歌词(V2008.9.18)"));
    EXPECT_EQ(f->ctnLRC()->BorderColor(), 0x80000001u);
    EXPECT_EQ(f->TxtMusicname()->geometry(), QRect(60, 110, 189, 17));
    EXPECT_EQ(f->TxtMusicname()->txtSearchText()->width(), 182);
    // Frameless, so the container panel draws the caption and border itself.
    EXPECT_TRUE(f->windowFlags() & Qt::FramelessWindowHint);
    button(*f, "btnDownload(1)")->click();
    EXPECT_FALSE(f->isVisible());
}

// A server that takes the connection and never answers. "关 闭" and the window's close box end
// the wait at once, drop the request and unload the window; quitting ends the wait too. Other
// input still waits.
TEST_F(frmLYCTest, TheCloseButtonAndTheCloseBoxEndAWaitAtOnce)
{
    server.silent = true;
    library.setTimeLimit(60000); // so only the close can end the wait soon
    enum Way { Button, CloseBox, Quitting };
    for (const Way way : {Button, CloseBox, Quitting}) {
        auto f = open(QStringLiteral("月亮代表我的心"), QStringLiteral("邓丽君"));
        const int dropped = server.droppedByClient;
        bool searchEnabled = true;
        // Fires 300 ms into the search, inside the event loop the blocking click runs: the typed
        // 'x' must not reach the box and the search button must be disabled before the chosen way
        // ends the wait. searchEnabled starts true, so a timer that never fired fails the check.
        QTimer::singleShot(300, f.get(), [&] {
            QTest::keyClicks(f->TxtMusicname()->txtSearchText(), QStringLiteral("x"));
            searchEnabled = button(*f, "btnSearch")->isEnabled();
            if (way == Button)
                QTest::mouseClick(button(*f, "btnDownload(1)"), Qt::LeftButton);
            else if (way == CloseBox)
                f->windowHandle()->close(); // the close request as the window system brings it
            else
                OperationGuard::instance().requestStop();
        });
        // Should the wait not end, every event loop is left so the test fails instead of hanging.
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        watchdog.start(scaledMs(20000));
        QElapsedTimer clock;
        clock.start();
        // The click returns only when the search ends, so the elapsed time measures how quickly
        // the close ended the wait.
        button(*f, "btnSearch")->click();
        EXPECT_LT(clock.elapsed(), scaledMs(5000)) << way;
        watchdog.stop();
        EXPECT_FALSE(searchEnabled) << way;
        EXPECT_EQ(f->TxtMusicname()->Text(), QStringLiteral("月亮代表我的心")) << way; // no typing in the wait
        // Quitting ends the wait but leaves the window shown; the button and the close box unload
        // it.
        EXPECT_EQ(f->isVisible(), way == Quitting) << way;
        EXPECT_EQ(f->lsvLrc()->topLevelItemCount(), 0) << way;
        EXPECT_FALSE(OperationGuard::instance().isHeld()) << way;
        clock.restart();
        // Events are pumped in 50 ms steps for up to 5 seconds until the server counts the
        // connection the client dropped.
        while (server.droppedByClient == dropped && clock.elapsed() < scaledMs(5000))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        EXPECT_EQ(server.droppedByClient, dropped + 1) << way;
        // Input reaches the window again.
        QTest::keyClicks(f->TxtMusicname()->txtSearchText(), QStringLiteral("y"));
        EXPECT_EQ(f->TxtMusicname()->Text(), QStringLiteral("月亮代表我的心y")) << way;
    }
    // One request per way: each search reached the server before it was dropped.
    EXPECT_EQ(server.requests.size(), 3);
}

TEST_F(frmLYCTest, ThePlayerMenuOpensTheFinderWithTheRowsTitleAndArtist)
{
    const ExpectModalWindows expected;
    Form1 window;
    SongInfoCommands::attach(window, [] { return PlayerRoot(); });
    QVector<QString> cells(PlayerCount);
    cells[LMusicName] = QStringLiteral("童年");
    cells[LArtist] = QStringLiteral("罗大佑");
    cells[LDirTemp] = song;
    window.playerModel()->appendRows({cells});
    QStringList seen;
    // Queues a zero-delay check that runs inside the finder's modal loop, records the title and
    // artist it opened with and closes it; with no modal finder it does nothing.
    const auto look = [&] {
        QTimer::singleShot(0, [&] {
            if (auto *f = qobject_cast<frmLYC *>(QApplication::activeModalWidget())) {
                seen << f->TxtMusicname()->Text() + QLatin1Char('|') + f->TxtArtistName()->Text();
                f->close();
            }
        });
    };
    look();
    window.action(QStringLiteral("LRCget"))->trigger();
    // Runs the first check now, while no finder is open, so it cannot fire inside the second
    // trigger's loop and record that finder twice.
    QApplication::processEvents();
    EXPECT_TRUE(seen.isEmpty()); // no current row
    window.ListView3()->selectionModel()->setCurrentIndex(window.playerModel()->index(0, 0),
                                                          QItemSelectionModel::ClearAndSelect);
    look();
    window.action(QStringLiteral("LRCget"))->trigger();
    EXPECT_EQ(seen, QStringList{"童年|罗大佑"});
}

TEST_F(frmLYCTest, EveryCaptionIsShownWhole)
{
    auto f = open(QStringLiteral("月亮代表我的心"), QStringLiteral("邓丽君"));
    button(*f, "btnSearch")->click();
    expectTextsFit(*f, QStringLiteral("frmLYC.png"));
    // The boxes' texts are not cut at the bottom by the frame.
    FlatTextBox *box = f->TxtMusicname();
    // Two pixels are left at the bottom for the frame, so the inner text box must end above them.
    EXPECT_LE(box->txtSearchText()->geometry().bottom(), box->height() - 2);
}

TEST_F(frmLYCTest, AHugeAnswerIsListedAtOnce)
{
    QByteArray body = "[";
    // 40000 entries, far more than LyricsLibrary::MaxEntries, each with synced lyrics; ids and
    // titles count from 0.
    for (int i = 0; i < 40000; ++i)
        body += (i ? "," : "") + QByteArray(R"({"id": )") + QByteArray::number(i) + R"(, "trackName": "歌)"
                + QByteArray::number(i) + R"(", "artistName": "歌手", "albumName": null, "duration": 200,)"
                + R"( "syncedLyrics": "[00:01.00]啦", "plainLyrics": null})";
    server.body = body + "]";
    auto f = open(QStringLiteral("歌"), QStringLiteral("歌手"));
    // The yardstick: fetching and reading the same answer without listing it.
    QElapsedTimer clock;
    clock.start();
    // The count for this answer is MaxEntries + 1, one more than the list may show, so the cap on
    // listed entries is exercised.
    ASSERT_EQ(library.GetLyricsCount(QStringLiteral("歌"), QStringLiteral("歌手")), LyricsLibrary::MaxEntries + 1);
    const qint64 fetchMs = clock.restart();
    button(*f, "btnSearch")->click();
    // The whole search less the fetch measured just above leaves the time spent listing; fetchMs
    // is printed on failure for comparison.
    const qint64 listMs = clock.elapsed() - fetchMs; // the search less its fetch
    const int shown = LyricsLibrary::MaxEntries;
    ASSERT_EQ(f->lsvLrc()->topLevelItemCount(), shown);
    EXPECT_EQ(f->lblCount()->text(), QStringLiteral("共找到 %1 个匹配歌词。").arg(shown));
    EXPECT_EQ(f->lsvLrc()->currentItem(), f->lsvLrc()->topLevelItem(0));
    QTreeWidgetItem *last = f->lsvLrc()->topLevelItem(shown - 1);
    EXPECT_EQ(last->text(0), QString::number(shown));
    // The last shown row is numbered MaxEntries but holds title MaxEntries - 1, since row numbers
    // start at 1 and titles at 0; its UserRole of 1 marks synced lyrics.
    EXPECT_EQ(last->text(3), QStringLiteral("歌手 - 歌%1.lrc").arg(shown - 1));
    EXPECT_EQ(last->data(0, Qt::UserRole).toInt(), 1);
    // Listing row by row took 9 s and more beyond the fetch; in one batch well under a second.
    EXPECT_LT(listMs, scaledMs(3000)) << fetchMs;
}
