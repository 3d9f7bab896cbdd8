/*
 * Tests SongInfoFill, which fills a SongListModel's figure and tag columns for each row from the
 * file named in that row's LDirTemp cell. Most tests give it a CountingReader, so they can count
 * file opens and choose the rates it reports. The rest use the fill's default reader on a fixture
 * MP3 that is then retagged through TagLib. Every repeat test calls FillSongInfo twice on the same
 * SongInfoFill object, because what it kept from the first call decides which files the second
 * call opens. The retag helpers keep both the size and the modification time, so only some other
 * stamp can show that the file changed.
 */
#include "LibraryTestSupport.h"
#include "common/TestPaths.h"
#include "library/SongInfoFill.h"

#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <utime.h>

using namespace ListColumns;

namespace {
// A reader that counts the files it opens and gives each file its own figures.
struct CountingReader
{
    // The counter sits behind a shared_ptr so that every copy of the reader adds to the one atomic
    // that the test reads afterwards.
    std::shared_ptr<std::atomic<int>> reads = std::make_shared<std::atomic<int>>(0);
    int sampleRate = 44100;
    int bitRate = 128;
    // Starts from factsFromName's figures for the path and overrides only the two rates. It then
    // sets the album to the first 16 bytes of the file, so a change to the file's opening bytes
    // shows in LAlbum. If the file cannot be opened, the album stays as factsFromName gave it.
    SongInfo operator()(const QString &path) const
    {
        ++*reads;
        SongInfo f = factsFromName(path);
        f.sampleRate = sampleRate;
        f.bitRate = bitRate;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            f.album = QString::fromUtf8(file.read(16));
        return f;
    }
};

void addRow(SongListModel &model, const QString &name, const QString &path)
{
    // Only the name and path cells are set; the other LocalCount cells start empty, and the fill
    // has to produce them.
    QVector<QString> row(LocalCount);
    row[LDirAndFile] = name;
    row[LDirTemp] = path;
    model.appendRows({row}, 2);
}
struct stat statOf(const QString &path)
{
    // EXPECT, not ASSERT, because gtest's ASSERT macros can only be used in functions that return
    // void.
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    return st;
}

// File times come from the kernel's coarse clock: wait until a change made now gets a later time.
void waitForClockPast(const timespec &t)
{
    // Sleeps 1 ms between reads of the coarse clock. It stops only when the clock is strictly
    // later than t, comparing seconds first and then nanoseconds: with t at 5 s + 900 ms, a
    // reading of exactly 5 s + 900 ms keeps it waiting.
    timespec now{};
    do {
        ::usleep(1000);
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    } while (now.tv_sec < t.tv_sec || (now.tv_sec == t.tv_sec && now.tv_nsec <= t.tv_nsec));
}

// What a tagger that keeps the file time does: a new title written into the tag's padding.
bool retitle(const QString &path, const char *title)
{
    TagLib::MPEG::File f(QFile::encodeName(path).constData());
    // Fails for a file TagLib does not accept as MPEG, or one that has no ID3v2 tag to edit.
    if (!f.isValid() || !f.ID3v2Tag())
        return false;
    f.ID3v2Tag()->setTitle(TagLib::String(title, TagLib::String::UTF8));
    // Saves only the ID3v2 tag as version 2.3. StripNone leaves any other tags alone, and
    // DoNotDuplicate writes no copy of the tag into another format.
    return f.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone, TagLib::ID3v2::v3, TagLib::File::DoNotDuplicate);
}

// Retitles the song in place and puts its old modification time back; the size stays.
void retitleKeepingTime(const QString &song, const char *title)
{
    const struct stat before = statOf(song);
    // The change time cannot be set back by utimensat, unlike the modification time. Waiting past
    // the old ctime makes sure the retag leaves a ctime that differs from the one the fill saw.
    waitForClockPast(before.st_ctim);
    ASSERT_TRUE(retitle(song, title));
    // utimensat takes access time first, then modification time. Flag 0 follows symlinks.
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(song).constData(), times, 0), 0);
    const struct stat after = statOf(song);
    ASSERT_EQ(after.st_size, before.st_size);
    // Size and modification time now match what the fill recorded before, so neither of them can
    // reveal the retag.
    ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}
} // namespace

// Adds nothing to LibraryTest, which supplies model, path, makeFile, column and the library used
// here.
class FillSongInfo : public LibraryTest
{
};

TEST_F(FillSongInfo, FigureTexts)
{
    // Each rate text is the rate in whole kHz, rounded down: 11025 gives "11KHz" and 22050 gives
    // "22KHz". A bit rate of 0 is still printed as "0Kbps".
    const struct { int rate, kbps; const char *rateText, *kbpsText; } cases[] = {
        {44100, 128, "44KHz", "128Kbps"}, {48000, 320, "48KHz", "320Kbps"},
        {11025, 64, "11KHz", "64Kbps"}, {22050, 0, "22KHz", "0Kbps"},
    };
    // The 1536-byte file is 1536 / 1024 = 1.50 KB, and LSizeOri keeps the raw byte count. Each
    // case builds a fresh model and reader around the one file.
    const QString song = makeFile(QStringLiteral("a.mp3"), 1536);
    for (const auto &c : cases) {
        SongListModel m(localColumns());
        addRow(m, QStringLiteral("a.mp3"), song);
        CountingReader reader;
        reader.sampleRate = c.rate;
        reader.bitRate = c.kbps;
        SongInfoFill fill(reader);
        fill.FillSongInfo(m, SongInfoFill::Form::Files);
        EXPECT_EQ(m.cell(0, LCaiyang), QLatin1String(c.rateText));
        EXPECT_EQ(m.cell(0, LKbps), QLatin1String(c.kbpsText));
        EXPECT_EQ(m.cell(0, LLastfor), QStringLiteral("01:01"));
        EXPECT_EQ(m.cell(0, LSize), QStringLiteral("1.50 KB"));
        EXPECT_EQ(m.cell(0, LSizeOri), QStringLiteral("1536"));
        EXPECT_EQ(m.cell(0, LMusicName), QStringLiteral("T-a"));
        EXPECT_EQ(m.cell(0, LYear), QStringLiteral("2001"));
    }
}

// After the first fill, a is left untouched, b keeps its size but gets a new time, and c grows. So
// the second fill should open exactly b and c.
TEST_F(FillSongInfo, UnchangedFilesAreNotOpenedAgainChangedOnesAre)
{
    const QString a = makeFile(QStringLiteral("a.mp3"));
    const QString b = makeFile(QStringLiteral("b.mp3"));
    const QString c = makeFile(QStringLiteral("c.mp3"));
    for (const QString &p : {a, b, c})
        addRow(model, QFileInfo(p).fileName(), p);
    CountingReader reader;
    SongInfoFill fill(reader);
    fill.FillSongInfo(model, SongInfoFill::Form::Folder);
    EXPECT_EQ(*reader.reads, 3);
    const QStringList firstAlbums = column(LAlbum);

    // b keeps its size but gets a new time, c a new size
    QFile fb(b);
    ASSERT_TRUE(fb.open(QIODevice::ReadWrite));
    // The write goes over the start of b without moving past its end, so the size stays the same
    // while the first 16 bytes that the reader takes as the album change.
    fb.write("changed-b");
    fb.close();
    // Sets b's modification time to a fixed second count, so it differs from the recorded one even
    // if the write landed in the same coarse clock tick.
    utimbuf times{1000000000, 1000000000};
    ::utime(QFile::encodeName(b).constData(), &times);
    QFile fc(c);
    ASSERT_TRUE(fc.open(QIODevice::Append));
    fc.write("more");
    fc.close();
    // The row's title for a is changed by hand, while a itself is left alone.
    model.setCell(0, LMusicName, QStringLiteral("edited in the row"));

    *reader.reads = 0;
    fill.FillSongInfo(model, SongInfoFill::Form::Folder);
    EXPECT_EQ(*reader.reads, 2);
    EXPECT_EQ(fill.lastReads(), 2);
    // a was not opened again, yet its title comes back as "T-a": the fill rewrites the texts from
    // what it kept for that file, not from the row.
    EXPECT_EQ(model.cell(0, LMusicName), QStringLiteral("T-a")); // the texts of the file, not of the row
    EXPECT_EQ(model.cell(0, LAlbum), firstAlbums[0]);
    EXPECT_TRUE(model.cell(1, LAlbum).startsWith(QStringLiteral("changed-b")));
    // c started at 100 bytes and gained the 4 bytes of "more".
    EXPECT_EQ(model.cell(2, LSizeOri), QStringLiteral("104"));
}

TEST_F(FillSongInfo, KindColumnOnlyInTheListFilePass)
{
    addRow(model, QStringLiteral("x.flac"), makeFile(QStringLiteral("x.flac")));
    addRow(model, QStringLiteral("y.ra"), makeFile(QStringLiteral("y.ra")));
    // factsFromName itself serves as the reader here.
    SongInfoFill fill(factsFromName);
    fill.FillSongInfo(model, SongInfoFill::Form::Folder);
    fill.FillSongInfo(model, SongInfoFill::Form::Files);
    // Neither the Folder form nor the Files form writes the kind column.
    EXPECT_EQ(column(LFileType), (QStringList{"", ""}));
    fill.FillSongInfo(model, SongInfoFill::Form::ListFile);
    // The ListFile form writes "FLAC" for x.flac and "Y.RA" for y.ra.
    EXPECT_EQ(column(LFileType), (QStringList{"FLAC", "Y.RA"}));
}

TEST_F(FillSongInfo, DeletedFileKeepsItsSizeTextsThroughTheNextAdd)
{
    makeFile(QStringLiteral("root/a.mp3"), 2000);
    makeFile(QStringLiteral("root/b.mp3"), 3000);
    // Limits the folder walk to the mp3 kind.
    onlyKinds({"TypeMp3"});
    addFolder(path(QStringLiteral("root")));
    // a is removed after the first add has filled its row, so the fill run by the second add finds
    // no file behind row 0.
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("root/a.mp3"))));
    makeFile(QStringLiteral("more/c.mp3"));
    addFolder(path(QStringLiteral("more")));
    ASSERT_EQ(model.count(), 3);
    // The size texts from the first fill stay: 2000 bytes / 1024 = 1.95 KB.
    EXPECT_EQ(model.cell(0, LSize), QStringLiteral("1.95 KB"));
    EXPECT_EQ(model.cell(0, LSizeOri), QStringLiteral("2000"));
    // what the readers give for a file they cannot open
    EXPECT_EQ(model.cell(0, LMusicName), QString());
    EXPECT_EQ(model.cell(0, LKbps), QStringLiteral("0Kbps"));
    EXPECT_EQ(model.cell(0, LCaiyang), QStringLiteral("0KHz"));
    EXPECT_EQ(model.cell(0, LLastfor), QStringLiteral("00:00"));
    EXPECT_EQ(model.cell(1, LMusicName), QStringLiteral("T-b"));
    EXPECT_EQ(model.cell(2, LMusicName), QStringLiteral("T-c"));
}

TEST_F(FillSongInfo, ManyRowsEachGetTheirOwnFileAndDuplicatesAreBothFilled)
{
    // 300 files, with sizes 1000 to 1299. Rows 0, 100 and 200 are added twice, which gives 303
    // rows.
    for (int i = 0; i < 300; ++i) {
        const QString name = QStringLiteral("s%1.mp3").arg(i);
        const QString p = makeFile(name, 1000 + i);
        addRow(model, name, p);
        if (i % 100 == 0)
            addRow(model, name, p);
    }
    CountingReader reader;
    SongInfoFill fill(reader);
    fill.FillSongInfo(model, SongInfoFill::Form::Folder);
    for (int i = 0; i < model.count(); ++i) {
        const QString base = QFileInfo(model.cell(i, LDirAndFile)).completeBaseName();
        ASSERT_EQ(model.cell(i, LMusicName), QStringLiteral("T-") + base) << i;
        // The size is found again from the name: for s57.mp3, mid(1) gives "57", so the expected
        // size is 1057.
        ASSERT_EQ(model.cell(i, LSizeOri), QString::number(1000 + base.mid(1).toInt())) << i;
    }
    EXPECT_EQ(model.count(), 303);
}

// A retag that keeps the size and puts the old modification time back is still read again,
// whether the tagger wrote the file in place or replaced it with a new one.
TEST_F(FillSongInfo, RetagKeepingSizeAndTimeIsReadAgain)
{
    // The first pass edits the file in place; the second edits a copy and renames it over the
    // song, so the inode changes.
    for (const bool inPlace : {true, false}) {
        SongListModel m(localColumns());
        const QString song = path(QStringLiteral("retag%1.mp3").arg(inPlace));
        ASSERT_TRUE(QFile::copy(fixturePath(QStringLiteral("song.mp3")), song));
        addRow(m, QFileInfo(song).fileName(), song);
        SongInfoFill fill; // the tag library reads
        fill.FillSongInfo(m, SongInfoFill::Form::Folder);
        // The Chinese title comes from the fixture's own tag, read by the default reader.
        ASSERT_EQ(m.cell(0, LMusicName), QStringLiteral("月亮代表我的心"));
        const struct stat before = statOf(song);
        waitForClockPast(before.st_ctim);

        const QString edited = inPlace ? song : song + QStringLiteral(".new");
        if (!inPlace) {
            ASSERT_TRUE(QFile::copy(song, edited));
        }
        ASSERT_TRUE(retitle(edited, "Moon"));
        const timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(edited).constData(), times, 0), 0);
        if (!inPlace) {
            ASSERT_EQ(::rename(QFile::encodeName(edited).constData(), QFile::encodeName(song).constData()), 0);
        }
        const struct stat after = statOf(song);
        ASSERT_EQ(after.st_size, before.st_size);
        ASSERT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        // The inode stays the same only in the in-place pass. This shows the second pass really
        // did replace the file.
        ASSERT_EQ(after.st_ino == before.st_ino, inPlace);

        fill.FillSongInfo(m, SongInfoFill::Form::Folder);
        EXPECT_EQ(m.cell(0, LMusicName), QStringLiteral("Moon")) << inPlace;
        EXPECT_EQ(m.cell(0, LArtist), QStringLiteral("邓丽君")) << inPlace;
        // Only the retagged file is opened again, and the artist that was left alone comes back
        // unchanged.
        EXPECT_EQ(fill.lastReads(), 1) << inPlace;
        // and an untouched file is still not opened again
        fill.FillSongInfo(m, SongInfoFill::Form::Folder);
        EXPECT_EQ(fill.lastReads(), 0) << inPlace;
    }
}

// The folder add hands the fill the stamps its walk took; a retag between two adds still shows.
TEST_F(FillSongInfo, FolderAddedAgainAfterARetagShowsTheNewTag)
{
    // The library is rebuilt with no reader argument, in place of the fixture's own.
    library = std::make_unique<LocalSongLibrary>(model, selection, host); // the tag library reads
    onlyKinds({"TypeMp3"});
    const QString song = path(QStringLiteral("root/song.mp3"));
    QDir().mkpath(path(QStringLiteral("root")));
    ASSERT_TRUE(QFile::copy(fixturePath(QStringLiteral("song.mp3")), song));
    addFolder(path(QStringLiteral("root")));
    ASSERT_EQ(column(LMusicName), QStringList{QStringLiteral("月亮代表我的心")});

    retitleKeepingTime(song, "Moon");
    // Adding the folder again gives a second row for the same song. Both rows are read again, so
    // the stamps from the walk did not let the older row skip the retag.
    addFolder(path(QStringLiteral("root")));
    EXPECT_EQ(column(LMusicName), (QStringList{"Moon", "Moon"}));
    EXPECT_EQ(library->songInfo().lastReads(), 2);
    // Both rows show the real size on disk, which the retag left unchanged.
    EXPECT_EQ(column(LSizeOri), QStringList(2, QString::number(QFileInfo(song).size())));
}
