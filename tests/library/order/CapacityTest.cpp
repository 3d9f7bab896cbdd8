#include "OrderTestSupport.h"
#include "common/LoopDisk.h"
#include "common/OnAMount.h"
#include "common/PrivateDisk.h"
#include "core/Helpers.h"
#include "device/ChosenPlayer.h"
#include "device/PlayerInfo.h"

#include <sys/statvfs.h>

using namespace ListColumns;

namespace {

const QString Ready = QStringLiteral("已做好同步准备"), NoFit = QStringLiteral("不适合"), Exists = QStringLiteral("歌曲已存在");

class CapacityTest : public OrderTest
{
protected:
    // Order rows for songs of the given sizes, added, then the whole list matched.
    void listSongs(const QVector<QPair<QString, qint64>> &songs)
    {
        for (const auto &[name, size] : songs)
            addLocal(name, size);
        ChosenPlayer::instance().setFigures(ChosenPlayer::instance().totalBytes(), 1e12); // every song fits while they are added
        list->addAll(local);
        ASSERT_EQ(orders.count(), songs.size());
    }
    void match(double freeBytes)
    {
        ChosenPlayer::instance().setFigures(ChosenPlayer::instance().totalBytes(), freeBytes);
        capacity->MatchOrderToCapacity();
    }
};

TEST_F(CapacityTest, GreedyInListOrderTakesBackWhatDoesNotFit)
{
    listSongs({{QStringLiteral("a.mp3"), 700}, {QStringLiteral("b.mp3"), 500}, {QStringLiteral("c.mp3"), 200}});
    match(1000);
    EXPECT_EQ(statuses(), QStringList({Ready, NoFit, Ready}));
    EXPECT_DOUBLE_EQ(capacity->pendingBytes(), 900);
    EXPECT_DOUBLE_EQ(ChosenPlayer::instance().usedBytes(), 10000 - 1000 + 900);
    EXPECT_EQ(bar.Value(), 99);
    EXPECT_EQ(signReady.text(), QStringLiteral("音乐文件与容量匹配(99.00%)"));
    EXPECT_EQ(filesToUp.text(), QStringLiteral("共 3 个预备传输命令,2 个文件可传输."));
    EXPECT_EQ(totalSize.text(), QStringLiteral("可传输歌曲总大小共 900 Bytes。"));
}

TEST_F(CapacityTest, AnExactFitDoesNotFit)
{
    listSongs({{QStringLiteral("a.mp3"), 600}, {QStringLiteral("b.mp3"), 400}, {QStringLiteral("c.mp3"), 399}});
    match(1000);
    EXPECT_EQ(statuses(), QStringList({Ready, NoFit, Ready}));
}

TEST_F(CapacityTest, ASongOnThePlayerIsFoundWhateverItsLetterCase)
{
    listSongs({{QStringLiteral("song.mp3"), 5000}, {QStringLiteral("b.mp3"), 900}});
    makeFile(QStringLiteral("player/SONG.MP3"), 3);
    match(1000);
    // With the root as destination its size is not counted, so the next song still fits.
    EXPECT_EQ(statuses(), QStringList({Exists, Ready}));
    EXPECT_DOUBLE_EQ(capacity->pendingBytes(), 900);
}

TEST_F(CapacityTest, MusicFolderSongsCountWhenTheyAreNotInTheRoot)
{
    setFlag("MusicTrans", "MusicDirExist", true);
    listSongs({{QStringLiteral("inmusic.mp3"), 600}, {QStringLiteral("b.mp3"), 500}, {QStringLiteral("c.mp3"), 300}});
    makeFile(QStringLiteral("player/Music/InMusic.mp3"), 3);
    match(1000);
    // Lying only in Music/, the first is found but its size still takes room from the second.
    EXPECT_EQ(statuses(), QStringList({Exists, NoFit, Ready}));
    EXPECT_DOUBLE_EQ(capacity->pendingBytes(), 900);
}

TEST_F(CapacityTest, ARootOnlySongThatDoesNotFitIsTakenOutThoughNeverCounted)
{
    setFlag("MusicTrans", "MusicDirExist", true);
    listSongs({{QStringLiteral("z.mp3"), 200}, {QStringLiteral("x.mp3"), 500}, {QStringLiteral("w.mp3"), 350}});
    makeFile(QStringLiteral("player/Music/z.mp3"), 3);
    makeFile(QStringLiteral("player/x.mp3"), 3);
    match(100);
    EXPECT_EQ(statuses(), QStringList({Exists, NoFit, Ready}));
    EXPECT_DOUBLE_EQ(capacity->pendingBytes(), 200 - 500 + 350);
}

TEST_F(CapacityTest, MatchingCreatesTheMusicFolderEvenWithoutATransfer)
{
    SKIP_UNLESS_ON_A_MOUNT(player);
    setFlag("MusicTrans", "MusicDirExist", true);
    listSongs({{QStringLiteral("a.mp3"), 10}});
    QDir(player + QStringLiteral("Music")).removeRecursively();
    match(1000);
    EXPECT_TRUE(QFileInfo(player + QStringLiteral("Music")).isDir());
}

TEST_F(CapacityTest, MatchingCountsTheSourceAsItIsNowOrAsAddedWhenGone)
{
    listSongs({{QStringLiteral("grew.mp3"), 100}, {QStringLiteral("gone.mp3"), 300}, {QStringLiteral("c.mp3"), 200}});
    makeFile(QStringLiteral("songs/grew.mp3"), 700);
    QFile::remove(tmp.filePath(QStringLiteral("songs/gone.mp3")));
    match(1000);
    // 700 + 300 reaches the free space: the second is out and its stored size taken back.
    EXPECT_EQ(statuses(), QStringList({Ready, NoFit, Ready}));
    EXPECT_DOUBLE_EQ(capacity->pendingBytes(), 900);
    // The projected use adds the stored sizes of the ready rows.
    EXPECT_DOUBLE_EQ(ChosenPlayer::instance().usedBytes(), 9000 + 100 + 200);
}

// A song that grew since it was added counts as it is now, but a row that does not fit takes
// back the size it was added with: what was counted for it and what is taken back differ, and
// the row after it sees the difference. Whole allocation units, so only the sizes matter.
TEST_F(CapacityTest, ARowThatDoesNotFitTakesBackTheSizeItWasAddedWith)
{
    constexpr qint64 Unit = 4096;
    listSongs({{QStringLiteral("a.mp3"), 4 * Unit}, {QStringLiteral("grew.mp3"), 2 * Unit}, {QStringLiteral("c.mp3"), 2 * Unit}});
    makeFile(QStringLiteral("songs/grew.mp3"), 5 * Unit);
    match(8 * Unit);
    // 4 + 5 units do not fit in 8; 2 are taken back, not 5, so 7 + 2 do not fit either.
    EXPECT_EQ(statuses(), QStringList({QStringLiteral("已做好同步准备"), QStringLiteral("不适合"), QStringLiteral("不适合")}));
    EXPECT_DOUBLE_EQ(capacity->pendingBytes(), 7 * Unit);
}

TEST_F(CapacityTest, AnEmptyListShowsTheUsedSpaceAndZeroCommands)
{
    ChosenPlayer::instance().setFigures(ChosenPlayer::instance().totalBytes(), 8750);
    capacity->MatchOrderToCapacity();
    EXPECT_DOUBLE_EQ(ChosenPlayer::instance().usedBytes(), 1250);
    EXPECT_EQ(bar.Value(), 12); // 12.5 goes to the even neighbour
    EXPECT_EQ(signReady.text(), QStringLiteral("音乐文件与容量匹配(12.50%)"));
    EXPECT_EQ(filesToUp.text(), QStringLiteral("共 0 个预备传输命令,0 个文件可传输."));
    EXPECT_EQ(totalSize.text(), QStringLiteral("可传输歌曲总大小共 0 Bytes。"));
}

TEST_F(CapacityTest, ADiskWithoutSizeShowsFull)
{
    ChosenPlayer::instance().setFigures(0, ChosenPlayer::instance().freeBytes());
    ChosenPlayer::instance().setFigures(ChosenPlayer::instance().totalBytes(), 0);
    listSongs({{QStringLiteral("a.mp3"), 10}});
    match(0);
    EXPECT_EQ(statuses(), QStringList({NoFit}));
    EXPECT_EQ(bar.Value(), 100);
    EXPECT_EQ(signReady.text(), QStringLiteral("音乐文件与容量匹配(100%)"));
}

TEST_F(CapacityTest, TextsChangedByHandDoNotChangeWhatIsCounted)
{
    listSongs({{QStringLiteral("a.mp3"), 700}, {QStringLiteral("b.mp3"), 200}});
    match(1000);
    ASSERT_EQ(statuses(), QStringList({Ready, Ready}));
    // Texts that read as other sizes and states: the sums and the judgement keep to the figures.
    orders.setCell(0, OSizeOri, QStringLiteral("999999"));
    orders.setCell(1, OSizeOri, QString());
    orders.setCell(1, OOrderName, NoFit);
    int ready = 0;
    EXPECT_DOUBLE_EQ(capacity->readyBytes(&ready), 900);
    EXPECT_EQ(ready, 2);
    QFile::remove(tmp.filePath(QStringLiteral("songs/a.mp3"))); // counts with its size when added
    match(1000);
    EXPECT_EQ(statuses(), QStringList({Ready, Ready}));
    EXPECT_DOUBLE_EQ(capacity->pendingBytes(), 900);
    EXPECT_EQ(totalSize.text(), QStringLiteral("可传输歌曲总大小共 900 Bytes。"));
}

TEST(SpaceTaken, WholeUnitsOfTheDisk)
{
    const struct { double bytes; qint64 unit; double taken; } cases[] = {
        {0, 4096, 0}, {1, 4096, 4096}, {4096, 4096, 4096}, {4097, 4096, 8192},
        {1000, 131072, 131072}, {700, 1, 700}, {5e9, 32768, 5000003584.0},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(OrderCapacity::spaceTaken(c.bytes, c.unit), c.taken) << c.bytes << " in units of " << c.unit;
}

TEST_F(CapacityTest, EachSongAndItsLyricFileTakeWholeUnitsOfThePlayer)
{
    ChosenPlayer::instance().setAllocationUnit(4096);
    setFlag("LyricsImport", "Lyrics", true);
    setFlag("LyricsImport", "MusicDir", true);
    listSongs({{QStringLiteral("a.mp3"), 5000}, {QStringLiteral("b.mp3"), 100}, {QStringLiteral("c.mp3"), 100}});
    makeFile(QStringLiteral("songs/A.LRC"), 0); // an empty lyric file takes a unit too
    // a: 2 units and 1 of lyric; b: 1 unit, no lyric; c: 1 unit, which no longer fits in 4.
    match(4 * 4096);
    EXPECT_EQ(statuses(), QStringList({QStringLiteral("已做好同步准备"), QStringLiteral("不适合"), QStringLiteral("不适合")}));
    match(4 * 4096 + 1);
    EXPECT_EQ(statuses(), QStringList({QStringLiteral("已做好同步准备"), QStringLiteral("已做好同步准备"), QStringLiteral("不适合")}));
    EXPECT_DOUBLE_EQ(capacity->pendingBytes(), 4 * 4096);
    // What is shown stays in bytes.
    EXPECT_EQ(totalSize.text(), QStringLiteral("可传输歌曲总大小共 4.98 KB。"));
    EXPECT_DOUBLE_EQ(ChosenPlayer::instance().usedBytes(), 10000 - (4 * 4096 + 1) + 5100);

    // Lyrics that stay behind take no room.
    setFlag("LyricsImport", "Lyrics", false);
    match(4 * 4096);
    EXPECT_EQ(statuses(), QStringList({QStringLiteral("已做好同步准备"), QStringLiteral("已做好同步准备"), QStringLiteral("不适合")}));
}

// The songs judged ready on a real exFAT player (through fuse) are the songs that go on it, with
// their lyric files, although their bytes alone would fit many more.
TEST_F(CapacityTest, TheReadySongsAndTheirLyricsFitOnARealExfatPlayer)
{
    setFlag("LyricsImport", "Lyrics", true);
    setFlag("LyricsImport", "MusicDir", true);
    QStringList names;
    for (int i = 0; i < 8; ++i) {
        names << QStringLiteral("歌%1.mp3").arg(i);
        addLocal(names.constLast(), 1000);
        makeFile(QStringLiteral("songs/歌%1.lrc").arg(i), 100);
    }
    QDir().mkdir(tmp.filePath(QStringLiteral("disk")));
    const int status = runOnPrivateDisk(tmp.filePath(QStringLiteral("disk")), "40m", [&] {
        LoopDisk disk(tmp.filePath(QStringLiteral("disk/disk.img")), player, LoopDisk::ExfatFuse, qint64(16) << 20);
        if (!disk.ok()) {
            std::fprintf(stderr, "%s\n", disk.why());
            return PrivateDiskUnavailable;
        }
        struct statvfs st {};
        if (::statvfs(QFile::encodeName(player).constData(), &st) != 0)
            return 1;
        const qint64 unit = qint64(st.f_frsize);
        // Ten units stay free: by their bytes all eight songs and lyrics would fit.
        {
            QFile filler(player + QStringLiteral("filler.bin"));
            if (!filler.open(QIODevice::WriteOnly))
                return 2;
            const QByteArray block(1 << 20, 'f');
            qint64 left = qint64(st.f_bfree) * unit - 10 * unit;
            while (left > 0)
                left -= filler.write(block.constData(), qMin<qint64>(left, block.size()));
            if (!filler.flush() || ::fsync(filler.handle()) != 0)
                return 3;
        }
        ChosenPlayer::instance().take(player);
        ShowDiskInfo(player);
        if (ChosenPlayer::instance().allocationUnit() != unit || ChosenPlayer::instance().freeBytes() != 10 * unit) {
            std::fprintf(stderr, "unit %lld free %.0f\n", static_cast<long long>(ChosenPlayer::instance().allocationUnit()),
                         ChosenPlayer::instance().freeBytes());
            return 4;
        }
        list->addAll(local);
        // Two units each: four fit in the ten (the fifth would fill them exactly, which does not fit).
        const QStringList expected{4, QStringLiteral("已做好同步准备")};
        if (statuses().mid(0, 4) != expected || statuses().mid(4) != QStringList(4, QStringLiteral("不适合"))) {
            std::fprintf(stderr, "%s\n", qPrintable(statuses().join(QLatin1Char(','))));
            return 5;
        }
        // The four go on the disk with their lyrics.
        for (int i = 0; i < 4; ++i)
            for (const QString &name : {names[i], StripExtension(names[i]) + QStringLiteral(".lrc")}) {
                const QString target = player + name;
                if (!QFile::copy(tmp.filePath(QStringLiteral("songs/") + name), target)) {
                    std::fprintf(stderr, "%s did not fit\n", qPrintable(name));
                    return 6;
                }
            }
        return 0;
    });
    EXPECT_PRIVATE_DISK_PASSED(status);
}

} // namespace
