// Tags and headers in forms other programs write and TagLib misreads: each is read as other
// readers read it, and a save keeps every frame the user did not change.
#include "SongFixtures.h"
#include "TagFixtures.h"
#include "common/TestPaths.h"
#include "songinfo/TagLibrary.h"
#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

QString u(const char *text) { return QString::fromUtf8(text); }

using TagFixtures::be32;
using TagFixtures::syncsafe;

quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFF;
    for (const char c : bytes) {
        crc ^= uchar(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320 & (0u - (crc & 1)));
    }
    return ~crc;
}

// One frame; version 4 sizes are syncsafe.
QByteArray frame(const char *id, const QByteArray &body, int version = 3)
{
    return QByteArray(id) + (version == 4 ? syncsafe(body.size()) : be32(body.size())) + QByteArray(2, '\0') + body;
}

// A text frame in UTF-16 with a byte-order mark (2.3) or UTF-8 (2.4).
QByteArray text(const char *id, const char *value, int version = 3)
{
    if (version == 4)
        return frame(id, '\x03' + QByteArray(value), 4);
    const QString s = u(value);
    return frame(id, QByteArray("\x01\xFF\xFE", 3) + QByteArray(reinterpret_cast<const char *>(s.utf16()), s.size() * 2));
}

QByteArray comment(const char *value)
{
    const QString s = u(value);
    return frame("COMM", QByteArray("\x01" "eng" "\xFF\xFE\0\0\xFF\xFE", 10)
                             + QByteArray(reinterpret_cast<const char *>(s.utf16()), s.size() * 2));
}

enum class Extended { None, Plain, WithCrc };

// An ID3v2 tag holding frames, with 64 bytes of padding.
QByteArray id3v2(const QByteArray &frames, int version, Extended extended = Extended::None, bool unsync = false)
{
    const QByteArray padding(64, '\0');
    QByteArray body;
    if (extended == Extended::Plain)
        body = be32(6) + QByteArray(2, '\0') + be32(padding.size());
    else if (extended == Extended::WithCrc)
        body = be32(10) + QByteArray("\x80\0", 2) + be32(padding.size()) + be32(crc32(frames));
    body += frames + padding;
    if (unsync)
        body = TagFixtures::unsynchronised(body);
    const char flags = char((extended != Extended::None ? 0x40 : 0) | (unsync ? 0x80 : 0));
    return QByteArray("ID3") + char(version) + '\0' + flags + syncsafe(body.size()) + body;
}

// A fixture's bytes without the ID3v2 tag at its start.
QByteArray withoutId3v2(const QString &fixture)
{
    const QByteArray bytes = fileBytes(fixturePath(fixture));
    if (!bytes.startsWith("ID3"))
        return bytes;
    const auto b = [&](int i) { return quint32(uchar(bytes[i])); };
    return bytes.mid(10 + (b(6) << 21 | b(7) << 14 | b(8) << 7 | b(9)));
}

QByteArray standardFrames()
{
    return text("TIT2", "月亮代表我的心") + text("TPE1", "邓丽君") + text("TALB", "经典老歌") + text("TYER", "1977")
           + comment("老歌注释") + frame("PRIV", QByteArray("quavermoor.test\0private-bytes", 29));
}

struct ExtendedCase
{
    const char *name;
    const char *fixture;
    Extended extended;
    bool unsync;
};

void PrintTo(const ExtendedCase &c, std::ostream *os) { *os << c.name; }

class ExtendedHeaderTest : public SongFolderTest, public ::testing::WithParamInterface<ExtendedCase>
{
};

// The editor's save: every value shown passed back, one of them changed.
bool saveTitleAsEditor(const QString &path, const QString &title)
{
    TagLibrary &library = TagLibrary::instance();
    library.OpenMusicFile(path);
    library.SetMusic_Title(title);
    library.SetMusic_Artist(library.GetMusic_Artist());
    library.SetMusic_Album(library.GetMusic_Album());
    library.SetMusic_Track(library.GetMusic_Track());
    library.SetMusic_Year(library.GetMusic_Year());
    library.SetMusic_Comment(library.GetMusic_Comment());
    return library.SaveMusicFile(path);
}

} // namespace

// Other taggers write ID3v2.3 extended headers, whose size TagLib 1.13 reads as 2.4's; the
// whole tag then read as blank, and a save dropped the fields the user never saw.
TEST_P(ExtendedHeaderTest, TagIsReadAndKeptBySave)
{
    const ExtendedCase &c = GetParam();
    const QString path = dir.filePath(QStringLiteral("扩展头.") + QString::fromLatin1(c.fixture).section('.', 1));
    writeBytes(path, id3v2(standardFrames(), 3, c.extended, c.unsync) + withoutId3v2(c.fixture));
    const SongInfo read = TagLibrary::readInfo(path);
    EXPECT_EQ(read.title, u("月亮代表我的心"));
    EXPECT_EQ(read.artist, u("邓丽君"));
    EXPECT_EQ(read.album, u("经典老歌"));
    EXPECT_EQ(read.year, u("1977"));
    EXPECT_EQ(read.comment, u("老歌注释"));
    EXPECT_GT(read.durationMs, 900);

    ASSERT_TRUE(saveTitleAsEditor(path, u("新的标题")));
    const SongInfo saved = TagLibrary::readInfo(path);
    EXPECT_EQ(saved.title, u("新的标题"));
    EXPECT_EQ(saved.artist, u("邓丽君"));
    EXPECT_EQ(saved.album, u("经典老歌"));
    EXPECT_EQ(saved.year, u("1977"));
    EXPECT_EQ(saved.comment, u("老歌注释"));
    EXPECT_EQ(saved.durationMs, read.durationMs);
    EXPECT_TRUE(fileBytes(path).contains(QByteArray("quavermoor.test\0private-bytes", 29)));
    const QMultiMap<QString, QString> seen = ffmpegTags(path);
    EXPECT_EQ(seen.values("title"), QStringList{u("新的标题")});
    EXPECT_EQ(seen.values("artist"), QStringList{u("邓丽君")});
}

INSTANTIATE_TEST_SUITE_P(Forms, ExtendedHeaderTest,
                         ::testing::Values(ExtendedCase{"mp3", "song.mp3", Extended::Plain, false},
                                           ExtendedCase{"mp3_crc", "song.mp3", Extended::WithCrc, false},
                                           ExtendedCase{"mp3_crc_unsync", "song.mp3", Extended::WithCrc, true},
                                           ExtendedCase{"aac", "song.aac", Extended::Plain, false}),
                         [](const auto &info) { return std::string(info.param.name); });

using ForeignTagsTest = SongFolderTest;

// TagLib leaves out of a 2.3 tag the frames 2.3 lacks (TDRL, TSST, ...) and out of any save the
// 2.3 frames 2.4 dropped (RVAD, ...); each stays, and the year comes from a release time when
// there is no recording time.
TEST_F(ForeignTagsTest, SaveKeepsFramesTagLibWouldLeaveOut)
{
    struct Case
    {
        const char *name;
        QByteArray tag;
        const char *year;
        QByteArray kept;
    } cases[] = {
        {"2.4 with TDRL", id3v2(text("TIT2", "旧标题", 4) + text("TDRL", "1977", 4) + text("TSST", "第一面", 4), 4),
         "1977", "TSST"},
        {"2.3 with TORY", id3v2(text("TIT2", "旧标题") + text("TORY", "1980") + frame("RVAD", QByteArray("\x03\x10\x01\x02\x03\x04", 6)), 3),
         "1980", QByteArray("RVAD\0\0\0\x06", 8)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath("年份.mp3");
        writeBytes(path, c.tag + withoutId3v2("song.mp3"));
        EXPECT_EQ(TagLibrary::readInfo(path).year, u(c.year));
        ASSERT_TRUE(saveTitleAsEditor(path, u("新标题")));
        const SongInfo saved = TagLibrary::readInfo(path);
        EXPECT_EQ(saved.title, u("新标题"));
        EXPECT_EQ(saved.year, u(c.year));
        EXPECT_TRUE(fileBytes(path).contains(c.kept));
    }
}

// A changed year leaves no older time behind that would be read, or shown by FFmpeg, instead.
TEST_F(ForeignTagsTest, NewYearReplacesTheReleaseTime)
{
    const QString path = dir.filePath("年份.mp3");
    writeBytes(path, id3v2(text("TIT2", "标题", 4) + text("TDRL", "1977", 4), 4) + withoutId3v2("song.mp3"));
    for (const char *year : {"2001", ""}) {
        SCOPED_TRACE(year);
        TagEdits edits;
        edits.year = u(year);
        ASSERT_TRUE(TagLibrary::writeTags(path, edits));
        EXPECT_EQ(TagLibrary::readInfo(path).year, u(year));
        EXPECT_EQ(ffmpegTags(path).values("date"), *year ? QStringList{u(year)} : QStringList());
        EXPECT_EQ(TagLibrary::readInfo(path).title, u("标题"));
    }
}

// A frame TagLib cannot read stops its reading, and a save would drop it and every frame after
// it: the save is refused and the file stays as it was.
TEST_F(ForeignTagsTest, SaveThatWouldDropUnreadFramesIsRefused)
{
    const QString path = dir.filePath("坏帧.mp3");
    const QByteArray song = id3v2(text("TIT2", "标题") + text("Tx!2", "怪帧") + text("TPE1", "歌手"), 3)
                            + withoutId3v2("song.mp3");
    writeBytes(path, song);
    EXPECT_EQ(TagLibrary::readInfo(path).title, u("标题"));
    TagSaveError error;
    TagEdits edits;
    edits.title = u("新标题");
    EXPECT_FALSE(TagLibrary::writeTags(path, edits, &error));
    EXPECT_EQ(error.cause(), TagSaveError::Unreadable);
    EXPECT_EQ(fileBytes(path), song);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"坏帧.mp3"});
}

namespace {

// A WAV that ffmpeg wrote to a pipe: it cannot go back to fill in its sizes.
QString wavThroughPipe(const QTemporaryDir &dir)
{
    const QString path = dir.filePath("管道.wav");
    QProcess ffmpeg;
    ffmpeg.setStandardOutputFile(path);
    ffmpeg.start("ffmpeg", {"-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                            "sine=frequency=440:sample_rate=22050:duration=2", "-ac", "1", "-c:a", "pcm_s16le",
                            "-metadata", "title=管道里的歌", "-metadata", "artist=歌手", "-f", "wav", "pipe:1"});
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0 ? path : QString();
}

} // namespace

// Sizes of 0xFFFFFFFF, or a RIFF size that claims more than the file holds, read as "to the end
// of the file", as FFmpeg reads them; the tags come with them, and a save keeps the song whole.
TEST_F(ForeignTagsTest, WavWithSizesBeyondItsEnd)
{
    const QString piped = wavThroughPipe(dir);
    ASSERT_FALSE(piped.isEmpty());
    const QByteArray bytes = fileBytes(piped);
    ASSERT_EQ(bytes.mid(4, 4), QByteArray(4, '\xFF')); // what makes this fixture
    const qsizetype data = bytes.indexOf("data");
    ASSERT_GT(data, 0);
    QByteArray claimsMore = bytes;
    claimsMore.replace(4, 4, QByteArray::fromHex("00001000"));     // 1 MiB
    claimsMore.replace(data + 4, 4, QByteArray::fromHex("00000f00")); // just under
    const QString longer = dir.filePath("过长.wav");
    writeBytes(longer, claimsMore);
    const long long samples = decodedSamples(piped);
    ASSERT_EQ(samples, 44100);

    for (const QString &path : {piped, longer}) {
        SCOPED_TRACE(path.toStdString());
        const SongInfo read = TagLibrary::readInfo(path);
        EXPECT_EQ(read.title, u("管道里的歌"));
        EXPECT_EQ(read.artist, u("歌手"));
        EXPECT_EQ(read.sampleRate, 22050);
        EXPECT_NEAR(read.durationMs, 2000, 5);
        EXPECT_NEAR(read.bitRate, 353, 1);

        TagEdits edits;
        edits.title = u("新标题");
        ASSERT_TRUE(TagLibrary::writeTags(path, edits));
        const SongInfo saved = TagLibrary::readInfo(path);
        EXPECT_EQ(saved.title, u("新标题"));
        EXPECT_EQ(saved.artist, u("歌手"));
        EXPECT_NEAR(saved.durationMs, 2000, 5);
        EXPECT_EQ(decodedSamples(path), samples);
        EXPECT_EQ(ffmpegTags(path).values("title"), QStringList{u("新标题")});
    }
}

namespace {

QByteArray lyricsField(const char *id, const QByteArray &text)
{
    return QByteArray(id) + QByteArray::number(text.size()).rightJustified(5, '0') + text;
}

QByteArray lyrics3(const QByteArray &fields)
{
    const QByteArray block = "LYRICSBEGIN" + fields;
    return block + QByteArray::number(block.size()).rightJustified(6, '0') + "LYRICS200";
}

// The Lyrics3 v2.00 fields before the ID3v1 tag at the end of bytes; empty when there is no block.
QMap<QByteArray, QByteArray> lyricsFields(const QByteArray &bytes)
{
    QMap<QByteArray, QByteArray> fields;
    const qsizetype end = bytes.size() - 128;
    if (bytes.mid(end, 3) != "TAG" || bytes.mid(end - 9, 9) != "LYRICS200")
        return fields;
    const qsizetype start = end - 15 - bytes.mid(end - 15, 6).toLongLong();
    if (bytes.mid(start, 11) != "LYRICSBEGIN")
        return fields;
    for (qsizetype at = start + 11; at < end - 15;) {
        const qsizetype size = bytes.mid(at + 3, 5).toLongLong();
        fields.insert(bytes.mid(at, 3), bytes.mid(at + 8, size));
        at += 8 + size;
    }
    return fields;
}

} // namespace

// Players that read Lyrics3 show its title, artist and album: a save leaves no old copy there,
// and the lyrics and the fields not changed stay.
TEST_F(ForeignTagsTest, SaveUpdatesTheLyrics3Block)
{
    const QByteArray song = fileBytes(fixturePath("id3v1-gbk.mp3"));
    ASSERT_EQ(song.mid(song.size() - 128, 3), "TAG");
    const QByteArray lyrics = "[00:00.50]OldLyrics";
    const QByteArray block = lyrics3(lyricsField("IND", "10") + lyricsField("LYR", lyrics) + lyricsField("ETT", "OldTitle")
                                     + lyricsField("EAR", "OldArtist") + lyricsField("EAL", "OldAlbum"));
    const QString path = dir.filePath("歌词.mp3");
    writeBytes(path, song.left(song.size() - 128) + block + song.right(128));
    ASSERT_EQ(lyricsFields(fileBytes(path)).value("ETT"), "OldTitle");

    TagEdits edits;
    edits.title = u("新标题"), edits.album = QString();
    ASSERT_TRUE(TagLibrary::writeTags(path, edits));
    const QByteArray saved = fileBytes(path);
    EXPECT_FALSE(saved.contains("OldTitle"));
    EXPECT_FALSE(saved.contains("OldAlbum"));
    const QMap<QByteArray, QByteArray> fields = lyricsFields(saved);
    EXPECT_EQ(fields.keys(), (QList<QByteArray>{"EAR", "ETT", "IND", "LYR"}));
    EXPECT_EQ(fields.value("ETT"), QByteArray::fromHex("d0c2b1eacce2")); // 新标题 in GBK
    EXPECT_EQ(fields.value("EAR"), "OldArtist");
    EXPECT_EQ(fields.value("LYR"), lyrics);
    const SongInfo read = TagLibrary::readInfo(path);
    EXPECT_EQ(read.title, u("新标题"));
    EXPECT_EQ(read.album, QString());
    EXPECT_EQ(read.artist, u("姜育恒"));
    EXPECT_EQ(decodedSamples(path), decodedSamples(fixturePath("id3v1-gbk.mp3")));
}
