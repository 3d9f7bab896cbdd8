/*
 * Makes songs with ffmpeg holding "Old" values in every field, saves Chinese values through
 * TagLibrary::writeTags, and then checks three things. No old value may remain in the file bytes,
 * either as single-byte text or as UTF-16. FFmpeg must read only the new values. TagLibrary must
 * read them back. A second test writes ASF attributes in mixed case straight through TagLib and
 * expects readInfo to find each of them.
 */
#include "SongFixtures.h"
#include "songinfo/TagLibrary.h"
#include <QFile>
#include <gtest/gtest.h>
#include <taglib/asffile.h>

namespace {

QString u(const char *text) { return QString::fromUtf8(text); }

// A file name, whose extension picks the container, and the encoder arguments placed before the
// output path.
struct MadeByFfmpeg
{
    const char *name;
    QStringList encoder;
};

// Makes gtest messages show the file name.
void PrintTo(const MadeByFfmpeg &m, std::ostream *os) { *os << m.name; }

class TagCopiesTest : public SongFolderTest, public ::testing::WithParamInterface<MadeByFfmpeg>
{
};

// ASCII text as UTF-16 units the way QString stores them, without a byte-order mark, so UTF-16
// copies of the old values can be searched for in the bytes.
QByteArray utf16(const char *text)
{
    const QString s = QString::fromLatin1(text);
    return QByteArray(reinterpret_cast<const char *>(s.utf16()), s.size() * 2);
}

} // namespace

// ffmpeg keeps several copies of some fields; a save leaves none of the old values behind, so
// FFmpeg (the preview) shows what the editor saved.
TEST_P(TagCopiesTest, SaveLeavesNoOldCopyOfAField)
{
    const QString path = dir.filePath(QString::fromLatin1(GetParam().name));
    ASSERT_TRUE(runFfmpeg(QStringList{"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=1",
                                      "-metadata", "title=OldTitle", "-metadata", "artist=OldArtist",
                                      "-metadata", "album=OldAlbum", "-metadata", "date=1901",
                                      "-metadata", "track=4", "-metadata", "comment=OldComment"}
                          + GetParam().encoder + QStringList{path}));
    const SongInfo before = TagLibrary::readInfo(path);
    EXPECT_EQ(before.title, u("OldTitle"));
    EXPECT_EQ(before.comment, u("OldComment"));
    // Only the WMA case checks album, year and track before the save.
    if (QLatin1String(GetParam().name) == QLatin1String("song.wma")) {
        // Held only under ffmpeg's own lower-case names, found without regard to case.
        EXPECT_EQ(before.album, u("OldAlbum"));
        EXPECT_EQ(before.year, u("1901"));
        EXPECT_EQ(before.track, u("4"));
    }

    TagEdits edits;
    // Comma operators: each line makes several assignments.
    edits.title = u("新标题"), edits.artist = u("新歌手"), edits.album = u("新专辑");
    edits.year = u("2002"), edits.track = u("7"), edits.comment = u("新注释");
    ASSERT_TRUE(TagLibrary::writeTags(path, edits));

    const QByteArray bytes = fileBytes(path);
    // The track "4" is not searched for, since one byte would match audio data.
    for (const char *old : {"OldTitle", "OldArtist", "OldAlbum", "1901", "OldComment"}) {
        EXPECT_EQ(bytes.count(old), 0) << old;
        EXPECT_EQ(bytes.count(utf16(old)), 0) << old;
    }
    const QMultiMap<QString, QString> seen = ffmpegTags(path);
    // FFmpeg names an ASF year by its attribute.
    const std::pair<QStringList, QString> shown[] = {{{"title"}, *edits.title},
                                                     {{"artist"}, *edits.artist},
                                                     {{"date", "wm/year"}, *edits.year},
                                                     {{"comment"}, *edits.comment}};
    for (const auto &[keys, value] : shown) {
        QStringList values;
        for (const QString &key : keys)
            values += seen.values(key);
        // Every value found must equal the edit. Together with the next check, this requires at
        // least one copy and no stale one.
        EXPECT_EQ(values, QStringList(values.size(), value)) << keys.join('/').toStdString();
        EXPECT_FALSE(values.isEmpty()) << keys.join('/').toStdString();
    }
    const SongInfo after = TagLibrary::readInfo(path);
    EXPECT_EQ(after.title, *edits.title);
    EXPECT_EQ(after.artist, *edits.artist);
    EXPECT_EQ(after.year, *edits.year);
    EXPECT_EQ(after.comment, *edits.comment);
}

INSTANTIATE_TEST_SUITE_P(Kinds, TagCopiesTest,
                         ::testing::Values(MadeByFfmpeg{"song.wma", {"-c:a", "wmav2"}},
                                           MadeByFfmpeg{"song.aiff", {"-c:a", "pcm_s16be", "-write_id3v2", "1"}},
                                           MadeByFfmpeg{"plain.aiff", {"-c:a", "pcm_s16be"}}),
                         [](const auto &info) { return QString::fromLatin1(info.param.name).replace('.', '_').toStdString(); });

// Taggers differ in the case of ASF names ("WM/ALBUMTITLE", "wm/year"); each is found as the
// standard one is.
TEST_F(SongFolderTest, AsfNamesAreFoundWithoutRegardToCase)
{
    const QString path = dir.filePath(QStringLiteral("case.wma"));
    ASSERT_TRUE(runFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=1", "-c:a", "wmav2", path}));
    {
        TagLib::ASF::File file(QFile::encodeName(path).constData());
        ASSERT_TRUE(file.isValid());
        // The UTF8 flag makes TagLib read the Chinese literal as UTF-8; the ASCII values below use
        // the default.
        file.tag()->setAttribute("WM/ALBUMTITLE", TagLib::ASF::Attribute(TagLib::String("小城故事", TagLib::String::UTF8)));
        file.tag()->setAttribute("wm/year", TagLib::ASF::Attribute(TagLib::String("1979")));
        file.tag()->setAttribute("Wm/TrackNumber", TagLib::ASF::Attribute(TagLib::String("3")));
        ASSERT_TRUE(file.save());
    }
    const SongInfo info = TagLibrary::readInfo(path);
    EXPECT_EQ(info.album, u("小城故事"));
    EXPECT_EQ(info.year, u("1979"));
    EXPECT_EQ(info.track, u("3"));
}
