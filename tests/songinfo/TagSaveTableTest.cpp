// A save of a new title and year over songs of every kind, in the tag forms real taggers write:
// either the song is saved and every other frame, field, value and picture is as it was (by
// mutagen, ffprobe and ffmpeg's checksum of the decoded audio), or the save is refused and the
// file is byte for byte as it was.
#include "SaveFixtures.h"
#include "SongFixtures.h"
#include "common/TestPaths.h"
#include "songinfo/TagLibrary.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

using namespace SaveFixtures;

namespace {

QString u(const char *text) { return QString::fromUtf8(text); }

// Saves requires the save to succeed and Refused requires it to fail; SavesOnceReadRight accepts
// either, because the test only rules out a save for Refused and a refusal for Saves.
enum class Outcome { Saves, Refused, SavesOnceReadRight };

struct SaveCase
{
    const char *name;
    std::function<QString(const QTemporaryDir &)> make; // the song's path, empty when it could not be made
    Outcome expected;
};

// Lets googletest print a case by its name in failure messages instead of as raw bytes.
void PrintTo(const SaveCase &c, std::ostream *os) { *os << c.name; }

// Writes the bytes under a UTF-8 file name in the folder and returns the path whether or not the
// write worked.
QString written(const QTemporaryDir &dir, const char *name, const QByteArray &bytes)
{
    const QString path = dir.filePath(QString::fromUtf8(name));
    writeBytes(path, bytes);
    return path;
}

// The lambda captures the file-name pointer, so the pointer must outlive the case list, as a
// string literal does.
std::function<QString(const QTemporaryDir &)> fixture(const char *file)
{
    return [file](const QTemporaryDir &dir) { return copyFixture(dir, QString::fromLatin1(file)); };
}

// A committed fixture, retagged by a mutagen script.
std::function<QString(const QTemporaryDir &)> retagged(const char *file, QString script)
{
    // Works on a copy: two JPEGs are written beside it, the COVER and BIG placeholders in the
    // script become their paths, and a prelude imports mutagen and binds p to the song's path.
    return [file, script](const QTemporaryDir &dir) {
        const QString path = copyFixture(dir, QString::fromLatin1(file));
        const QString cover = dir.filePath("cover.jpg"), big = dir.filePath("big.jpg");
        writeBytes(cover, jpeg(6000));
        writeBytes(big, jpeg(90000));
        QString s = script;
        s.replace(QLatin1String("COVER"), cover).replace(QLatin1String("BIG"), big);
        const bool ok = mutagen(path, QStringLiteral("import sys\nfrom mutagen import *\np=sys.argv[1]\n") + s);
        // The pictures are removed again so that the folder holds only the song, which the table
        // test checks after saving.
        QFile::remove(cover);
        QFile::remove(big);
        // An empty path when mutagen fails makes the test stop at its first assertion.
        return ok ? path : QString();
    };
}

// An ID3v2.3 text frame, UTF-16 by default; each | in text separates two values.
QByteArray t3(const char *id, const char *text, Text e = Text::Utf16)
{
    return frame(id, textBody(e, QString::fromUtf8(text).split(QLatin1Char('|'))));
}

// The ID3v2.4 form, always UTF-8, with plain passed through to frame().
QByteArray t4(const char *id, const char *text, bool plain = false)
{
    return frame(id, textBody(Text::Utf8, QString::fromUtf8(text).split(QLatin1Char('|'))), 4, plain);
}

// A picture frame that is the last in its tag and large, with a size whose four bytes read
// as a different syncsafe number, as iTunes 8.1 wrote it.
QByteArray itunesPicture()
{
    QByteArray body = pictureBody(jpeg(120000));
    // The mask 0x808080 tests the top bit of each of the three low size bytes; each insertion at
    // offset 14 adds one byte, so the loop stops at the first size whose three bytes are all below
    // 0x80.
    while ((body.size() & 0x808080) != 0)
        body.insert(14, 'x'); // the description grows until no size byte has its top bit set
    return frame("APIC", body, 4, true);
}

QByteArray unsynchronisedFrame(const char *id, const QByteArray &body)
{
    // The body is unsynchronised before it is framed, and 0x02 is passed to frame() as the flags
    // of a version 4 frame.
    const QByteArray coded = unsynchronised(body);
    return frame(id, coded, 4, false, 0x02);
}

// The committed FLAC with its comment block last or before the padding, and the last block's
// size a few bytes off, as some taggers write it: the audio then starts elsewhere than the
// blocks say.
QByteArray flacWithLastBlockOff(bool commentLast, int delta)
{
    // Blocks start at offset 4, after fLaC; each header holds the last-block flag in the top bit
    // of its first byte, the type in the low seven bits, and a three-byte big-endian length.
    const QByteArray b = fileBytes(fixturePath("song.flac"));
    QList<QByteArray> blocks;
    qsizetype at = 4;
    // Parsing stops at the block marked last or when fewer than four header bytes remain; at is
    // then where the audio begins.
    for (bool last = false; !last && at + 4 <= b.size();) {
        last = b[at] & 0x80;
        const qsizetype size = uchar(b[at + 1]) << 16 | uchar(b[at + 2]) << 8 | uchar(b[at + 3]);
        blocks.append(b.mid(at, 4 + size));
        at += 4 + size;
    }
    // Type 4 is the Vorbis comment block; without one there is nothing to move, and an empty array
    // is returned.
    const auto comment = std::find_if(blocks.begin(), blocks.end(), [](const QByteArray &x) { return (x[0] & 0x7F) == 4; });
    if (comment == blocks.end())
        return {};
    const QByteArray moved = *comment;
    blocks.erase(comment);
    // Index 1 puts the comment right after the first block, which FLAC requires to be STREAMINFO,
    // so the former last block stays last; commentLast moves the comment to the end.
    blocks.insert(commentLast ? blocks.size() : 1, moved);
    QByteArray out = "fLaC";
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        QByteArray block = blocks[i];
        const bool last = i + 1 == blocks.size();
        // Every last-block flag is rewritten to match the new order.
        block[0] = char((block[0] & 0x7F) | (last ? 0x80 : 0));
        if (last) {
            // Only the last block's length changes: with delta -4 its header claims four bytes
            // fewer than follow, so a reader trusting it would place the audio four bytes too
            // early.
            const int size = int(block.size() - 4 + delta);
            block[1] = char(size >> 16), block[2] = char(size >> 8), block[3] = char(size);
        }
        out += block;
    }
    // The audio is appended unchanged from where parsing ended.
    return out + b.mid(at);
}

const std::vector<SaveCase> &cases()
{
    // Each name becomes a test name, so names must be unique and use only letters, digits and
    // underscores.
    static const std::vector<SaveCase> list = {
        {"mp3", fixture("song.mp3"), Outcome::Saves},
        {"wma", fixture("song.wma"), Outcome::Saves},
        {"wav", fixture("song.wav"), Outcome::Saves},
        {"ape", fixture("song.ape"), Outcome::Saves},
        {"aac", fixture("song.aac"), Outcome::Saves},
        {"ogg", fixture("song.ogg"), Outcome::Saves},
        {"flac", fixture("song.flac"), Outcome::Saves},
        {"aiff", fixture("song.aiff"), Outcome::Saves},
        {"mp3_id3v1_gbk", fixture("id3v1-gbk.mp3"), Outcome::Saves},
        {"wav_info_gbk", fixture("info-gbk.wav"), Outcome::Saves},
        {"mp3_utf16_without_bom", [](const QTemporaryDir &d) {
             // An ID3v2.3 tag whose UTF-16 frames mostly lack a byte order mark, placed before the
             // fixture's audio from bareAudio.
             return written(d, "无BOM.mp3", tag(t3("TIT2", "旧标题") + t3("TPE1", "歌手", Text::Utf16NoBom)
                                                 + t3("TALB", "专辑", Text::Utf16NoBom) + frame("COMM", commentBody(Text::Utf16NoBom, QString(), u("注释")))
                                                 + t3("TENC", "转换器", Text::Utf16NoBom) + t3("TRCK", "5", Text::Utf16NoBom)
                                                 + t3("TCON", "流行", Text::Utf16NoBom) + t3("TYER", "1990"), 3)
                                                 + bareAudio("song.mp3"));
         }, Outcome::Saves},
        {"mp3_itunes_sizes_picture", [](const QTemporaryDir &d) {
             // ID3v2.4 frames with plain set, ending in the large picture from itunesPicture.
             return written(d, "iTunes.mp3", tag(t4("TIT2", "Old", true) + t4("TPE1", "Singer", true) + t4("TALB", "Album", true)
                                                   + t4("TDRC", "2001", true) + itunesPicture(), 4)
                                                   + bareAudio("song.mp3"));
         }, Outcome::Saves},
        {"mp3_24_unsynchronised_picture", [](const QTemporaryDir &d) {
             // Each frame is unsynchronised on its own, and '\x80' is passed to tag() for the tag
             // as a whole.
             return written(d, "unsync24.mp3", tag(unsynchronisedFrame("TIT2", textBody(Text::Utf8, {u("旧")}))
                                                     + unsynchronisedFrame("TPE1", textBody(Text::Utf8, {u("歌手")}))
                                                     + unsynchronisedFrame("APIC", pictureBody(jpeg(20000))), 4, '\x80')
                                                     + bareAudio("song.mp3"));
         }, Outcome::Saves},
        {"mp3_23_unsynchronised_picture", [](const QTemporaryDir &d) {
             return written(d, "unsync23.mp3", tag(t3("TIT2", "旧") + t3("TPE1", "歌手") + frame("APIC", pictureBody(jpeg(20000))), 3, '\x80')
                                                     + bareAudio("song.mp3"));
         }, Outcome::Saves},
        {"mp3_id3v10_padded_comment_genre", [](const QTemporaryDir &d) {
             // Only an ID3v1 tag after the audio, with a comment padded by spaces.
             return written(d, "v10.mp3", bareAudio("song.mp3") + id3v1("Old", "Singer", "Album", "1999", "Nice song       ", 0, 13));
         }, Outcome::Saves},
        {"mp3_id3v10_gb18030_comment", [](const QTemporaryDir &d) {
             // ID3v1 fields given as raw bytes written in hex.
             return written(d, "v10gbk.mp3", bareAudio("song.mp3")
                                                + id3v1(QByteArray::fromHex("b8e8"), QByteArray::fromHex("b8e8cad6"), "Album", "1999",
                                                        QByteArray::fromHex("d6d0cec4d7a2cacd"), 0, 8));
         }, Outcome::Saves},
        {"mp3_23_genres_refinement_original_year", [](const QTemporaryDir &d) {
             // TCON with two values, both TORY and TYER years, and a TCOM of parenthesised text in
             // Latin-1.
             return written(d, "流派.mp3", tag(t3("TIT2", "旧") + t3("TCON", "Live|Pop") + t3("TORY", "1975") + t3("TYER", "1977")
                                                 + t3("TCOM", "(13)((Text)", Text::Latin1), 3) + bareAudio("song.mp3"));
         }, Outcome::Saves},
        {"mp3_23_genre_refinement", [](const QTemporaryDir &d) {
             return written(d, "细分.mp3", tag(t3("TIT2", "旧") + t3("TCON", "(13)((Text)", Text::Latin1), 3) + bareAudio("song.mp3"));
         }, Outcome::Saves},
        {"mp3_24_original_release", [](const QTemporaryDir &d) {
             return written(d, "原始.mp3", tag(t4("TIT2", "旧") + t4("TDOR", "1975") + t4("TDRC", "1977") + t4("TCON", "Live|Pop"), 4)
                                                 + bareAudio("song.mp3"));
         }, Outcome::Saves},
        {"mp3_frames_taglib_cannot_decode", [](const QTemporaryDir &d) {
             // Unusual frames (an unknown ID, one-byte POPM and RVAD, an empty TCOP, a PRIV, and a
             // TXXX packed with qCompress and flagged '\x80') that judge must find unchanged after
             // a save.
             return written(d, "怪帧.mp3", tag(t3("TIT2", "旧") + frame("XQZW", "private bytes") + frame("POPM", QByteArray("\x01", 1))
                                                 + frame("RVAD", QByteArray("\x03", 1)) + frame("TCOP", QByteArray())
                                                 + frame("PRIV", QByteArray("owner\0data", 10)) + t3("TPE1", "歌手")
                                                 + frame("TXXX", qCompress(textBody(Text::Latin1, {u("packed"), u("zlib")})), 3, false, '\x80'), 3)
                                                 + bareAudio("song.mp3"));
         }, Outcome::Saves},
        {"wav_id3_chunk_only", retagged("song.wav", QStringLiteral(
             "from mutagen.id3 import TIT2, TPE1, TALB, TCON, COMM, TRCK\nimport mutagen.wave\n"
             "d=open(p,'rb').read()\nimport struct\nout=b''\nat=12\n"
             "while at+8<=len(d):\n n=d[at:at+4]; s=struct.unpack('<I',d[at+4:at+8])[0]\n"
             " if n!=b'LIST': out+=d[at:at+8+s+(s&1)]\n at+=8+s+(s&1)\n"
             "open(p,'wb').write(b'RIFF'+struct.pack('<I',len(out)+4)+b'WAVE'+out)\n"
             "f=mutagen.wave.WAVE(p); f.add_tags(); t=f.tags\n"
             "t.add(TIT2(encoding=1,text='旧')); t.add(TPE1(encoding=1,text='歌手')); t.add(TALB(encoding=1,text='专辑'))\n"
             "t.add(TCON(encoding=1,text='Pop')); t.add(COMM(encoding=1,lang='eng',desc='',text='注释')); t.add(TRCK(encoding=0,text='7'))\n"
             "f.save(v2_version=3)\n")), Outcome::Saves},
        {"flac_multiple_values_pictures", retagged("song.flac", QStringLiteral(
             "from mutagen.flac import FLAC, Picture\nf=FLAC(p)\nf['ARTIST']=['甲','乙']\nf['GENRE']=['Live','Pop']\n"
             "for n,x in enumerate(['COVER','BIG']):\n q=Picture(); q.type=3+n; q.mime='image/jpeg'; q.data=open(x,'rb').read(); f.add_picture(q)\n"
             "f.save()\n")), Outcome::Saves},
        {"flac_comment_block_short", [](const QTemporaryDir &d) { return written(d, "短块.flac", flacWithLastBlockOff(true, -4)); },
         Outcome::SavesOnceReadRight},
        {"flac_padding_block_long", [](const QTemporaryDir &d) { return written(d, "长块.flac", flacWithLastBlockOff(false, 4)); },
         Outcome::SavesOnceReadRight},
        // TagLib writes a FLAC's ID3v2 tag from its own reading, which leaves these texts blank.
        {"flac_id3v2_utf16_without_bom", [](const QTemporaryDir &d) {
             // The FLAC fixture with an ID3v2.3 tag in front whose artist is UTF-16 without a byte
             // order mark; this case expects the save to be refused.
             return written(d, "标签.flac", tag(t3("TIT2", "旧") + t3("TPE1", "歌手", Text::Utf16NoBom), 3) + fileBytes(fixturePath("song.flac")));
         }, Outcome::Refused},
        {"wma_multiple_values", retagged("song.wma", QStringLiteral(
             "from mutagen.asf import ASF, ASFByteArrayAttribute\nimport struct\nf=ASF(p)\n"
             "f['WM/Composer']=['作曲甲','作曲乙','作曲丙']\n"
             "def pic(x,n):\n d=open(x,'rb').read(); return ASFByteArrayAttribute(bytes([3+n])+struct.pack('<I',len(d))+'image/jpeg\\0'.encode('utf-16-le')+'\\0'.encode('utf-16-le')+d)\n"
             "f['WM/Picture']=[pic('COVER',0),pic('BIG',1)]\nf.save()\n")), Outcome::Saves},
        {"ogg_multiple_values", retagged("song.ogg", QStringLiteral(
             "from mutagen.oggvorbis import OggVorbis\nf=OggVorbis(p)\nf['ARTIST']=['甲','乙']\nf['GENRE']=['Live','Pop']\nf.save()\n")),
         Outcome::Saves},
        {"ape_multiple_values_cover", retagged("song.ape", QStringLiteral(
             "from mutagen.monkeysaudio import MonkeysAudio\nfrom mutagen.apev2 import APEValue, BINARY\nf=MonkeysAudio(p)\n"
             "f['Artist']=['甲','乙']\nf['Cover Art (Front)']=APEValue(b'cover.jpg\\0'+open('COVER','rb').read(), BINARY)\nf.save()\n")),
         Outcome::Saves},
    };
    return list;
}

// The editor's save: every value shown passed back, the title and the year new.
bool saveAsEditor(const QString &path, TagSaveError *error)
{
    // Opens, records the new title and year, passes every other shown value back, saves to the
    // same path and hands back lastSaveError for the test to check when the save is refused.
    TagLibrary &library = TagLibrary::instance();
    library.OpenMusicFile(path);
    library.SetMusic_Title(u("新的标题"));
    library.SetMusic_Artist(library.GetMusic_Artist());
    library.SetMusic_Album(library.GetMusic_Album());
    library.SetMusic_Track(library.GetMusic_Track());
    library.SetMusic_Year(u("2024"));
    library.SetMusic_Comment(library.GetMusic_Comment());
    const bool saved = library.SaveMusicFile(path);
    *error = library.lastSaveError();
    return saved;
}

// Combines the folder fixture, which provides dir, with a SaveCase parameter.
class TagSaveTable : public SongFolderTest, public ::testing::WithParamInterface<SaveCase>
{
};

} // namespace

TEST_P(TagSaveTable, SavedWithNothingElseChangedOrRefusedUntouched)
{
    const SaveCase &c = GetParam();
    // make writes the song into dir; an empty path means its fixture could not be built.
    const QString path = c.make(dir);
    ASSERT_FALSE(path.isEmpty());
    const QByteArray before = fileBytes(path);
    // The copy of the original goes to a separate temporary folder, so that dir holds only the
    // song for the check below.
    QTemporaryDir keep;
    const QString copy = keep.filePath(QStringLiteral("before.") + QFileInfo(path).suffix());
    writeBytes(copy, before);

    TagSaveError error;
    const bool saved = saveAsEditor(path, &error);
    // Whether or not the save worked, no temporary or backup file may remain beside the song.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(path).fileName()});
    if (saved) {
        EXPECT_NE(c.expected, Outcome::Refused);
        // An empty string from judge, which compares the original copy with the saved file, is the
        // pass.
        EXPECT_EQ(judge(copy, path), QString());
        const SongInfo info = TagLibrary::readInfo(path);
        EXPECT_EQ(info.title, u("新的标题"));
        EXPECT_EQ(info.year, u("2024"));
    } else {
        EXPECT_NE(c.expected, Outcome::Saves) << error.text().toStdString();
        // A refused save must leave every byte as it was and give an error message containing the
        // expected text.
        EXPECT_EQ(fileBytes(path), before);
        EXPECT_TRUE(error.text().contains(u("无法保存"))) << error.text().toStdString();
    }
}

// Each instance is named by its case name.
INSTANTIATE_TEST_SUITE_P(Kinds, TagSaveTable, ::testing::ValuesIn(cases()),
                         [](const auto &info) { return std::string(info.param.name); });
