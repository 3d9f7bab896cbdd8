#include "OrderTestSupport.h"
#include "common/LoopDisk.h"
#include "common/PrivateDisk.h"
#include "common/TestPaths.h"
#include "common/TimeBounds.h"
#include "library/FileCopy.h"
#include "library/FolderNames.h"
#include "library/order/CaseClash.h"
#include "library/Form6.h"
#include "library/order/TransferRun.h"
#include "device/ChosenPlayer.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>
#include <vector>
#include <sys/mount.h>

using namespace ListColumns;

namespace {

class TransferTest : public OrderTest
{
protected:
    std::unique_ptr<TransferRun> run;
    bool chosen = true;
    int diskRefreshes = 0;
    QStringList reloads, failures;
    QStringList marks; // column 5 as written, "name=mark"
    std::function<void()> onDiskRefresh, onDiskRead, onReload;

    void SetUp() override
    {
        OrderTest::SetUp();
        ChosenPlayer::instance().setFigures(ChosenPlayer::instance().totalBytes(), 1e9);
        ChosenPlayer::instance().setFigures(2e9, ChosenPlayer::instance().freeBytes());
        TransferHooks hooks;
        hooks.playerChosen = [this] { return chosen; };
        hooks.readDiskInfo = [this](const QString &root) {
            EXPECT_EQ(root, player);
            if (onDiskRead)
                onDiskRead();
            PlayerInfo::DiskFigures figures;
            figures.space.ok = true;
            return figures;
        };
        hooks.showDiskInfo = [this](const QString &root, const PlayerInfo::DiskFigures &figures) {
            EXPECT_EQ(root, player);
            EXPECT_TRUE(figures.space.ok);
            ++diskRefreshes;
            ChosenPlayer::instance().setFigures(ChosenPlayer::instance().totalBytes(), 4e8);
            if (onDiskRefresh)
                onDiskRefresh();
        };
        hooks.clearPlayerList = [this] { reloads << QStringLiteral("clear"); };
        hooks.reloadPlayerSongs = [this](const QString &root) {
            reloads << root;
            if (onReload)
                onReload();
        };
        hooks.reportFailures = [this](const QStringList &f) { failures = f; };
        run = std::make_unique<TransferRun>(orders, *list, *capacity, hooks);
        QObject::connect(&orders, &SongListModel::dataChanged, [this](const QModelIndex &from, const QModelIndex &to) {
            for (int r = from.row(); r <= to.row(); ++r)
                if (from.column() <= OYesOrNo && to.column() >= OYesOrNo && !orders.cell(r, OYesOrNo).isEmpty())
                    marks << orders.cell(r, ODirAndFile) + QLatin1Char('=') + orders.cell(r, OYesOrNo);
        });
    }
    void TearDown() override
    {
        Form6::unload();
        OrderTest::TearDown();
    }
    // A real song of the fixtures under songs/ by the given name.
    int addFixture(const QString &fixture, const QString &name)
    {
        const int row = addLocal(name, QFileInfo(fixturePath(fixture)).size());
        QFile::remove(tmp.filePath(QStringLiteral("songs/") + name));
        EXPECT_TRUE(QFile::copy(fixturePath(fixture), tmp.filePath(QStringLiteral("songs/") + name)));
        return row;
    }
    // Runs the transfer to its end, events running meanwhile.
    void transfer()
    {
        QSignalSpy ended(run.get(), &TransferRun::ended);
        run->gotheorder();
        if (run->isRunning()) {
            EXPECT_TRUE(ended.wait(scaledMs(120000)));
        }
        EXPECT_FALSE(run->isRunning());
    }
    // Runs body in a private child with a real file system of kind on a loop device as the
    // chosen player, its writes limited to bytesPerSecond (0: as fast as it goes); its status.
    int onLoopDisk(LoopDisk::Kind kind, qint64 bytesPerSecond, const std::function<int(LoopDisk &)> &body)
    {
        QDir().mkdir(tmp.filePath(QStringLiteral("disk")));
        return runOnPrivateDisk(tmp.filePath(QStringLiteral("disk")), "100m", [&] {
            LoopDisk disk(tmp.filePath(QStringLiteral("disk/disk.img")), player, kind);
            if (!disk.ok()) {
                std::fprintf(stderr, "%s\n", disk.why());
                return PrivateDiskUnavailable;
            }
            ChosenPlayer::instance().take(player);
            if (bytesPerSecond > 0 && !disk.throttle(bytesPerSecond))
                return PrivateDiskUnavailable;
            return body(disk);
        });
    }
    static QByteArray read(const QString &p)
    {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(TransferTest, EveryMarkIsWrittenWithItsFigure)
{
    addFixture(QStringLiteral("song.mp3"), QStringLiteral("good.mp3"));
    addFixture(QStringLiteral("song.ogg"), QStringLiteral("gone.ogg"));
    addFixture(QStringLiteral("song.flac"), QStringLiteral("there.flac"));
    list->addAll(local);
    makeFile(QStringLiteral("player/there.flac"), 5);
    capacity->MatchOrderToCapacity();
    ASSERT_EQ(statuses(), QStringList({QStringLiteral("已做好同步准备"), QStringLiteral("已做好同步准备"), QStringLiteral("歌曲已存在")}));
    ASSERT_TRUE(QFile::remove(tmp.filePath(QStringLiteral("songs/gone.ogg")))); // its copy fails
    QStringList written;
    QObject::connect(&orders, &SongListModel::dataChanged, [&](const QModelIndex &from, const QModelIndex &to) {
        for (int r = from.row(); r <= to.row(); ++r)
            if (from.column() <= OYesOrNo && to.column() >= OYesOrNo && orders.value(r, OYesOrNo).isValid())
                written << orders.cell(r, ODirAndFile) + QLatin1Char('=') + orders.cell(r, OYesOrNo) + QLatin1Char('/')
                               + QString::number(orders.number(r, OYesOrNo));
    });
    transfer();
    const auto mark = [](const char *name, const QString &text, TransferRun::Mark m) {
        return QLatin1String(name) + QLatin1Char('=') + text + QLatin1Char('/') + QString::number(int(m));
    };
    EXPECT_EQ(written, QStringList({mark("good.mp3", QStringLiteral("√"), TransferRun::Mark::Done),
                                    mark("gone.ogg", TransferRun::Failed, TransferRun::Mark::Failed),
                                    mark("there.flac", QStringLiteral("未执行"), TransferRun::Mark::NotRun)}));
    EXPECT_EQ(failures.size(), 1);
}

TEST_F(TransferTest, ReadySongsArriveOnThePlayerAndTheListIsEmptiedAfterwards)
{
    setFlag("MusicTrans", "MusicDirExist", true);
    addFixture(QStringLiteral("song.mp3"), QStringLiteral("一.mp3"));
    addFixture(QStringLiteral("song.flac"), QStringLiteral("two.flac"));
    addFixture(QStringLiteral("song.ogg"), QStringLiteral("three.ogg"));
    list->addAll(local);
    makeFile(QStringLiteral("player/Music/three.ogg"), 5); // already there: not copied again
    capacity->MatchOrderToCapacity();
    ASSERT_EQ(statuses(), QStringList({QStringLiteral("已做好同步准备"), QStringLiteral("已做好同步准备"), QStringLiteral("歌曲已存在")}));
    QString windowText;
    onReload = [&] { windowText = Form6::current()->lblFile()->text(); };

    transfer();

    EXPECT_TRUE(read(player + QStringLiteral("Music/一.mp3")) == read(fixturePath(QStringLiteral("song.mp3"))));
    EXPECT_TRUE(read(player + QStringLiteral("Music/two.flac")) == read(fixturePath(QStringLiteral("song.flac"))));
    EXPECT_EQ(QFileInfo(player + QStringLiteral("Music/three.ogg")).size(), 5);
    EXPECT_EQ(marks, QStringList({"一.mp3=√", "two.flac=√", "three.ogg=未执行"}));
    EXPECT_EQ(diskRefreshes, 2);
    EXPECT_EQ(orders.count(), 0);
    EXPECT_EQ(filesToUp.text(), QStringLiteral("共 0 个预备传输命令,0 个文件可传输."));
    EXPECT_DOUBLE_EQ(capacity->pendingBytes(), 0);
    EXPECT_EQ(reloads, QStringList({"clear", player}));
    EXPECT_EQ(windowText, QStringLiteral("刷新播放器上文件详细信息 ..."));
    EXPECT_EQ(Form6::current(), nullptr);
    EXPECT_FALSE(state().CancelSync);
    EXPECT_DOUBLE_EQ(ChosenPlayer::instance().usedBytes(), 2e9 - 4e8);
    EXPECT_EQ(bar.Value(), 80);
    EXPECT_EQ(signReady.text(), QStringLiteral("音乐文件与容量匹配(80.00%)"));
    EXPECT_TRUE(failures.isEmpty());
}

TEST_F(TransferTest, NothingReadyCopiesNothingButStillEmptiesAndReloads)
{
    ChosenPlayer::instance().setFigures(ChosenPlayer::instance().totalBytes(), 0);
    addFixture(QStringLiteral("song.mp3"), QStringLiteral("a.mp3"));
    addFixture(QStringLiteral("song.ogg"), QStringLiteral("b.ogg"));
    list->addAll(local);
    QString fileText = QStringLiteral("unset");
    onReload = [&] { fileText = Form6::current()->lblFile()->text(); };
    transfer();
    EXPECT_EQ(marks, QStringList({"a.mp3=未执行", "b.ogg=未执行"}));
    EXPECT_EQ(QDir(player).entryList(QDir::Files), QStringList());
    EXPECT_EQ(diskRefreshes, 0);
    EXPECT_EQ(orders.count(), 0);
    EXPECT_EQ(reloads.size(), 2);
    EXPECT_EQ(fileText, QStringLiteral("刷新播放器上文件详细信息 ..."));
}

TEST_F(TransferTest, WithoutPlayerOrCommandsNothingHappens)
{
    transfer();
    EXPECT_TRUE(reloads.isEmpty());
    addFixture(QStringLiteral("song.mp3"), QStringLiteral("a.mp3"));
    list->addAll(local);
    chosen = false;
    transfer();
    EXPECT_TRUE(reloads.isEmpty());
    EXPECT_EQ(orders.count(), 1);
    EXPECT_FALSE(QFileInfo::exists(player + QStringLiteral("a.mp3")));
}

TEST_F(TransferTest, CancelDuringTheSecondSongFinishesItAndDropsTheRest)
{
    for (int i = 1; i <= 5; ++i)
        addFixture(QStringLiteral("song.mp3"), QStringLiteral("s%1.mp3").arg(i));
    QFile::copy(fixturePath(QStringLiteral("song.mp3")), tmp.filePath(QStringLiteral("songs/s2.lrc")));
    setFlag("LyricsImport", "Lyrics", true);
    setFlag("LyricsImport", "MusicDir", true);
    list->addAll(local);
    // The press lands at the second song's first progress report.
    QTimer press;
    press.setInterval(0);
    QObject::connect(&press, &QTimer::timeout, [&] {
        Form6 *window = Form6::current();
        if (window && window->lblFile()->text().contains(QStringLiteral("s2.mp3"))) {
            press.stop();
            window->BTcancel()->click();
        }
    });
    press.start();
    QStringList texts;
    bool buttonEnabled = true;
    onReload = [&] {
        texts << Form6::current()->Label1()->text();
        buttonEnabled = Form6::current()->BTcancel()->isEnabled();
    };
    transfer();

    EXPECT_EQ(marks, QStringList({"s1.mp3=√", "s2.mp3=√"}));
    // The third song, made ready while the second was written, leaves no temporary file.
    EXPECT_EQ(QDir(player).entryList(QDir::Files | QDir::Hidden), QStringList({"s1.mp3", "s2.lrc", "s2.mp3"}));
    EXPECT_EQ(diskRefreshes, 2);
    EXPECT_EQ(orders.count(), 0);
    EXPECT_EQ(texts, QStringList({"正在为您取消同步任务,请稍侯..."}));
    EXPECT_FALSE(buttonEnabled);
    EXPECT_FALSE(state().CancelSync);
}

TEST_F(TransferTest, AFailedCopyIsMarkedAndReported)
{
    setFlag("MusicTrans", "MusicDirExist", true);
    addFixture(QStringLiteral("song.mp3"), QStringLiteral("a.mp3"));
    list->addAll(local);
    // Music is a file now: the rule keeps the destination and the copy cannot go there.
    QDir(player + QStringLiteral("Music")).removeRecursively();
    makeFile(QStringLiteral("player/Music"), 3);
    transfer();
    EXPECT_EQ(marks, QStringList({"a.mp3=失败"}));
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].startsWith(QStringLiteral("a.mp3: 无法写入目标文件"))) << failures[0].toStdString();
    EXPECT_EQ(QFileInfo(player + QStringLiteral("Music")).size(), 3);
    EXPECT_EQ(diskRefreshes, 1);
}

// The player's root was missing when it was taken, so nothing was recorded; a folder stands at
// that path later. No record is a player gone: nothing is written there.
TEST_F(TransferTest, WithoutARecordOfThePlayerNothingIsWritten)
{
    setFlag("LyricsImport", "Lyrics", true);
    setFlag("LyricsImport", "MusicDir", true);
    addFixture(QStringLiteral("song.mp3"), QStringLiteral("a.mp3"));
    addFixture(QStringLiteral("song.ogg"), QStringLiteral("b.ogg"));
    makeFile(QStringLiteral("songs/a.lrc"));
    list->addAll(local);
    ASSERT_EQ(statuses(), QStringList(2, QStringLiteral("已做好同步准备")));
    ASSERT_TRUE(QDir(player).removeRecursively());
    ChosenPlayer::instance().take(player);
    ASSERT_TRUE(ChosenPlayer::instance().identity().isEmpty());
    ASSERT_TRUE(QDir().mkpath(player));
    transfer();
    EXPECT_EQ(QDir(player).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    EXPECT_FALSE(marks.contains(QStringLiteral("a.mp3=√")));
    EXPECT_FALSE(marks.contains(QStringLiteral("b.ogg=√")));
    ASSERT_FALSE(failures.isEmpty());
    EXPECT_EQ(failures.first(), QStringLiteral("a.mp3: ") + PlayerRoot::GoneText);
    EXPECT_EQ(reloads, QStringList{QStringLiteral("clear")}); // the bare folder is not listed
}

TEST_F(TransferTest, ADiskWithoutSizeEndsFullAndKeepsTheProjectedUse)
{
    addFixture(QStringLiteral("song.mp3"), QStringLiteral("a.mp3"));
    list->addAll(local);
    ChosenPlayer::instance().setFigures(0, ChosenPlayer::instance().freeBytes());
    ChosenPlayer::instance().setUsedBytes(1234);
    transfer();
    EXPECT_EQ(bar.Value(), 100);
    EXPECT_EQ(signReady.text(), QStringLiteral("音乐文件与容量匹配(100%)"));
    EXPECT_DOUBLE_EQ(ChosenPlayer::instance().usedBytes(), 1234);
}

// Which lyric file reaches the player, by the three lyric settings, with a lyric in both places.
struct LyricCase
{
    bool lyrics, musicDir, lrcDirSet;
    const char *expected; // content of the player's lyric, "" for none
};

class LyricTest : public TransferTest, public ::testing::WithParamInterface<LyricCase>
{
};

TEST_P(LyricTest, CopiesTheLyricFileBySettings)
{
    const LyricCase &c = GetParam();
    setFlag("LyricsImport", "Lyrics", c.lyrics);
    setFlag("LyricsImport", "MusicDir", c.musicDir);
    setFlag("LyricsImport", "LrcDirSet", c.lrcDirSet);
    QDir().mkpath(tmp.filePath(QStringLiteral("lyrics")));
    setText("LyricsImport", "LyricsDir", tmp.filePath(QStringLiteral("lyrics"))); // no closing slash
    addFixture(QStringLiteral("song.flac"), QStringLiteral("Song.flac"));
    makeFile(QStringLiteral("songs/song.LRC"));
    QFile song(tmp.filePath(QStringLiteral("songs/song.LRC")));
    ASSERT_TRUE(song.open(QIODevice::WriteOnly));
    song.write("song folder");
    song.close();
    QFile other(tmp.filePath(QStringLiteral("lyrics/Song.lrc")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("lyric folder");
    other.close();
    list->addAll(local);
    transfer();

    ASSERT_TRUE(QFileInfo::exists(player + QStringLiteral("Song.flac")));
    const QStringList lyrics = QDir(player).entryList({QStringLiteral("*.lrc")}, QDir::Files);
    if (QByteArray(c.expected).isEmpty()) {
        EXPECT_TRUE(lyrics.isEmpty());
    } else {
        ASSERT_EQ(lyrics, QStringList({"Song.lrc"}));
        EXPECT_EQ(read(player + QStringLiteral("Song.lrc")), QByteArray(c.expected));
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, LyricTest,
                         ::testing::Values(LyricCase{true, true, true, "song folder"},
                                           LyricCase{true, true, false, "song folder"},
                                           LyricCase{true, false, true, "lyric folder"},
                                           LyricCase{true, false, false, ""},
                                           LyricCase{false, true, true, ""}));

// The player lazily unmounted (umount -l) during a run: its mount-point folder stays, now on
// the computer's own disk. Nothing may land there and no later song may count as copied.
struct GoneCase
{
    const char *what;
    int unmountAtRefresh; // after this many disk refreshes; 0 before the run
    int copied;           // songs done before the unmount
};

class PlayerGoneTest : public TransferTest, public ::testing::WithParamInterface<GoneCase>
{
protected:
    // Every file and folder under folder, hidden ones too.
    static QStringList everything(const QString &folder)
    {
        QStringList found;
        QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next();
        found.sort();
        return found;
    }
};

TEST_P(PlayerGoneTest, TheRunStopsAndWritesNothingIntoTheBareFolder)
{
    const GoneCase &c = GetParam();
    setFlag("MusicTrans", "MusicDirExist", true);
    for (int i = 1; i <= 3; ++i)
        addFixture(QStringLiteral("song.mp3"), QStringLiteral("s%1.mp3").arg(i));
    list->addAll(local);
    const QByteArray root = QFile::encodeName(player);
    // What the order list's own checks made in the bare folder before the player was mounted.
    const QStringList before = everything(player);
    const int status = runOnPrivateDisk(player, "64m", [&] {
        ChosenPlayer::instance().take(player);
        if (!ChosenPlayer::instance().identity().isMounted())
            return 2;
        const auto unmount = [&] {
            if (::umount2(root.constData(), MNT_DETACH) != 0)
                std::_Exit(3);
        };
        if (c.unmountAtRefresh == 0)
            unmount();
        onDiskRefresh = [&] {
            if (diskRefreshes == c.unmountAtRefresh)
                unmount();
        };
        transfer();
        const QStringList left = everything(player);
        if (left != before) {
            std::fprintf(stderr, "bare folder holds %s\n", qPrintable(left.join(QLatin1Char(','))));
            return 4;
        }
        // The songs done before count; every later one that was started failed, naming the cause.
        bool marksRight = marks.size() > c.copied;
        for (int k = 0; k < marks.size(); ++k)
            marksRight = marksRight && marks[k].endsWith(k < c.copied ? QStringLiteral("√") : TransferRun::Failed);
        if (!marksRight) {
            std::fprintf(stderr, "marks %s\n", qPrintable(marks.join(QLatin1Char(','))));
            return 5;
        }
        if (failures.size() != marks.size() - c.copied
            || !std::all_of(failures.begin(), failures.end(),
                            [](const QString &f) { return f.endsWith(QStringLiteral(": ") + PlayerRoot::GoneText); })) {
            std::fprintf(stderr, "failures %s\n", qPrintable(failures.join(QLatin1Char('|'))));
            return 6;
        }
        // The bare folder is not listed as the player, and its figures are not shown for it.
        if (reloads != QStringList{QStringLiteral("clear")} || diskRefreshes != c.copied)
            return 7;
        return orders.count() == 0 && Form6::current() == nullptr ? 0 : 8;
    });
    EXPECT_PRIVATE_DISK_PASSED(status) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Unmounts, PlayerGoneTest,
                         ::testing::Values(GoneCase{"before the run", 0, 0}, GoneCase{"after the first song", 1, 1}));

// On a slow stick the copy window shows what the disk has taken: the bar never runs more than
// about a second of the disk's speed ahead of the bytes that reached the device, each row's "√"
// comes within about a second of its song being on the device, and the window keeps answering.
// Each song takes the disk two seconds, so a bar or a mark that waits for the page cache
// instead of the disk is off by far more than the bounds.
class SlowDiskTest : public TransferTest, public ::testing::WithParamInterface<LoopDisk::Kind>
{
};

TEST_P(SlowDiskTest, TheBarAndTheMarksFollowTheDisk)
{
    constexpr qint64 Speed = 4000000; // bytes a second
    constexpr qint64 SongBytes = 8000000;
    const QStringList names{QStringLiteral("a.mp3"), QStringLiteral("b.mp3")};
    for (const QString &name : names)
        addLocal(name, SongBytes);
    list->addAll(local);
    ASSERT_EQ(statuses(), QStringList({QStringLiteral("已做好同步准备"), QStringLiteral("已做好同步准备")}));
    const int status = onLoopDisk(GetParam(), Speed, [&](LoopDisk &disk) {
        struct Sample
        {
            qint64 ms, shown, onDevice;
        };
        std::vector<Sample> samples;
        QVector<qint64> markedAt(names.size(), -1);
        QElapsedTimer clock;
        const qint64 base = disk.bytesWritten();
        // What the bar says is on the disk: the songs before the one shown, and its share.
        const auto sample = [&] {
            qint64 shown = 0;
            if (Form6 *w = Form6::current())
                for (int k = 0; k < names.size(); ++k)
                    if (w->lblFile()->text().contains(names[k]))
                        shown = k * SongBytes + qint64(w->PBar()->Value() / 100.0 * double(SongBytes));
            samples.push_back({clock.elapsed(), shown, disk.bytesWritten() - base});
        };
        QObject::connect(&orders, &SongListModel::dataChanged, [&](const QModelIndex &from, const QModelIndex &) {
            if (from.row() < names.size() && orders.cell(from.row(), OYesOrNo) == QStringLiteral("√")) {
                sample();
                markedAt[from.row()] = clock.elapsed();
            }
        });
        QTimer tick;
        tick.setInterval(10);
        QObject::connect(&tick, &QTimer::timeout, sample);
        clock.start();
        tick.start();
        transfer();
        tick.stop();
        sample();
        if (!failures.isEmpty() || marks != QStringList({"a.mp3=√", "b.mp3=√"})) {
            std::fprintf(stderr, "marks %s failures %s\n", qPrintable(marks.join(QLatin1Char(','))),
                         qPrintable(failures.join(QLatin1Char('|'))));
            return 1;
        }
        qint64 ahead = 0, widestGap = 0;
        for (size_t k = 0; k < samples.size(); ++k) {
            ahead = std::max(ahead, samples[k].shown - samples[k].onDevice);
            if (k > 0 && samples[k].ms <= markedAt.back())
                widestGap = std::max(widestGap, samples[k].ms - samples[k - 1].ms);
        }
        if (ahead > Speed + FileCopy::ChunkBytes) {
            std::fprintf(stderr, "the bar ran %lld bytes ahead of the device\n", static_cast<long long>(ahead));
            return 2;
        }
        for (int k = 0; k < names.size(); ++k) {
            const auto arrived = std::find_if(samples.begin(), samples.end(),
                                              [&](const Sample &s) { return s.onDevice >= (k + 1) * SongBytes; });
            const qint64 late = markedAt[k] - (arrived == samples.end() ? markedAt[k] : arrived->ms);
            if (late > 1500) {
                std::fprintf(stderr, "song %d marked %lld ms after it was on the device\n", k, static_cast<long long>(late));
                return 3;
            }
        }
        // A bound with room for a machine busy with other tests; a blocking wait for this disk
        // would take about a second.
        if (widestGap > 600) {
            std::fprintf(stderr, "the window went %lld ms without events\n", static_cast<long long>(widestGap));
            return 4;
        }
        return 0;
    });
    EXPECT_PRIVATE_DISK_PASSED(status) << "kind " << int(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Disks, SlowDiskTest, ::testing::Values(LoopDisk::Ext4, LoopDisk::ExfatFuse));

// Small songs on a very slow stick: the bar moves within each song as its bytes reach the
// device, from soon after the song is shown and the device has begun to take it, and never runs
// far ahead of the device. A bar that shows only whole songs stays at 0 % for the whole of each
// (1.5 s and 3 s here).
class SmallSongsTest : public TransferTest, public ::testing::WithParamInterface<LoopDisk::Kind>
{
};

TEST_P(SmallSongsTest, TheBarMovesWithinEverySong)
{
    constexpr qint64 Speed = 100000; // bytes a second
    const QStringList names{QStringLiteral("a.mp3"), QStringLiteral("b.mp3")};
    const qint64 sizes[] = {150000, 300000};
    for (int k = 0; k < names.size(); ++k)
        addLocal(names[k], sizes[k]);
    list->addAll(local);
    ASSERT_EQ(statuses(), QStringList({QStringLiteral("已做好同步准备"), QStringLiteral("已做好同步准备")}));
    const int status = onLoopDisk(GetParam(), Speed, [&](LoopDisk &disk) {
        QElapsedTimer clock;
        const qint64 base = disk.bytesWritten();
        // When the device had taken the songs before and the file system's own bytes beside them:
        // a device held up by other work on the machine holds the bar with it.
        QVector<qint64> shownAt(names.size(), -1), movedAt(names.size(), -1), deviceAt(names.size(), -1);
        QVector<bool> between(names.size(), false);
        qint64 ahead = 0;
        QTimer tick;
        tick.setInterval(10);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            Form6 *w = Form6::current();
            if (!w)
                return;
            for (int k = 0; k < names.size(); ++k) {
                if (!w->lblFile()->text().contains(names[k]))
                    continue;
                if (shownAt[k] < 0)
                    shownAt[k] = clock.elapsed();
                const double value = w->PBar()->Value();
                if (value > 0 && movedAt[k] < 0)
                    movedAt[k] = clock.elapsed();
                between[k] = between[k] || (value > 0 && value < 100);
                qint64 before = 0;
                for (int j = 0; j < k; ++j)
                    before += sizes[j];
                if (deviceAt[k] < 0 && disk.bytesWritten() - base >= before + 2 * FileCopy::SmallestStep)
                    deviceAt[k] = clock.elapsed();
                const qint64 shown = before + qint64(value / 100.0 * double(sizes[k]));
                ahead = std::max(ahead, shown - (disk.bytesWritten() - base));
            }
        });
        clock.start();
        tick.start();
        transfer();
        tick.stop();
        if (!failures.isEmpty() || marks != QStringList({"a.mp3=√", "b.mp3=√"}))
            return 1;
        for (int k = 0; k < names.size(); ++k) {
            std::fprintf(stderr, "song %d shown at %lld ms, the device past the songs before at %lld ms, moved at %lld ms%s\n",
                         k, static_cast<long long>(shownAt[k]), static_cast<long long>(deviceAt[k]),
                         static_cast<long long>(movedAt[k]), between[k] ? "" : ", never between 0 and 100 %");
            // The first song waits for nothing before it; a later one may wait for the commit of
            // the one before, which on this disk takes a good part of a second.
            const qint64 from = std::max(shownAt[k], deviceAt[k]);
            if (shownAt[k] < 0 || movedAt[k] < 0 || movedAt[k] - from > scaledMs(k == 0 ? 700 : 1500) || !between[k])
                return 2 + k;
        }
        // A step of the copy may be counted once it is written; never more than that and the
        // file system's own bytes beside it.
        if (ahead > 2 * FileCopy::SmallestStep) {
            std::fprintf(stderr, "the bar ran %lld bytes ahead of the device\n", static_cast<long long>(ahead));
            return 5;
        }
        return 0;
    });
    EXPECT_PRIVATE_DISK_PASSED(status) << "kind " << int(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Disks, SmallSongsTest, ::testing::Values(LoopDisk::Ext4, LoopDisk::ExfatFuse));

// The player's fuse daemon stopped for two seconds right after the first commit, as it is held
// up while it flushes one: the run's look-up of the disk's figures then waits for it, and so do
// the next song's writes, but the window keeps answering, and the run ends with every song on
// the player once the daemon answers again.
TEST_F(TransferTest, TheWindowAnswersWhileThePlayersDaemonIsHeldUp)
{
    constexpr qint64 Speed = 4000000; // bytes a second
    const QStringList names{QStringLiteral("a.mp3"), QStringLiteral("b.mp3"), QStringLiteral("c.mp3")};
    for (const QString &name : names)
        addLocal(name, 3000000);
    list->addAll(local);
    QDir().mkdir(tmp.filePath(QStringLiteral("disk")));
    const int status = runOnPrivateDisk(tmp.filePath(QStringLiteral("disk")), "100m", [&] {
        LoopDisk disk(tmp.filePath(QStringLiteral("disk/disk.img")), player, LoopDisk::ExfatFuse);
        if (!disk.ok()) {
            std::fprintf(stderr, "%s\n", disk.why());
            return PrivateDiskUnavailable;
        }
        ChosenPlayer::instance().take(player);
        const pid_t daemon = disk.fuseDaemon();
        if (daemon <= 0 || !disk.throttle(Speed)) {
            std::fprintf(stderr, daemon <= 0 ? "no fuse daemon found for the disk\n" : "cannot slow the disk\n");
            return PrivateDiskUnavailable;
        }
        QElapsedTimer clock;
        qint64 stoppedAt = -1, last = 0, widestGap = 0;
        std::thread resume;
        // Stopped once the first song is committed, with two still to go; resumed from a thread
        // of its own, so a window held up by the daemon cannot keep it stopped.
        onDiskRead = [&] {
            if (stoppedAt >= 0 || ::kill(daemon, SIGSTOP) != 0)
                return;
            stoppedAt = clock.elapsed();
            resume = std::thread([daemon] {
                std::this_thread::sleep_for(std::chrono::seconds(2));
                ::kill(daemon, SIGCONT);
            });
            // Asks the daemon, as the disk's figures do.
            DiskSpace::ofFolder(player);
        };
        QTimer tick;
        tick.setInterval(10);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            widestGap = std::max(widestGap, clock.elapsed() - last);
            last = clock.elapsed();
        });
        clock.start();
        tick.start();
        transfer();
        const qint64 endedAt = clock.elapsed();
        widestGap = std::max(widestGap, endedAt - last);
        if (resume.joinable())
            resume.join();
        if (stoppedAt < 0 || endedAt < stoppedAt + 2000) {
            std::fprintf(stderr, "the daemon was stopped at %lld ms, the run ended at %lld ms\n",
                         static_cast<long long>(stoppedAt), static_cast<long long>(endedAt));
            return 1;
        }
        if (!failures.isEmpty() || marks != QStringList({"a.mp3=√", "b.mp3=√", "c.mp3=√"})) {
            std::fprintf(stderr, "marks %s failures %s\n", qPrintable(marks.join(QLatin1Char(','))),
                         qPrintable(failures.join(QLatin1Char('|'))));
            return 2;
        }
        // Room for a machine busy with other tests (and the sanitizers), below the daemon's
        // stop of two seconds that a wait on it would take.
        if (widestGap > std::min(scaledMs(600), 1500)) {
            std::fprintf(stderr, "the window went %lld ms without events\n", static_cast<long long>(widestGap));
            return 3;
        }
        return 0;
    });
    EXPECT_PRIVATE_DISK_PASSED(status);
}

// The rule on its own: a name the disk or the run holds in another case clashes only where the
// file system ignores case; the same name is a replace, and a claim given back frees the name.
TEST(CaseClashRule, ANameTakenInAnotherCaseClashesOnlyWhereCaseIsIgnored)
{
    QTemporaryDir tmp;
    const QString folder = tmp.path() + QLatin1Char('/');
    QFile disk(folder + QStringLiteral("Song.mp3"));
    ASSERT_TRUE(disk.open(QIODevice::WriteOnly));
    disk.close();
    struct Case
    {
        const char *name;
        bool ignoresCase;
        const char *clashName, *clashSource;
    };
    const Case cases[] = {
        {"song.mp3", true, "Song.mp3", ""},        // the disk's own, in another case
        {"Song.mp3", true, "", ""},                // the same name: replaced, as ever
        {"song.mp3", false, "", ""},               // a disk that tells case apart holds both
        {"Love.mp3", true, "", ""},                // claimed by the run
        {"LOVE.mp3", true, "Love.mp3", "/a/Love.mp3"},
        {"LOVE.mp3", false, "", ""},
    };
    FolderNames names;
    CaseClash clashes;
    for (const Case &c : cases) {
        const QString name = QLatin1String(c.name);
        const CaseClash::Clash clash = clashes.claim(folder, name, QStringLiteral("/a/") + name, c.ignoresCase, names);
        EXPECT_EQ(clash.name, QLatin1String(c.clashName)) << c.name << c.ignoresCase;
        EXPECT_EQ(clash.source, QLatin1String(c.clashSource)) << c.name << c.ignoresCase;
    }
    const CaseClash::Clash taken = clashes.claim(folder, QStringLiteral("love.MP3"), QStringLiteral("/b/love.MP3"), true, names);
    ASSERT_EQ(taken.name, QStringLiteral("Love.mp3"));
    EXPECT_TRUE(clashes.stands(folder, taken));
    // The first song did not arrive: the name is free again.
    clashes.release(folder, QStringLiteral("Love.mp3"));
    EXPECT_FALSE(clashes.stands(folder, taken));
    EXPECT_TRUE(clashes.claim(folder, QStringLiteral("love.MP3"), QStringLiteral("/b/love.MP3"), true, names).isEmpty());
    // A folder of the computer's own disk tells case apart.
    EXPECT_FALSE(names.ignoresCase(folder));
    EXPECT_FALSE(FolderNames().ignoresCase(folder + QStringLiteral("empty/")));

    EXPECT_EQ(CaseClash::reason({QStringLiteral("Song.mp3"), QString()}),
              QStringLiteral("播放器不区分文件名的大小写,播放器上已有同名的“Song.mp3”,未复制,以免将其覆盖"));
    EXPECT_EQ(CaseClash::reason({QStringLiteral("Song.mp3"), QStringLiteral("/m/A/Song.mp3")}),
              QStringLiteral("播放器不区分文件名的大小写,与本次传输的“Song.mp3” (/m/A/Song.mp3) 同名,未复制,以免将其覆盖"));
}

// Through the run on real players: two songs whose names differ only in case, one whose name
// differs in case from a file put on the player after the list was judged, and one whose name
// holds characters FAT and exFAT refuse. exFAT (through fuse) takes the first of each pair only
// and says why for the rest; ext4 takes them all.
struct CaseDiskCase
{
    LoopDisk::Kind kind;
    bool ignoresCase;
};

class CaseDiskTest : public TransferTest, public ::testing::WithParamInterface<CaseDiskCase>
{
};

TEST_P(CaseDiskTest, OneSongPerNameWhereTheDiskIgnoresCase)
{
    const CaseDiskCase &c = GetParam();
    const auto songFile = [&](const QString &folder, const QString &name, char fill) {
        addLocal(name, 3000, QStringLiteral("T"), QStringLiteral("A"), folder);
        QFile f(tmp.filePath(folder + QLatin1Char('/') + name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(3000, fill));
    };
    songFile(QStringLiteral("songs/A"), QStringLiteral("Song.mp3"), 'a');
    songFile(QStringLiteral("songs/B"), QStringLiteral("song.mp3"), 'b');
    songFile(QStringLiteral("songs"), QStringLiteral("Tune.flac"), 't');
    songFile(QStringLiteral("songs"), QStringLiteral("a:b?.mp3"), 'x');
    list->addAll(local);
    capacity->MatchOrderToCapacity();
    ASSERT_EQ(statuses(), QStringList(4, QStringLiteral("已做好同步准备")));
    const int status = onLoopDisk(c.kind, 0, [&](LoopDisk &) {
        FolderNames names;
        if (names.ignoresCase(player) != c.ignoresCase)
            return 1;
        // Put there after the list was judged.
        QFile there(player + QStringLiteral("TUNE.FLAC"));
        if (!there.open(QIODevice::WriteOnly) || there.write("old") != 3)
            return 2;
        there.close();
        transfer();
        QStringList onPlayer = QDir(player).entryList(QDir::Files | QDir::Hidden);
        onPlayer.sort();
        const QByteArray first = read(player + QStringLiteral("Song.mp3"));
        if (!c.ignoresCase) {
            const QStringList all{"Song.mp3", "TUNE.FLAC", "Tune.flac", "a:b?.mp3", "song.mp3"}; // by code point
            if (onPlayer != all || marks != QStringList({"Song.mp3=√", "song.mp3=√", "Tune.flac=√", "a:b?.mp3=√"})
                || !failures.isEmpty()) {
                std::fprintf(stderr, "player %s marks %s\n", qPrintable(onPlayer.join(QLatin1Char(','))),
                             qPrintable(marks.join(QLatin1Char(','))));
                return 3;
            }
            return 0;
        }
        if (onPlayer != QStringList({"Song.mp3", "TUNE.FLAC"}) || first != QByteArray(3000, 'a')
            || read(player + QStringLiteral("TUNE.FLAC")) != "old") {
            std::fprintf(stderr, "player %s\n", qPrintable(onPlayer.join(QLatin1Char(','))));
            return 4;
        }
        if (marks != QStringList({"Song.mp3=√", "song.mp3=失败", "Tune.flac=失败", "a:b?.mp3=失败"})) {
            std::fprintf(stderr, "marks %s\n", qPrintable(marks.join(QLatin1Char(','))));
            return 5;
        }
        const QStringList expected{
            QStringLiteral("song.mp3: 播放器不区分文件名的大小写,与本次传输的“Song.mp3” (") + tmp.filePath(QStringLiteral("songs/A/Song.mp3"))
                + QStringLiteral(") 同名,未复制,以免将其覆盖"),
            QStringLiteral("Tune.flac: 播放器不区分文件名的大小写,播放器上已有同名的“TUNE.FLAC”,未复制,以免将其覆盖"),
            QStringLiteral("a:b?.mp3: 文件名含有播放器不允许的字符: “:” “?”")};
        if (failures != expected) {
            std::fprintf(stderr, "failures %s\n", qPrintable(failures.join(QLatin1Char('|'))));
            return 6;
        }
        return 0;
    });
    EXPECT_PRIVATE_DISK_PASSED(status) << "kind " << int(c.kind);
}

INSTANTIATE_TEST_SUITE_P(Disks, CaseDiskTest,
                         ::testing::Values(CaseDiskCase{LoopDisk::ExfatFuse, true}, CaseDiskCase{LoopDisk::Ext4, false}));

TEST(TransferWindow, CancelAsksTheLoopToStopAndANewShowingStartsFresh)
{
    SharedState::reset();
    ChosenPlayer::reset();
    Form6 *w = Form6::showWindow();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("正在同步..."));
    EXPECT_EQ(w->PBar()->Theme(), 5);
    EXPECT_EQ(w->PBar()->TextStyle(), 3);
    EXPECT_EQ(w->PBar()->Text(), QStringLiteral("同步进行中..."));
    EXPECT_EQ(Form6::showWindow(), w);
    w->BTcancel()->click();
    EXPECT_TRUE(SharedState::instance().CancelSync);
    EXPECT_FALSE(w->BTcancel()->isEnabled());
    EXPECT_EQ(w->Label1()->text(), QStringLiteral("正在为您取消同步任务,请稍侯..."));
    EXPECT_EQ(w->lblNumOfOrder()->text(), QStringLiteral("正在传输时无法终止,请耐心等待当前歌曲传输完毕..."));
    Form6::unload();
    EXPECT_EQ(Form6::current(), nullptr);
    Form6 *again = Form6::showWindow();
    EXPECT_TRUE(again->BTcancel()->isEnabled());
    EXPECT_EQ(again->Label1()->text(), QStringLiteral("Quavermoor正在为您同步歌曲,请耐心等待..."));
    Form6::unload();
    SharedState::reset();
    ChosenPlayer::reset();
}

} // namespace
