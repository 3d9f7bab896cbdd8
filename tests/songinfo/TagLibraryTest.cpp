/*
 * Exercises the shared TagLibrary instance the way the editor uses it: OpenMusicFile loads a song,
 * the GetMusic_ readers return what that open read, the SetMusic_ writers record new texts, and
 * SaveMusicFile writes the recorded texts into the path it is given. Every call goes through one
 * instance, so each helper opens before it reads or sets, and a later open replaces what an
 * earlier one read and recorded. Parameterised tests run over each fixture in songFixtures(). The
 * other tests cover GBK ID3v1 and RIFF INFO texts, the ID3v2.3 form of saved mp3 tags, and
 * damaged, missing, read-only, misnamed and upper-case songs, plus the static readInfo called from
 * several threads.
 */
#include "SongFixtures.h"
#include "common/TestPaths.h"
#include "songinfo/TagLibrary.h"
#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <gtest/gtest.h>
#include <taglib/infotag.h>
#include <taglib/wavfile.h>
#include <thread>

namespace {

// Test texts are UTF-8 literals, so they are converted before being compared with the QString
// values the library returns.
QString u(const char *text) { return QString::fromUtf8(text); }

// A fixed-width field of GBK bytes; a cut or invalid character shows as "?".
QString gbkField(QByteArray bytes)
{
    // Only the bytes before the first NUL count, because short fields are padded with zeros; a
    // field with no NUL keeps all its bytes.
    bytes.truncate(bytes.indexOf('\0') < 0 ? bytes.size() : bytes.indexOf('\0'));
    // GB18030 covers GBK, so it decodes the stored bytes as written.
    QStringDecoder gbk("GB18030");
    const QString text = gbk.decode(bytes);
    return gbk.hasError() ? QStringLiteral("?") : text;
}

// Opens the song on the shared instance and copies every reader's value into one SongInfo; the
// readers must come after the open because they report what that open found.
SongInfo open(const QString &path)
{
    TagLibrary &library = TagLibrary::instance();
    library.OpenMusicFile(path);
    SongInfo info;
    info.title = library.GetMusic_Title();
    info.artist = library.GetMusic_Artist();
    info.album = library.GetMusic_Album();
    info.year = library.GetMusic_Year();
    info.track = library.GetMusic_Track();
    info.comment = library.GetMusic_Comment();
    info.bitRate = library.GetMusic_BitRate();
    info.sampleRate = library.GetMusic_SampleRate();
    info.durationMs = library.GetMusic_Duration();
    info.channels = library.GetMusic_Channels();
    return info;
}

// Compares only the six texts; each test checks the figures itself, either exactly or within its
// own tolerance.
void expectTexts(const SongInfo &actual, const SongInfo &expected)
{
    EXPECT_EQ(actual.title, expected.title);
    EXPECT_EQ(actual.artist, expected.artist);
    EXPECT_EQ(actual.album, expected.album);
    EXPECT_EQ(actual.year, expected.year);
    EXPECT_EQ(actual.track, expected.track);
    EXPECT_EQ(actual.comment, expected.comment);
}

// A default SongInfo is the all-empty expectation, so an unreadable file must give empty text in
// every field.
void expectEmpty(const SongInfo &info)
{
    expectTexts(info, SongInfo());
}

// The editor's order of calls.
void setAll(const SongInfo &v)
{
    // Records all six texts against whatever song was last opened; nothing reaches a file until
    // SaveMusicFile is called.
    TagLibrary &library = TagLibrary::instance();
    library.SetMusic_Title(v.title);
    library.SetMusic_Artist(v.artist);
    library.SetMusic_Album(v.album);
    library.SetMusic_Track(v.track);
    library.SetMusic_Year(v.year);
    library.SetMusic_Comment(v.comment);
}

// Arguments run title, artist, album, year, track, comment, an order that differs from setAll's;
// the figures keep their defaults.
SongInfo texts(const char *title, const char *artist, const char *album, const char *year, const char *track,
               const char *comment)
{
    SongInfo info;
    info.title = u(title), info.artist = u(artist), info.album = u(album);
    info.year = u(year), info.track = u(track), info.comment = u(comment);
    return info;
}

class TagLibraryKinds : public ::testing::TestWithParam<SongFixture>
{
protected:
    // Each test gets a fresh temporary folder for its copies; SetUp calls DllEnterPoint(1) on the
    // shared instance and stops the test if the folder could not be made.
    void SetUp() override
    {
        TagLibrary::instance().DllEnterPoint(1);
        ASSERT_TRUE(dir.isValid());
    }
    QTemporaryDir dir;
};

} // namespace

// Reads each fixture unchanged. Texts, sample rate and channels must match exactly, duration
// within 30 ms, and bit rate within a tenth plus one, so an expected 320 allows 287 to 353.
TEST_P(TagLibraryKinds, ReadsTheFixturesTagsAndFigures)
{
    const SongFixture &f = GetParam();
    const SongInfo info = open(fixturePath(f.file));
    expectTexts(info, f.expected);
    EXPECT_EQ(info.sampleRate, f.expected.sampleRate);
    EXPECT_EQ(info.channels, f.expected.channels);
    EXPECT_NEAR(info.durationMs, f.expected.durationMs, 30);
    EXPECT_NEAR(info.bitRate, f.expected.bitRate, f.expected.bitRate / 10 + 1);
}

// Writes Chinese texts twice and reopens after each save, so the second save runs over tags this
// program wrote itself.
TEST_P(TagLibraryKinds, ChineseTagsSurviveSaveAndFreshOpen)
{
    const SongFixture &f = GetParam();
    const QString path = copyFixture(dir, f.file);
    ASSERT_FALSE(path.isEmpty());
    // The decoded sample count taken before any save is what shows the audio is untouched; it must
    // be positive for the final comparison to mean anything.
    const long long samplesBefore = decodedSamples(path);
    ASSERT_GT(samplesBefore, 0);
    // The figures of the untouched file, which are compared with those read after the first save.
    const SongInfo before = open(path);

    // The texts hold full-width brackets, a middle dot and a newline, and each must survive the
    // kind's text encoding.
    const SongInfo first = texts("我只在乎你", "邓丽君·测试", "难忘的歌曲（第二辑）", "1986", "11", "备注：第一行\n第二行");
    setAll(first);
    ASSERT_TRUE(TagLibrary::instance().SaveMusicFile(path));
    const SongInfo after = open(path);
    expectTexts(after, first);

    // A second save over the tags the program wrote, clearing one field.
    const SongInfo second = texts("但愿人长久", "王菲", "菲靡靡之音", "1995", "1", "");
    // The empty comment must read back as empty, so this save has to remove the first save's
    // comment rather than keep it.
    setAll(second);
    ASSERT_TRUE(TagLibrary::instance().SaveMusicFile(path));
    expectTexts(open(path), second);

    // Still the same, playable song.
    EXPECT_EQ(after.sampleRate, before.sampleRate);
    EXPECT_EQ(after.channels, before.channels);
    EXPECT_NEAR(after.durationMs, before.durationMs, 5);
    // Equal decoded sample counts after both saves show that rewriting the tags did not alter the
    // audio frames.
    EXPECT_EQ(decodedSamples(path), samplesBefore);
}

// Writes three broken files under the fixture's extension, so the kind is chosen as for a real
// song: an empty file, 4096 pseudo-random bytes, and the song's first 40 bytes.
TEST_P(TagLibraryKinds, DamagedFilesReadAsEmpty)
{
    const SongFixture &f = GetParam();
    const QString suffix = QFileInfo(QString::fromLatin1(f.file)).suffix();
    const QByteArray song = fileBytes(fixturePath(f.file));
    QByteArray random(4096, 0);
    quint32 seed = 12345;
    // Each byte is the top 8 bits of a linear congruential sequence from a fixed seed, so the
    // random file is the same on every run.
    for (char &c : random)
        c = char((seed = seed * 1103515245u + 12345u) >> 24);

    // For the cut header only the texts are required to be empty; its figures are not checked.
    const struct { const char *name; QByteArray bytes; bool figuresZero; } cases[] = {
        {"empty", QByteArray(), true},
        {"random", random, true},
        {"cut-in-header", song.left(40), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name) + QLatin1Char('.') + suffix);
        writeBytes(path, c.bytes);
        const SongInfo info = open(path);
        expectEmpty(info);
        if (c.figuresZero) {
            EXPECT_EQ(info.bitRate, 0);
            EXPECT_EQ(info.sampleRate, 0);
            EXPECT_EQ(info.durationMs, 0);
            EXPECT_EQ(info.channels, 0);
        }
        // Saving into it fails and leaves it as it was.
        TagLibrary::instance().SetMusic_Title(u("不该写入"));
        EXPECT_FALSE(TagLibrary::instance().SaveMusicFile(path));
        EXPECT_EQ(fileBytes(path), c.bytes);
    }
    // Cut in the middle of the audio: whatever is left is read without a crash.
    const QString half = dir.filePath(QLatin1String("half.") + suffix);
    writeBytes(half, song.left(song.size() / 2));
    const SongInfo info = open(half);
    EXPECT_GE(info.durationMs, 0);
}

// Each instance is named by the text after the first dot of its fixture file, so song.flac gives
// flac; test names must be unique, so no two fixtures may share that suffix.
INSTANTIATE_TEST_SUITE_P(EightKinds, TagLibraryKinds, ::testing::ValuesIn(songFixtures()),
                         [](const auto &info) { return QString::fromLatin1(info.param.file).section('.', 1).toStdString(); });

// Single tests with the same setup as the parameterised fixture.
class TagLibraryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TagLibrary::instance().DllEnterPoint(1);
        ASSERT_TRUE(dir.isValid());
    }
    QTemporaryDir dir;
};

TEST_F(TagLibraryTest, Id3v1WithGbkBytesReadsAsChinese)
{
    // The fixture's ID3v1 fields are GBK bytes, and reading must turn them into these Chinese
    // texts.
    const SongInfo info = open(fixturePath("id3v1-gbk.mp3"));
    expectTexts(info, texts("梅花三弄", "姜育恒", "再回首", "1988", "11", "国语老歌"));
    EXPECT_EQ(info.sampleRate, 44100);
}

TEST_F(TagLibraryTest, SavingKeepsAnOldId3v1InStep)
{
    const QString path = copyFixture(dir, "id3v1-gbk.mp3");
    TagLibrary::instance().OpenMusicFile(path);
    TagLibrary::instance().SetMusic_Title(u("新的歌名"));
    TagLibrary::instance().SetMusic_Artist(u("一个名字很长很长很长很长很长的歌手")); // 34 GBK bytes
    ASSERT_TRUE(TagLibrary::instance().SaveMusicFile(path));
    const SongInfo reread = open(path);
    EXPECT_EQ(reread.title, u("新的歌名"));
    EXPECT_EQ(reread.album, u("再回首")); // the new ID3v2 tag starts with what ID3v1 showed
    EXPECT_EQ(reread.comment, u("国语老歌"));

    // The ID3v1 tag at the end holds the new texts in GBK, the long one cut between characters.
    const QByteArray v1 = fileBytes(path).right(128);
    // The ID3v1 tag is the last 128 bytes: TAG, then 30-byte title, artist and album fields at
    // offsets 3, 33 and 63.
    ASSERT_TRUE(v1.startsWith("TAG"));
    EXPECT_EQ(gbkField(v1.mid(3, 30)), u("新的歌名"));
    // The 17-character artist is 34 GBK bytes; the 30-byte field keeps the first 15 characters, so
    // the cut falls between characters and no half character remains.
    EXPECT_EQ(gbkField(v1.mid(33, 30)), u("一个名字很长很长很长很长很长的"));
    EXPECT_EQ(gbkField(v1.mid(63, 30)), u("再回首")); // not set, kept
}

TEST_F(TagLibraryTest, WavWithRiffInfoOnly)
{
    // GBK bytes, as Chinese Windows tools write INFO, and UTF-8, as ffmpeg writes it.
    expectTexts(open(fixturePath("info-gbk.wav")), texts("天涯歌女", "周璇", "马路天使", "1937", "", ""));
    // song.wav holds the UTF-8 case, and its title must also read correctly.
    EXPECT_EQ(open(fixturePath("song.wav")).title, u("小城故事"));
}

TEST_F(TagLibraryTest, WavSavesBothItsTags)
{
    const QString path = copyFixture(dir, "info-gbk.wav");
    TagLibrary::instance().OpenMusicFile(path);
    TagLibrary::instance().SetMusic_Title(u("夜上海"));
    ASSERT_TRUE(TagLibrary::instance().SaveMusicFile(path));

    // Reopened with TagLib directly so that each tag is checked separately: the new title in both
    // tags, and in INFO the artist that this save did not set.
    TagLib::RIFF::WAV::File wav(QFile::encodeName(path).constData());
    ASSERT_TRUE(wav.hasID3v2Tag());
    ASSERT_TRUE(wav.hasInfoTag());
    // to8Bit(true) gives UTF-8 bytes, which fromStdString reads as UTF-8.
    EXPECT_EQ(QString::fromStdString(wav.ID3v2Tag()->title().to8Bit(true)), u("夜上海"));
    EXPECT_EQ(QString::fromStdString(wav.InfoTag()->title().to8Bit(true)), u("夜上海"));
    EXPECT_EQ(QString::fromStdString(wav.InfoTag()->artist().to8Bit(true)), u("周璇"));
}

TEST_F(TagLibraryTest, Mp3IsWrittenAsId3v23WithUtf16Text)
{
    const QString path = copyFixture(dir, "id3v1-gbk.mp3");
    TagLibrary::instance().OpenMusicFile(path);
    TagLibrary::instance().SetMusic_Title(u("Café 咖啡"));
    // A two-digit year and a track with a total must come back exactly as given, not reformatted.
    TagLibrary::instance().SetMusic_Year(u("98"));
    TagLibrary::instance().SetMusic_Track(u("3/12"));
    ASSERT_TRUE(TagLibrary::instance().SaveMusicFile(path));

    const QByteArray bytes = fileBytes(path);
    // ID3 followed by byte 3 is the header of an ID3v2.3 tag at the very start of the file.
    ASSERT_TRUE(bytes.startsWith("ID3\x03"));
    const qsizetype title = bytes.indexOf("TIT2");
    ASSERT_GT(title, 0);
    // A frame header is 10 bytes (ID, size and flags), so the byte after it is the text encoding.
    EXPECT_EQ(bytes.at(title + 10), '\x01'); // UTF-16 with a byte order mark
    const SongInfo info = open(path);
    EXPECT_EQ(info.title, u("Café 咖啡"));
    EXPECT_EQ(info.year, u("98"));
    EXPECT_EQ(info.track, u("3/12"));
}

TEST_F(TagLibraryTest, SaveWritesWhatWasRecordedSinceTheLastOpenIntoTheGivenPath)
{
    TagLibrary &library = TagLibrary::instance();
    const QString a = copyFixture(dir, "song.flac", "a");
    const QString b = copyFixture(dir, "song.mp3", "b");
    const QByteArray aBytes = fileBytes(a);

    library.OpenMusicFile(a);
    library.SetMusic_Title(u("写到乙"));
    EXPECT_EQ(library.GetMusic_Title(), u("童年")); // readers give what was read
    // Saving into b while a is the open song must leave a byte for byte unchanged and put the
    // recorded title into b.
    ASSERT_TRUE(library.SaveMusicFile(b));
    EXPECT_EQ(fileBytes(a), aBytes);
    const SongInfo written = open(b);
    EXPECT_EQ(written.title, u("写到乙"));
    EXPECT_EQ(written.artist, u("邓丽君")); // not recorded, so kept

    // A new open forgets what was recorded before it.
    library.OpenMusicFile(a);
    library.SetMusic_Artist(u("新歌手"));
    // Opening b discards the artist recorded against a, so this save writes nothing new and b
    // keeps its artist.
    library.OpenMusicFile(b);
    ASSERT_TRUE(library.SaveMusicFile(b));
    EXPECT_EQ(open(b).artist, u("邓丽君"));
}

TEST_F(TagLibraryTest, MissingFileGivesEmptyTextsAndZeroFigures)
{
    // A name that exists nowhere in the fresh folder.
    const QString path = dir.filePath("不存在.mp3");
    const SongInfo info = open(path);
    expectEmpty(info);
    // A zero sum means every figure is zero, provided none is negative.
    EXPECT_EQ(info.bitRate + info.sampleRate + info.durationMs + info.channels, 0);
    TagLibrary::instance().SetMusic_Title(u("x"));
    EXPECT_FALSE(TagLibrary::instance().SaveMusicFile(path));
    // A failed save must not create the missing file.
    EXPECT_FALSE(QFile::exists(path));
    // A folder named like a song is no song either.
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.mp3"));
    // A folder has the right extension but no audio, so its sample rate must read as zero.
    EXPECT_EQ(open(dir.filePath("folder.mp3")).sampleRate, 0);
}

TEST_F(TagLibraryTest, ReadOnlySongIsNotChanged)
{
    const QString path = copyFixture(dir, "song.ogg");
    const QByteArray bytes = fileBytes(path);
    // With only read bits set, the save cannot write, and the failed save must leave every byte as
    // it was.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    TagLibrary::instance().OpenMusicFile(path);
    TagLibrary::instance().SetMusic_Title(u("不可写"));
    EXPECT_FALSE(TagLibrary::instance().SaveMusicFile(path));
    EXPECT_EQ(fileBytes(path), bytes);
}

TEST_F(TagLibraryTest, SavingKeepsPermissionsAndLeavesNoTemporaryFile)
{
    const QString path = copyFixture(dir, "song.ape");
    // Group write is added so the mode differs from a plain default, which makes a save that
    // recreated the file with other permissions show up.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
    const QFile::Permissions mode = QFile::permissions(path);
    TagLibrary::instance().OpenMusicFile(path);
    TagLibrary::instance().SetMusic_Album(u("新专辑"));
    ASSERT_TRUE(TagLibrary::instance().SaveMusicFile(path));
    EXPECT_EQ(QFile::permissions(path), mode);
    // Hidden files included, only the song may remain in the folder, so any temporary file used
    // while saving must be gone.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(path).fileName()});
}

TEST_F(TagLibraryTest, MisnamedSongIsReadByItsContent)
{
    // FLAC content under an .mp3 name must still be read as FLAC, which its title and its 48000
    // sample rate show.
    const QString path = dir.filePath("really-a-flac.mp3");
    ASSERT_TRUE(QFile::copy(fixturePath("song.flac"), path));
    const SongInfo info = open(path);
    EXPECT_EQ(info.title, u("童年"));
    EXPECT_EQ(info.sampleRate, 48000);
}

TEST_F(TagLibraryTest, UpperCaseExtensionIsTheSameKind)
{
    const QString path = copyFixture(dir, "song.aac", "SONG");
    // The copy is renamed to SONG.AAC so that only the case of the extension differs.
    const QString upper = dir.filePath("SONG.AAC");
    ASSERT_TRUE(QFile::rename(path, upper));
    EXPECT_EQ(open(upper).title, u("青花瓷"));
}

TEST_F(TagLibraryTest, ReadInfoFromSeveralThreadsAtOnce)
{
    // Reference results are read on one thread first: one per fixture in songFixtures() order,
    // then the ID3v1 song, so serial[i] lines up with the loop below.
    std::vector<SongInfo> serial;
    for (const SongFixture &f : songFixtures())
        serial.push_back(TagLibrary::readInfo(fixturePath(f.file)));
    serial.push_back(TagLibrary::readInfo(fixturePath("id3v1-gbk.mp3")));

    std::vector<std::thread> threads;
    std::atomic<int> mismatches = 0;
    // Four threads each read every fixture 20 times; each differing title, duration or artist adds
    // one to the atomic count, which must stay zero.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int round = 0; round < 20; ++round) {
                size_t i = 0;
                for (const SongFixture &f : songFixtures()) {
                    const SongInfo info = TagLibrary::readInfo(fixturePath(f.file));
                    mismatches += info.title != serial[i].title || info.durationMs != serial[i].durationMs;
                    ++i;
                }
                // After the loop, i equals the number of fixtures, which is the index of the ID3v1
                // song's entry.
                mismatches += TagLibrary::readInfo(fixturePath("id3v1-gbk.mp3")).artist != serial[i].artist;
            }
        });
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(mismatches, 0);
}

TEST_F(TagLibraryTest, AdtsGetsOneId3v23TagInPlaceOfItsOld)
{
    const QString path = copyFixture(dir, "song.aac");
    const QByteArray before = fileBytes(path);
    // The fixture starts with an ID3v2.4 header, which the save must replace with a single v2.3
    // tag rather than add a second one.
    ASSERT_TRUE(before.startsWith("ID3\x04"));
    TagLibrary::instance().OpenMusicFile(path);
    TagLibrary::instance().SetMusic_Title(u("稻香"));
    ASSERT_TRUE(TagLibrary::instance().SaveMusicFile(path));

    const QByteArray after = fileBytes(path);
    EXPECT_TRUE(after.startsWith("ID3\x03"));
    EXPECT_EQ(after.count("ID3"), 1);
    // The frames behind the tag are the old ones, byte for byte.
    const QByteArray frames = before.mid(before.indexOf("\xFF\xF1"));
    EXPECT_TRUE(after.endsWith(frames));
    EXPECT_EQ(open(path).artist, u("周杰伦"));
}

TEST_F(TagLibraryTest, AdtsWithOnlyAnId3v1TagAtItsEnd)
{
    // Builds an ADTS stream with no leading tag: the frames of song.aac followed by the 128-byte
    // ID3v1 tag of the GBK mp3.
    const QByteArray song = fileBytes(fixturePath("song.aac"));
    const QByteArray frames = song.mid(song.indexOf("\xFF\xF1"));
    const QByteArray id3v1 = fileBytes(fixturePath("id3v1-gbk.mp3")).right(128);
    const QString path = dir.filePath("老歌.aac");
    writeBytes(path, frames + id3v1);
    const SongInfo before = open(path);
    EXPECT_EQ(before.title, u("梅花三弄"));
    EXPECT_EQ(before.sampleRate, 48000);

    TagLibrary::instance().SetMusic_Title(u("新歌"));
    ASSERT_TRUE(TagLibrary::instance().SaveMusicFile(path));
    const QByteArray after = fileBytes(path);
    // The save puts an ID3v2.3 tag at the front and also rewrites the title in the trailing ID3v1
    // tag in GBK.
    EXPECT_TRUE(after.startsWith("ID3\x03"));
    EXPECT_EQ(gbkField(after.right(128).mid(3, 30)), u("新歌"));
    EXPECT_EQ(after.right(128).mid(33), id3v1.mid(33)); // the rest of the old tag unchanged
    const SongInfo reread = open(path);
    EXPECT_EQ(reread.title, u("新歌"));
    EXPECT_EQ(reread.artist, u("姜育恒"));
    // Equal durations show that the tag added at the front is not counted as audio.
    EXPECT_EQ(reread.durationMs, before.durationMs);
}
