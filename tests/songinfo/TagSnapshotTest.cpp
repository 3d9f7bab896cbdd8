// The check a save must pass: what a saved copy lacks or holds otherwise of the song, named as
// the refusal names it.
#include "SaveFixtures.h"
#include "SongFixtures.h"
#include "common/TestPaths.h"
#include "songinfo/TagSaveError.h"
#include "songinfo/TagSnapshot.h"
#include <QFileInfo>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace SaveFixtures;

namespace {

QString u(const char *text) { return QString::fromUtf8(text); }

// An ID3v2 frame whose text body holds each '|'-separated part as its own value, so "Live|Pop"
// gives a frame with two values; UTF-16 unless another encoding is given.
QByteArray t3(const char *id, const char *text, Text e = Text::Utf16)
{
    return frame(id, textBody(e, u(text).split(QLatin1Char('|'))));
}

QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

// A RIFF chunk: id, little-endian data size, data, and a zero pad byte when the size is odd, which
// the size does not count; a 5-byte body gives a 14-byte chunk.
QByteArray chunk(const char *id, const QByteArray &data)
{
    return QByteArray(id) + le32(quint32(data.size())) + data + (data.size() % 2 ? QByteArray(1, '\0') : QByteArray());
}

// The committed WAV's format and samples with the given chunks behind them.
QByteArray wav(const QByteArray &chunks)
{
    // Walks the fixture's chunks from offset 12, past "RIFF", its size and "WAVE"; each step skips
    // the 8-byte header, the size and any pad byte. Every chunk but LIST is kept, so the only INFO
    // list is one a case adds.
    const QByteArray song = fileBytes(fixturePath("song.wav"));
    QByteArray body = "WAVE";
    for (qsizetype at = 12; at + 8 <= song.size();) {
        const quint32 size = qFromLittleEndian<quint32>(song.constData() + at + 4);
        if (song.mid(at, 4) != "LIST")
            body += song.mid(at, 8 + size + (size & 1));
        at += 8 + size + (size & 1);
    }
    body += chunks;
    return "RIFF" + le32(quint32(body.size())) + body;
}

// One row of the loss table: kind is the suffix handed to TagSnapshot::of, edits are the fields
// the save changed, and lost the names lostIn must return, in order.
struct LossCase
{
    const char *name;
    QByteArray before, after;
    const char *kind;
    TagEdits edits;
    QStringList lost;
};

void PrintTo(const LossCase &c, std::ostream *os) { *os << c.name; }

TagEdits title() { TagEdits e; e.title = u("新标题"); return e; }
TagEdits year(const char *text) { TagEdits e; e.year = u(text); return e; }
TagEdits comment() { TagEdits e; e.comment = u("新注释"); return e; }

std::vector<LossCase> lossCases()
{
    // Shared by every mp3 case, so only the tags differ between before and after.
    const QByteArray audio = bareAudio("song.mp3");
    const QByteArray picture = frame("APIC", pictureBody("\xFF\xD8 picture bytes \xFF\xD9"));
    // A comment frame whose description marks it as another program's data rather than the user's
    // comment.
    const QByteArray itunes = frame("COMM", commentBody(Text::Latin1, u("iTunNORM"), u(" 0000A2B")));
    // Counted as lost: a cover dropped or with other bytes, genres reordered, the v2.3
    // original-release frame dropped when only the year was set (named by its v2.4 id), a second
    // comment frame dropped when the comment was edited, a changed ID3v1 track, an ID3v1 genre the
    // new ID3v2 tag lacks, and a new INFO list with the title but no artist. Re-encoded text,
    // ID3v2.4 frames, reordered frames and an original release dropped with a cleared year lose
    // nothing.
    return {
        {"picture dropped", tag(t3("TIT2", "旧") + picture, 3) + audio, tag(t3("TIT2", "新标题"), 3) + audio, "mp3", title(),
         {u("封面图片")}},
        {"picture changed", tag(t3("TIT2", "旧") + picture, 3) + audio,
         tag(t3("TIT2", "新标题") + frame("APIC", pictureBody("\xFF\xD8 picture \xFF\xD9")), 3) + audio, "mp3", title(), {u("封面图片")}},
        {"genres reordered", tag(t3("TIT2", "旧") + t3("TCON", "Live|Pop"), 3) + audio,
         tag(t3("TIT2", "新标题") + t3("TCON", "Pop|Live"), 3) + audio, "mp3", title(), {u("流派(ID3v2 TCON)")}},
        {"text compared by value", tag(t3("TIT2", "旧") + t3("TPE1", "歌手", Text::Utf16NoBom), 3) + audio,
         tag(frame("TIT2", textBody(Text::Utf8, {u("新标题")}), 4) + frame("TPE1", textBody(Text::Utf8, {u("歌手")}), 4), 4) + audio,
         "mp3", title(), {}},
        {"an edited field is not compared", tag(t3("TIT2", "旧") + t3("TPE1", "歌手"), 3) + audio,
         tag(t3("TPE1", "歌手") + t3("TIT2", "新标题"), 3) + audio, "mp3", title(), {}},
        {"original release dropped with a new year", tag(t3("TYER", "1977") + t3("TORY", "1975"), 3) + audio,
         tag(t3("TYER", "2024"), 3) + audio, "mp3", year("2024"), {u("ID3v2 TDOR")}},
        {"original release goes with a cleared year", tag(t3("TYER", "1977") + t3("TORY", "1975"), 3) + audio,
         tag(QByteArray(), 3) + audio, "mp3", year(""), {}},
        {"program data is no comment", tag(frame("COMM", commentBody(Text::Latin1, QString(), u("old"))) + itunes, 3) + audio,
         tag(frame("COMM", commentBody(Text::Utf16, QString(), u("新注释"))), 3) + audio, "mp3", comment(), {u("ID3v2 COMM")}},
        {"ID3v1 field changed", audio + id3v1("Old", "Singer", "Album", "1999", "Note", 3, 13),
         audio + id3v1("Old", "Singer", "Album", "1999", "Note", 4, 13), "mp3", title(), {u("音轨号(ID3v1 track)")}},
        {"new ID3v2 tag without the ID3v1 genre", audio + id3v1("Old", "Singer", "", "", "", 0, 13),
         tag(t3("TIT2", "新标题") + t3("TPE1", "Singer"), 3) + audio + id3v1("新标题", "Singer", "", "", "", 0, 13), "mp3", title(),
         {u("流派(ID3v2)")}},
        {"new INFO list with only the edited field",
         wav(chunk("id3 ", tag(t3("TIT2", "旧") + t3("TPE1", "歌手"), 3))),
         wav(chunk("id3 ", tag(t3("TIT2", "新标题") + t3("TPE1", "歌手"), 3)) + chunk("LIST", "INFO" + chunk("INAM", "新标题"))), "wav",
         title(), {u("艺术家(RIFF INFO)")}},
    };
}

class TagSnapshotLoss : public SongFolderTest, public ::testing::WithParamInterface<LossCase>
{
};

} // namespace

TEST_P(TagSnapshotLoss, NamesWhatTheCopyLost)
{
    const LossCase &c = GetParam();
    const QString before = dir.filePath(QStringLiteral("before.") + c.kind), after = dir.filePath(QStringLiteral("after.") + c.kind);
    writeBytes(before, c.before);
    writeBytes(after, c.after);
    // Checked first so that every expected loss comes from lostIn and not from tags the snapshot
    // could not read.
    const TagSnapshot was = TagSnapshot::of(before, c.kind);
    EXPECT_EQ(was.unreadable(), QStringList());
    // The edits are passed so the edited fields' new values are not reported as losses.
    EXPECT_EQ(was.lostIn(TagSnapshot::of(after, c.kind), c.edits), c.lost);
}

INSTANTIATE_TEST_SUITE_P(Cases, TagSnapshotLoss, ::testing::ValuesIn(lossCases()), [](const auto &info) {
    // Test names allow only letters, digits and underscores, so "picture dropped" runs as
    // picture_dropped.
    return QString::fromLatin1(info.param.name).replace(' ', '_').toStdString();
});

using TagSnapshotTest = SongFolderTest;

// Tags whose bytes are not understood whole cannot be checked: a save of them is refused.
TEST_F(TagSnapshotTest, TagsNotUnderstoodWholeAreNamed)
{
    QByteArray flac = fileBytes(fixturePath("song.flac"));
    // Byte 7 is the lowest byte of the first metadata block's 24-bit length, right after "fLaC"
    // and the block's header byte.
    flac[7] = char(flac[7] + 2); // the stream information block claims two bytes more
    // The v2.2 row is built with an explicit length of 22 because its header holds zero bytes that
    // would end a plain C string.
    const struct {
        const char *file;
        QByteArray bytes;
        QStringList unreadable;
    } cases[] = {
        {"broken-id.mp3", tag(t3("TIT2", "旧") + t3("Tx!2", "怪") + t3("TPE1", "歌手"), 3) + bareAudio("song.mp3"), {"ID3v2"}},
        {"v22.mp3", QByteArray("ID3\x02\0\0\0\0\0\x0c" "TT2\0\0\x06\0abcde", 22) + bareAudio("song.mp3"), {"ID3v2"}},
        {"sizes.flac", flac, {"FLAC"}},
        {"fine.mp3", fileBytes(fixturePath("song.mp3")), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = dir.filePath(QString::fromLatin1(c.file));
        writeBytes(path, c.bytes);
        EXPECT_EQ(TagSnapshot::of(path, QFileInfo(path).suffix()).unreadable(), c.unreadable);
    }
}

// The WouldLose text joins the lost names with the ideographic comma inside one fixed sentence,
// the Unreadable text puts the tag's name into its sentence, and both end by saying the song file
// is unchanged.
TEST(TagSaveErrorTexts, RefusalsNameWhatWouldBeLost)
{
    EXPECT_EQ(TagSaveError(TagSaveError::WouldLose, QStringList{u("封面图片"), u("流派(ID3v2 TCON)")}).text(),
              u("无法保存对歌曲文件的修改,保存会丢失或改动您没有修改的内容:封面图片、流派(ID3v2 TCON)。歌曲文件保持原样。"));
    EXPECT_EQ(TagSaveError(TagSaveError::Unreadable, QStringList{u("FLAC")}).text(),
              u("无法保存对歌曲文件的修改,歌曲的FLAC标签中有无法完整读取的部分,保存会丢失其中的内容。歌曲文件保持原样。"));
}
