/*
 * Tests the local library's folder add with the real tag reader, over fixture audio files copied
 * into the test's temporary tree. Each test copies fixtures with copy(), adds a folder through the
 * LibraryTest helper addFolder, and then reads the rows of model column by column. One test reads
 * the same songs twice, first from the folder and then from a list file written from the model,
 * and applies one check to both. Another mixes damaged files with a good one to show that the walk
 * still lists every file.
 */
#include "LibraryTestSupport.h"
#include "common/TestPaths.h"
#include "core/Helpers.h"
#include "library/local/SongListFile.h"

using namespace ListColumns;

// The folder add with the real tag library over copies of the fixture songs.
class RealSongs : public LibraryTest
{
protected:
    // The base SetUp runs first so that model, selection and host exist before the library is
    // built over them; this library replaces the base one and is built with three arguments only.
    void SetUp() override
    {
        LibraryTest::SetUp();
        library = std::make_unique<LocalSongLibrary>(model, selection, host); // the tag library reads
    }
    // Creates the parent folders first, because QFile::copy does not create them; EXPECT lets a
    // failed copy report the fixture name while the test goes on, and the target path is returned
    // either way.
    QString copy(const QString &fixture, const QString &rel)
    {
        const QString to = path(rel);
        QDir().mkpath(QFileInfo(to).absolutePath());
        EXPECT_TRUE(QFile::copy(fixturePath(fixture), to)) << fixture.toStdString();
        return to;
    }
};

TEST_F(RealSongs, EveryKindIsWalkedInOrderAndFilledFromItsTags)
{
    // The table order is the expected row order: the songs are grouped by kind in this sequence,
    // and the WMA from the sub folder comes second, so rows follow kind rather than folder. The
    // upper-case .WMA is still taken as a song, and the rate text is the rate in whole kHz rounded
    // down, for example 22050 Hz gives "22KHz" and 11025 Hz gives "11KHz".
    const struct { const char *fixture, *rel, *title, *artist, *rate; } songs[] = {
        {"song.mp3", "乐库/月亮.mp3", "月亮代表我的心", "邓丽君", "44KHz"},
        {"song.wma", "乐库/sub/茉莉花.WMA", "茉莉花", "宋祖英", "44KHz"},
        {"song.wav", "乐库/小城.wav", "小城故事", "邓丽君", "22KHz"},
        {"song.ape", "乐库/夜来香.ape", "夜来香", "李香兰", "44KHz"},
        {"song.aac", "乐库/青花瓷.aac", "青花瓷", "周杰伦", "48KHz"},
        {"song.ogg", "乐库/后来.ogg", "后来", "刘若英", "44KHz"},
        {"song.flac", "乐库/童年.flac", "童年", "罗大佑", "48KHz"},
        {"song.aiff", "乐库/甜蜜蜜.aiff", "甜蜜蜜", "邓丽君", "11KHz"},
    };
    for (const auto &s : songs)
        copy(QLatin1String(s.fixture), QString::fromUtf8(s.rel));
    addFolder(path(QStringLiteral("乐库")));
    ASSERT_EQ(model.count(), 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(relPaths()[i], QString::fromUtf8(songs[i].rel)) << i;
        EXPECT_EQ(model.cell(i, LMusicName), QString::fromUtf8(songs[i].title)) << i;
        EXPECT_EQ(model.cell(i, LArtist), QString::fromUtf8(songs[i].artist)) << i;
        EXPECT_EQ(model.cell(i, LCaiyang), QLatin1String(songs[i].rate)) << i;
        // Every fixture lasts about one second (the list-file test bounds it to 990..1099 ms), so
        // every row shows "00:01".
        EXPECT_EQ(model.cell(i, LLastfor), QStringLiteral("00:01")) << i;
        // Bit rates differ by codec, so only the unit and a non-zero figure are checked.
        EXPECT_TRUE(model.cell(i, LKbps).endsWith(QStringLiteral("Kbps")) && model.cell(i, LKbps) != QStringLiteral("0Kbps")) << i;
        // LSizeOri is the plain byte count; the copy is identical to its fixture, so the fixture's
        // size is used.
        EXPECT_EQ(model.cell(i, LSizeOri), QString::number(QFileInfo(fixturePath(QLatin1String(songs[i].fixture))).size()));
    }
    // Year and album are checked on the MP3 row only.
    EXPECT_EQ(model.cell(0, LYear), QStringLiteral("1977"));
    EXPECT_EQ(model.cell(0, LAlbum), QStringLiteral("经典老歌"));
}

TEST_F(RealSongs, TheFiguresBesideTheTextsAreTheSongsOwnAlsoWhenReadFromAListFile)
{
    const struct { const char *fixture; int hz; } songs[] = {
        {"song.aac", 48000}, {"song.aiff", 11025}, {"song.flac", 48000}, {"song.mp3", 44100}, {"song.wav", 22050},
    };
    for (const auto &s : songs)
        copy(QLatin1String(s.fixture), QStringLiteral("f/") + QLatin1String(s.fixture));
    const auto check = [&](const char *how) {
        ASSERT_EQ(model.count(), 5) << how;
        for (int i = 0; i < 5; ++i) {
            // Rows are matched to the table by file name, so the check does not depend on row
            // order in either reading.
            const auto *song = std::find_if(std::begin(songs), std::end(songs),
                                            [&](const auto &s) { return model.cell(i, LDirAndFile) == QLatin1String(s.fixture); });
            ASSERT_NE(song, std::end(songs)) << how << i;
            const qint64 bytes = QFileInfo(fixturePath(QLatin1String(song->fixture))).size();
            // The same byte count must appear as the LSizeOri value and as LSize's number, and
            // LCaiyang's number is the rate in Hz, for example 48000 for the row whose text reads
            // "48KHz".
            EXPECT_EQ(model.value(i, LSizeOri), QVariant(bytes)) << how << i;
            EXPECT_EQ(model.number(i, LSize), bytes) << how << i;
            EXPECT_EQ(model.number(i, LCaiyang), song->hz) << how << i;
            const qint64 ms = model.number(i, LLastfor);
            EXPECT_TRUE(ms >= 990 && ms < 1100) << how << i << " " << ms;
            // The text is formatted from the same millisecond figure, so the text and the number
            // cannot disagree.
            EXPECT_EQ(model.cell(i, LLastfor), FormatTime(int(ms))) << how << i;
            // ValueRole gives the bit rate as a number; the text must be exactly that number
            // followed by "Kbps".
            const qint64 kbps = model.data(model.index(i, LKbps), SongListModel::ValueRole).toLongLong();
            EXPECT_GT(kbps, 8) << how << i;
            EXPECT_EQ(model.cell(i, LKbps), QString::number(kbps) + QStringLiteral("Kbps")) << how << i;
        }
    };
    addFolder(path(QStringLiteral("f")));
    check("folder");
    const QString listFile = path(QStringLiteral("f.Mp3List"));
    ASSERT_TRUE(SongListFile::write(listFile, model));
    // The model is emptied so the list file's rows are the only rows the second check sees.
    model.clear();
    // The scripted host returns this name from the open dialog that OpenMusicList shows.
    host.scripted.openNames.push_back(listFile);
    library->OpenMusicList();
    check("list file");
}

TEST_F(RealSongs, DamagedSongsGiveEmptyTextsAndTheWalkGoesOn)
{
    copy(QStringLiteral("song.mp3"), QStringLiteral("d/good.mp3"));
    makeFile(QStringLiteral("d/empty.mp3"), 0);
    QFile noise(path(QStringLiteral("d/noise.flac")));
    ASSERT_TRUE(noise.open(QIODevice::WriteOnly));
    // A fixed byte sequence of 5000 bytes, the same on every run, that is no valid FLAC.
    for (int i = 0; i < 5000; ++i)
        noise.putChar(char((i * 131 + 7) % 251));
    noise.close();
    QFile flac(fixturePath(QStringLiteral("song.flac")));
    ASSERT_TRUE(flac.open(QIODevice::ReadOnly));
    QFile cut(path(QStringLiteral("d/cut.ogg")));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(flac.read(300)); // a flac head under an ogg name
    cut.close();
    addFolder(path(QStringLiteral("d")));
    // MP3 rows come first, with the empty file before the good one, then OGG, then FLAC, which is
    // the kind order of the first test.
    EXPECT_EQ(column(LDirAndFile), (QStringList{"empty.mp3", "good.mp3", "cut.ogg", "noise.flac"}));
    EXPECT_EQ(model.cell(1, LMusicName), QStringLiteral("月亮代表我的心"));
    // The empty file and the noise file give an empty title and a rate of "0KHz" rather than an
    // empty rate text.
    for (int row : {0, 3}) {
        EXPECT_EQ(model.cell(row, LMusicName), QString()) << row;
        EXPECT_EQ(model.cell(row, LCaiyang), QStringLiteral("0KHz")) << row;
    }
    // A zero-byte file still gets a size text.
    EXPECT_EQ(model.cell(0, LSize), QStringLiteral("0 Bytes"));
    EXPECT_EQ(model.cell(3, LSizeOri), QStringLiteral("5000"));
}
