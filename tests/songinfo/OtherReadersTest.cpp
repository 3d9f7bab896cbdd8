// Songs as the world's taggers and encoders write them are read as mutagen and FFmpeg read
// them: each case is made as a small file at test time, read through the tag library, and the
// same file read by the independent readers, which must agree with the texts expected.
#include "SongFixtures.h"
#include "TagFixtures.h"
#include "common/TestPaths.h"
#include "songinfo/Id3v2Repair.h"
#include "songinfo/ReadStream.h"
#include "songinfo/TagLibrary.h"
#include <QFile>
#include <functional>
#include <gtest/gtest.h>

using namespace TagFixtures;

namespace {

QString u(const char *text) { return QString::fromUtf8(text); }

// How the independent readers judge a case.
enum Judge {
    Mutagen = 1,  // mutagen reads the expected texts
    Ffmpeg = 2,   // FFmpeg reads them too
    Legacy = 4,   // the readers give 8-bit texts as Latin-1: their bytes are the GB18030 form
    Twin = 8,     // the readers skip the mended frames; they read the twin without the flaw
};

struct Expected
{
    QString title, artist, album, year, track, comment;
};

struct ReadCase
{
    const char *name;
    const char *suffix;
    std::function<QByteArray()> bytes;
    Expected expected;
    int judge;
    std::function<QByteArray()> twin = nullptr;
    const char *twinSuffix = nullptr; // when the twin is of another kind
};

void PrintTo(const ReadCase &c, std::ostream *os) { *os << c.name; }

QByteArray mp3() { return audioOf(QStringLiteral("song.mp3")); }

// A v2.3 text frame in UTF-16 with a byte-order mark.
QByteArray text3(const char *id, const char *value, quint16 flags = 0)
{
    return frame(id, '\x01' + utf16(u(value)), 3, flags);
}

QByteArray comment3(const char *value, bool bom = true)
{
    return frame("COMM", "\x01" "eng" + utf16(QString(), bom) + QByteArray(2, '\0') + utf16(u(value), bom));
}

// The texts most cases hold besides their flaw.
QByteArray usualFrames3()
{
    return text3("TPE1", "邓丽君") + text3("TALB", "经典老歌") + text3("TYER", "1977") + text3("TRCK", "3")
           + comment3("老歌注释");
}

const Expected Usual{"月亮代表我的心", "邓丽君", "经典老歌", "1977", "3", "老歌注释"};

// iTunes 8.1 wrote 2.4 tags with plain frame sizes. A size of 256 bytes or more whose bytes
// are all below 0x80 reads as a smaller syncsafe one; a frame id where the smaller size ends,
// or none where the plain one does, makes TagLib and FFmpeg take the smaller one.
QByteArray itunesPlain(const char *id, const QByteArray &body) { return frame(id, body, 4, 0, Sizes::Plain); }

QByteArray itunesTexts()
{
    return itunesPlain("TIT2", "\x03" + u("月亮代表我的心").toUtf8()) + itunesPlain("TPE1", "\x01" + utf16(u("邓丽君")))
           + itunesPlain("TALB", "\x03" + u("经典老歌").toUtf8()) + itunesPlain("TDRC", QByteArray("\x00" "1977", 5))
           + itunesPlain("TRCK", QByteArray("\x00" "3", 2));
}

// Its CDDB ids first (hex digits, which look like a frame id wherever the smaller size ends),
// the cover last.
QByteArray itunesCddbFirst()
{
    QByteArray cddb("\x00iTunes_CDDB_IDs\x00" "11+", 20);
    while (cddb.size() < 0x150)
        cddb += "F4A46E4B9C8D4D1FB7E8E3E2A83C5A5D+";
    cddb.resize(0x150);
    QByteArray cover = QByteArray("\x00image/jpeg\x00\x03\x00", 14) + "\xFF\xD8\xFF\xE0";
    for (int i = 0; cover.size() < 131693; ++i)
        cover += char(i * 7);
    return id3v2(itunesPlain("TXXX", cddb) + itunesTexts()
                     + itunesPlain("COMM", QByteArray("\x03" "eng\0", 5) + u("老歌注释").toUtf8()) + itunesPlain("APIC", cover),
                 4)
           + mp3();
}

// A long comment last, before the padding: 320 bytes, read as 192.
QString longComment() { return u("老歌注释").repeated(38) + u("完结篇"); }

QByteArray itunesLongCommentLast()
{
    QByteArray comment = QByteArray("\x01" "eng", 4) + utf16(QString()) + QByteArray(2, '\0') + utf16(longComment());
    return id3v2(itunesTexts() + itunesPlain("COMM", comment), 4) + mp3();
}

// ID3v1.0: a comment of 30 bytes and no track.
QByteArray gbId3v10()
{
    return id3v1(gb18030(u("梅花三弄")), gb18030(u("姜育恒")), gb18030(u("再回首")), "1988", gb18030(u("中文注释")));
}

// The grouping byte stands before the frame's text.
QByteArray groupingFrames(bool grouped)
{
    const QByteArray group = grouped ? QByteArray("\x07") : QByteArray();
    return id3v2(frame("TIT2", group + '\x01' + utf16(u("月亮代表我的心")), 3, grouped ? 0x0020 : 0) + usualFrames3())
           + mp3();
}

QByteArray grouping4(bool grouped)
{
    const QByteArray group = grouped ? QByteArray("\x07") : QByteArray();
    return id3v2(frame("TIT2", group + "\x03" + u("月亮代表我的心").toUtf8(), 4, grouped ? 0x0040 : 0)
                     + frame("TPE1", "\x03" + u("邓丽君").toUtf8(), 4)
                     + frame("TALB", group + "\x03" + u("经典老歌").toUtf8(), 4, grouped ? 0x0040 : 0),
                 4)
           + mp3();
}

QByteArray flacWith(const FlacBlock &extra)
{
    QByteArray frames;
    QList<FlacBlock> blocks = flacBlocks(QStringLiteral("song.flac"), &frames);
    blocks.insert(1, extra);
    return flac(blocks, frames);
}

// An Ogg song that ffmpeg encodes from the WAV fixture with the usual texts.
QByteArray oggOf(const QStringList &codec)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("song.ogg"));
    const QStringList texts = {"-metadata", u("title=童年"), "-metadata", u("artist=罗大佑"), "-metadata",
                               u("album=之乎者也"), "-metadata", "date=1982", "-metadata", "track=6"};
    const QStringList input = {"-i", fixturePath(QStringLiteral("song.wav")), "-map_metadata", "-1"};
    if (!runFfmpeg(input + codec + texts + QStringList{out}))
        return {};
    return fileBytes(out);
}

const std::vector<ReadCase> &readCases()
{
    static const std::vector<ReadCase> cases = {
        {"id3v1_0_gb18030_comment", "mp3",
         [] { return mp3() + gbId3v10(); },
         {"梅花三弄", "姜育恒", "再回首", "1988", "", "中文注释"}, Mutagen | Legacy},
        // mutagen reads no ID3v1 tag after ADTS frames, the same tag after MPEG frames.
        {"adts_id3v1_0_gb18030_comment", "aac", [] { return audioOf(QStringLiteral("song.aac")) + gbId3v10(); },
         {"梅花三弄", "姜育恒", "再回首", "1988", "", "中文注释"}, Twin | Mutagen | Legacy, [] { return mp3() + gbId3v10(); }, "mp3"},
        {"id3v1_1_latin1_fields", "mp3",
         [] { return mp3() + id3v1(latin1(u("pâté")), latin1(u("Beyoncé")), "Album", "2001", latin1(u("café")), 5); },
         {"pâté", "Beyoncé", "Album", "2001", "5", "café"}, Mutagen},
        // FFmpeg takes the smaller sizes here too.
        {"itunes_8_1_cddb_first", "mp3", itunesCddbFirst, Usual, Mutagen},
        {"itunes_8_1_long_comment_last", "mp3", itunesLongCommentLast, {"月亮代表我的心", "邓丽君", "经典老歌", "1977", "3", longComment()},
         Mutagen | Ffmpeg},
        {"zero_size_frame", "mp3",
         [] { return id3v2(frame("TCOM", {}) + text3("TIT2", "月亮代表我的心") + usualFrames3()) + mp3(); }, Usual,
         Mutagen | Ffmpeg},
        {"zero_size_popm", "mp3",
         [] { return id3v2(text3("TIT2", "月亮代表我的心") + frame("POPM", {}) + usualFrames3()) + mp3(); }, Usual,
         Mutagen | Ffmpeg},
        {"zero_size_rvad", "mp3",
         [] { return id3v2(frame("RVAD", {}) + text3("TIT2", "月亮代表我的心") + usualFrames3()) + mp3(); }, Usual,
         Mutagen | Ffmpeg},
        {"tyer_in_v2_4", "mp3",
         [] {
             return id3v2(frame("TIT2", "\x03" + u("月亮代表我的心").toUtf8(), 4) + frame("TYER", QByteArray("\x00" "1977", 5), 4), 4)
                    + mp3();
         },
         {"月亮代表我的心", "", "", "1977", "", ""}, Mutagen | Ffmpeg},
        {"bom_only_year", "mp3",
         [] { return id3v2(text3("TIT2", "月亮代表我的心") + frame("TYER", "\x01\xFE\xFF") + text3("TPE1", "邓丽君")) + mp3(); },
         {"月亮代表我的心", "邓丽君", "", "", "", ""}, Mutagen | Ffmpeg},
        // FFmpeg keeps the second mark as a character.
        {"byte_order_marks_only_year_v2_4", "mp3",
         [] {
             return id3v2(frame("TIT2", "\x03" + u("月亮代表我的心").toUtf8(), 4) + frame("TDRC", "\x01\xFF\xFE\xFF\xFE", 4), 4)
                    + mp3();
         },
         {"月亮代表我的心", "", "", "", "", ""}, Mutagen},
        {"grouping_identity_v2_3", "mp3", [] { return groupingFrames(true); }, Usual, Twin | Mutagen | Ffmpeg,
         [] { return groupingFrames(false); }},
        {"grouping_identity_v2_4", "mp3", [] { return grouping4(true); }, {"月亮代表我的心", "邓丽君", "经典老歌", "", "", ""},
         Twin | Mutagen | Ffmpeg, [] { return grouping4(false); }},
        {"utf16_without_bom", "mp3",
         [] {
             const auto plain = [](const char *id, const char *value) { return frame(id, '\x01' + utf16(u(value), false)); };
             return id3v2(plain("TIT2", "月亮代表我的心") + plain("TPE1", "邓丽君") + plain("TALB", "经典老歌")
                          + plain("TYER", "1977") + plain("TRCK", "3") + comment3("老歌注释", false))
                    + mp3();
         },
         Usual, Mutagen},
        {"latin1_frames", "mp3",
         [] {
             return id3v2(frame("TIT2", '\x00' + latin1(u("pâté"))) + frame("TPE1", '\x00' + gb18030(u("邓丽君")))
                          + frame("TALB", '\x00' + latin1(u("Beyoncé Knowles"))))
                    + mp3();
         },
         {"pâté", "邓丽君", "Beyoncé Knowles", "", "", ""}, Mutagen | Ffmpeg | Legacy},
        {"ogg_flac", "ogg", [] { return oggOf({"-c:a", "flac"}); }, {"童年", "罗大佑", "之乎者也", "1982", "6", ""},
         Mutagen | Ffmpeg},
        {"ogg_speex", "ogg", [] { return oggOf({"-c:a", "libspeex"}); }, {"童年", "罗大佑", "之乎者也", "1982", "6", ""},
         Mutagen | Ffmpeg},
        {"flac_empty_application_block", "flac", [] { return flacWith({2, {}}); },
         {"童年", "罗大佑", "之乎者也", "1982", "6", "FLAC 注释"}, Mutagen | Ffmpeg},
        {"flac_empty_reserved_block", "flac", [] { return flacWith({100, {}}); },
         {"童年", "罗大佑", "之乎者也", "1982", "6", "FLAC 注释"}, Mutagen | Ffmpeg},
        {"adts_first_frame_cut", "aac", [] { return audioOf(QStringLiteral("song.aac")).mid(37); }, {"", "", "", "", "", ""},
         Mutagen | Ffmpeg},
    };
    return cases;
}

class OtherReadersTest : public SongFolderTest, public ::testing::WithParamInterface<ReadCase>
{
};

QString ffmpegText(const QMultiMap<QString, QString> &tags, const QString &field)
{
    const QMap<QString, QStringList> names = {{"title", {"title"}},   {"artist", {"artist"}},
                                              {"album", {"album"}},   {"year", {"date"}},
                                              {"track", {"track"}},   {"comment", {"comment", "description"}}};
    for (const QString &name : names.value(field))
        if (tags.contains(name))
            return tags.value(name);
    return {};
}

// Whether a reader's text is the expected one, or, for 8-bit texts, its GB18030 bytes read as
// Latin-1.
bool sameText(const QString &read, const QString &expected, bool legacy)
{
    return read == expected || (legacy && !expected.isEmpty() && read.toLatin1() == gb18030(expected)
                                && read == QString::fromLatin1(read.toLatin1()));
}

} // namespace

TEST_P(OtherReadersTest, ReadsWhatMutagenAndFfmpegRead)
{
    const ReadCase &c = GetParam();
    const QString path = dir.filePath(QStringLiteral("歌曲.") + QLatin1String(c.suffix));
    const QByteArray bytes = c.bytes();
    ASSERT_FALSE(bytes.isEmpty());
    writeBytes(path, bytes);
    QString judged = path;
    if (c.judge & Twin) {
        judged = dir.filePath(QStringLiteral("对照.") + QString::fromLatin1(c.twinSuffix ? c.twinSuffix : c.suffix));
        writeBytes(judged, c.twin());
    }

    const SongInfo read = TagLibrary::readInfo(path);
    const QMap<QString, QString> mutagen = mutagenRead(judged);
    ASSERT_FALSE(mutagen.contains("error")) << mutagen.value("error").toStdString();
    const QMultiMap<QString, QString> ffmpeg = ffmpegTags(judged);
    const Expected &e = c.expected;
    const std::pair<const char *, std::pair<QString, QString>> fields[] = {
        {"title", {e.title, read.title}}, {"artist", {e.artist, read.artist}}, {"album", {e.album, read.album}},
        {"year", {e.year, read.year}},    {"track", {e.track, read.track}},   {"comment", {e.comment, read.comment}}};
    for (const auto &[field, values] : fields) {
        SCOPED_TRACE(field);
        const QString &expected = values.first;
        EXPECT_EQ(values.second, expected);
        EXPECT_TRUE(sameText(mutagen.value(field), expected, c.judge & Legacy)) << mutagen.value(field).toStdString();
        if (c.judge & Ffmpeg) {
            EXPECT_TRUE(sameText(ffmpegText(ffmpeg, field), expected, c.judge & Legacy))
                << ffmpegText(ffmpeg, field).toStdString();
        }
    }
    // A song that plays gets its figures.
    EXPECT_GT(read.sampleRate, 0);
    EXPECT_EQ(read.sampleRate, (judged == path ? mutagen : mutagenRead(path)).value("sample_rate").toInt());
    EXPECT_EQ(read.sampleRate, ffmpegSampleRate(path));
    EXPECT_GT(read.durationMs, 900);
    EXPECT_GT(read.bitRate, 0);
}

INSTANTIATE_TEST_SUITE_P(Forms, OtherReadersTest, ::testing::ValuesIn(readCases()),
                         [](const auto &info) { return std::string(info.param.name); });

namespace {

QByteArray id3v2Of(const QByteArray &bytes)
{
    const auto b = [&](int i) { return int(uchar(bytes[i])); };
    return bytes.left(10 + (b(6) << 21 | b(7) << 14 | b(8) << 7 | b(9)));
}

} // namespace

// Tags other readers and TagLib read alike are left as they are: the fixtures' own 2.3 and 2.4
// tags and a 2.4 tag whose frames are all small enough to read the same either way.
TEST(Id3v2Repair, WellFormedTagsNeedNone)
{
    EXPECT_TRUE(Id3v2Repair::repair(id3v2Of(fileBytes(fixturePath(QStringLiteral("song.mp3"))))).isEmpty());
    EXPECT_TRUE(Id3v2Repair::repair(id3v2Of(fileBytes(fixturePath(QStringLiteral("song.aac"))))).isEmpty());
    EXPECT_TRUE(Id3v2Repair::repair(id3v2(usualFrames3() + text3("TIT2", "月亮代表我的心"))).isEmpty());
    const QByteArray small = frame("TIT2", "\x03" + u("月亮").toUtf8(), 4) + frame("TPE1", "\x03" + u("邓丽君").toUtf8(), 4);
    EXPECT_TRUE(Id3v2Repair::repair(id3v2(small, 4)).isEmpty());
    const QByteArray repaired = Id3v2Repair::repair(id3v2Of(itunesCddbFirst()));
    EXPECT_EQ(repaired.size(), id3v2Of(itunesCddbFirst()).size());
}

// The repairs that make TagLib read what other readers read are the reading's: a save gets the
// bytes the file holds (and the one repair it always had).
using ReadingRepairsTest = SongFolderTest;

TEST_F(ReadingRepairsTest, AreNotTheSaves)
{
    const QString path = dir.filePath(QStringLiteral("零字节帧.mp3"));
    writeBytes(path, id3v2(frame("TCOM", {}) + text3("TIT2", "月亮代表我的心") + usualFrames3()) + mp3());
    EXPECT_TRUE(ReadStream(QFile::encodeName(path)).repairs().isEmpty());
    EXPECT_EQ(ReadStream(QFile::encodeName(path), ReadStream::ReadingRepairs).repairs().size(), 1);
    EXPECT_EQ(TagLibrary::readInfo(path).title, u("月亮代表我的心"));
}
