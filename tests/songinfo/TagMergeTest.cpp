/*
 * Checks how TagLibrary combines and keeps the several tags one song may carry. Helpers build mp3s
 * whose ID3v2.3 tag holds chosen frames beside the fixture's ID3v1 tag. saveAsEditor reopens a
 * song and passes back every shown value except those a TagEdits sets, as the editor does. The
 * tests cover fields taken from whichever tag holds them, comment frames whose description marks
 * them as another program's data, and very large files without audio frames that must read as
 * empty within a time bound.
 */
#include "SongFixtures.h"
#include "common/TestPaths.h"
#include "common/TimeBounds.h"
#include "songinfo/TagLibrary.h"
#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>
#include <taglib/commentsframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>

namespace {

QString u(const char *text) { return QString::fromUtf8(text); }

// Opens the song as the editor does and saves the values it shows, changing only those given.
bool saveAsEditor(const QString &path, const TagEdits &changes)
{
    TagLibrary &library = TagLibrary::instance();
    library.OpenMusicFile(path);
    library.SetMusic_Title(changes.title.value_or(library.GetMusic_Title()));
    library.SetMusic_Artist(changes.artist.value_or(library.GetMusic_Artist()));
    library.SetMusic_Album(changes.album.value_or(library.GetMusic_Album()));
    library.SetMusic_Track(changes.track.value_or(library.GetMusic_Track()));
    library.SetMusic_Year(changes.year.value_or(library.GetMusic_Year()));
    library.SetMusic_Comment(changes.comment.value_or(library.GetMusic_Comment()));
    return library.SaveMusicFile(path);
}

// Gives the mp3 an ID3v2.3 tag holding only the given frames, keeping any ID3v1 tag.
void addId3v2(const QString &path, const std::function<void(TagLib::ID3v2::Tag *)> &fill)
{
    // ID3v2Tag(true) creates the tag when there is none; saving only ID3v2 with StripNone and
    // version v3 leaves the trailing ID3v1 tag in place.
    TagLib::MPEG::File file(QFile::encodeName(path).constData());
    fill(file.ID3v2Tag(true));
    ASSERT_TRUE(file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone, TagLib::ID3v2::v3));
}

void addTitle(TagLib::ID3v2::Tag *tag)
{
    // An English title in UTF-16, different from the GBK title in ID3v1, so the read value shows
    // which tag it came from.
    auto *frame = new TagLib::ID3v2::TextIdentificationFrame("TIT2", TagLib::String::UTF16);
    frame->setText(TagLib::String("Plum Blossom"));
    tag->addFrame(frame);
}

TagLib::ID3v2::CommentsFrame *comment(const char *description, const char *text)
{
    // A Latin-1 COMM frame with language eng; callers hand it to addFrame, which takes ownership
    // of it in TagLib.
    auto *frame = new TagLib::ID3v2::CommentsFrame(TagLib::String::Latin1);
    frame->setLanguage("eng");
    frame->setDescription(description);
    frame->setText(text);
    return frame;
}

using TagMergeTest = SongFolderTest;

} // namespace

TEST_F(TagMergeTest, EachFieldComesFromTheFirstTagThatHoldsIt)
{
    const QString path = copyFixture(dir, "id3v1-gbk.mp3");
    // The file now has an ID3v2 tag holding only a title, with the original ID3v1 tag still after
    // the audio.
    addId3v2(path, addTitle);
    const QByteArray id3v1 = fileBytes(path).right(128);

    const SongInfo info = TagLibrary::readInfo(path);
    EXPECT_EQ(info.title, u("Plum Blossom"));
    EXPECT_EQ(info.artist, u("姜育恒"));
    EXPECT_EQ(info.album, u("再回首"));
    EXPECT_EQ(info.year, u("1988"));
    EXPECT_EQ(info.track, u("11"));
    EXPECT_EQ(info.comment, u("国语老歌"));

    // Saving what is shown changes nothing; a changed title leaves the other fields where they are.
    ASSERT_TRUE(saveAsEditor(path, {}));
    // Saving the shown values unchanged must leave all 128 bytes of the ID3v1 tag identical.
    EXPECT_EQ(fileBytes(path).right(128), id3v1);
    TagEdits edits;
    edits.title = u("梅花三弄");
    ASSERT_TRUE(saveAsEditor(path, edits));
    // From byte 33 on, past TAG and the title field, the ID3v1 tag must be unchanged after an edit
    // of the title alone.
    EXPECT_EQ(fileBytes(path).right(128).mid(33), id3v1.mid(33));
    SongInfo expected = info;
    expected.title = u("梅花三弄");
    const SongInfo after = TagLibrary::readInfo(path);
    EXPECT_EQ(after.title, expected.title);
    EXPECT_EQ(after.artist, expected.artist);
    EXPECT_EQ(after.year, expected.year);
    EXPECT_EQ(after.comment, expected.comment);
}

TEST_F(TagMergeTest, ProgramDataCommentsAreNotTheUsersComment)
{
    // Each description is tried on a fresh copy of the song.
    for (const char *description : {"iTunNORM", "iTunSMPB", "iTunPGAP", "iTunes_CDDB_IDs"}) {
        SCOPED_TRACE(description);
        const QString path = copyFixture(dir, "id3v1-gbk.mp3");
        QFile::resize(path, QFile(path).size() - 128); // no ID3v1 comment behind it
        addId3v2(path, [&](TagLib::ID3v2::Tag *tag) {
            addTitle(tag);
            // The data text starts with a space and the group that the count below uses to
            // recognise it; it must not be shown as the user's comment.
            tag->addFrame(comment(description, " 00000A2B 00000B3C 00004E21 00005A7D"));
        });
        EXPECT_EQ(TagLibrary::readInfo(path).comment, QString());

        ASSERT_TRUE(saveAsEditor(path, {}));
        TagEdits edits;
        edits.comment = u("好听");
        ASSERT_TRUE(saveAsEditor(path, edits));
        EXPECT_EQ(TagLibrary::readInfo(path).comment, u("好听"));
        // The program's data is still there, once, unchanged.
        TagLib::MPEG::File file(QFile::encodeName(path).constData());
        int kept = 0, users = 0;
        // kept must be exactly one data frame with its text intact, and users exactly one frame
        // without a description, the one the edit wrote.
        for (TagLib::ID3v2::Frame *frame : file.ID3v2Tag()->frameListMap()["COMM"]) {
            auto *c = static_cast<TagLib::ID3v2::CommentsFrame *>(frame);
            kept += c->description() == description && c->text().startsWith(" 00000A2B");
            users += c->description().isEmpty();
        }
        EXPECT_EQ(kept, 1);
        EXPECT_EQ(users, 1);
    }
}

TEST_F(TagMergeTest, ANamedUserCommentIsReadAndReplaced)
{
    const QString path = copyFixture(dir, "id3v1-gbk.mp3");
    QFile::resize(path, QFile(path).size() - 128);
    // The comment named Songs does not mark program data, so it is read as the user's comment, and
    // the edit must replace its text everywhere in the file.
    addId3v2(path, [](TagLib::ID3v2::Tag *tag) {
        tag->addFrame(comment("iTunNORM", " 00000A2B"));
        tag->addFrame(comment("Songs", "old words"));
    });
    EXPECT_EQ(TagLibrary::readInfo(path).comment, u("old words"));
    TagEdits edits;
    edits.comment = u("new words");
    ASSERT_TRUE(saveAsEditor(path, edits));
    EXPECT_EQ(TagLibrary::readInfo(path).comment, u("new words"));
    EXPECT_EQ(fileBytes(path).count("old words"), 0);
}

TEST_F(TagMergeTest, HugeFileWithoutFramesReadsAsEmptyAtOnce)
{
    const QByteArray mp3 = fileBytes(fixturePath("id3v1-gbk.mp3"));
    const QByteArray flac = fileBytes(fixturePath("song.flac"));
    // Each case writes head and then grows the file to size with QFile::resize; 3LL << 30 is
    // 3221225472 bytes.
    const struct {
        const char *name;
        QByteArray head;   // then zero bytes up to the size
        long long size;
        bool song;
    } cases[] = {
        {"zeros.mp3", {}, 3LL << 30, false},
        {"zeros.flac", {}, 3LL << 30, false},
        {"zeros.ape", {}, 3LL << 30, false},
        {"zeros.ogg", {}, 3LL << 30, false},
        {"zeros.wma", {}, 3LL << 30, false},
        {"zeros.wav", {}, 3LL << 30, false},
        {"zeros.aiff", {}, 3LL << 30, false},
        {"zeros.aac", {}, 3LL << 30, false},
        {"tag-then-zeros.mp3", mp3.left(mp3.indexOf("\xFF\xFB")).append("ID3\x03\0\0\0\0\x10\0", 10), 3LL << 30, false},
        // An unfinished download: frames, then zero bytes. TagLib would search back through the
        // zeros for the last frame, unless a length header in the first frame spares it that.
        {"frames-then-zeros.mp3", mp3.chopped(128), 3LL << 30, false},
        {"length-header-then-zeros.mp3", fileBytes(fixturePath("song.mp3")), 3LL << 30, true},
        // Junk before the first frame within the bound still leaves a song.
        {"junk-then-song.mp3", QByteArray(1 << 20, '\0') + mp3, 0, true},
        {"junk-then-song.flac", QByteArray("ID3\x03\0\0\0\0\0\0", 10) + flac, 0, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        writeBytes(path, c.head);
        // A size of 0 marks the cases whose head is already the whole file.
        if (c.size) {
            ASSERT_TRUE(QFile::resize(path, c.size)); // sparse: no disk space taken
        }
        QElapsedTimer timer;
        timer.start();
        const SongInfo info = TagLibrary::readInfo(path);
        // readInfo must return within scaledMs(2000) even over gigabytes, and must report a sample
        // rate exactly when the case is marked as a song.
        EXPECT_LT(timer.elapsed(), scaledMs(2000));
        EXPECT_EQ(info.sampleRate > 0, c.song);
        if (!c.song) {
            EXPECT_TRUE(info.title.isEmpty() && info.durationMs == 0);
        }
        // Each file is removed at once, so the folder never holds more than one of these large
        // files.
        QFile::remove(path);
    }
}
