#include "songinfo/TagText.h"
#include <gtest/gtest.h>

namespace {

QString decode(const QByteArray &bytes) { return TagText::decodeLegacy(bytes.constData(), bytes.size()); }

} // namespace

TEST(TagText, LegacyBytesDecodeAsUtf8ThenGb18030ThenLatin1)
{
    const struct { const char *name; QByteArray bytes; const char *text; } cases[] = {
        {"GBK", QByteArray("\xD6\xD0\xCE\xC4\xB8\xE8\xC7\xFA"), "中文歌曲"},
        {"GB18030 four-byte", QByteArray("\x81\x30\x89\x38"), "\xC3\x9F"}, // U+00DF
        {"UTF-8", QByteArray("\xE4\xB8\xAD\xE6\x96\x87"), "中文"},
        {"Latin-1", QByteArray("Caf\xE9"), "Café"},
        {"Latin-1 that looks like a GBK lead byte", QByteArray("Beyonc\xE9 Knowles"), "Beyoncé Knowles"},
        {"GBK cut inside its last character", QByteArray("\xD6\xD0\xCE"), "中"},
        {"zero padding", QByteArray("\xC4\xE3\xBA\xC3\0\0\0abc", 10), "你好"},
        {"ASCII", QByteArray("Song 1"), "Song 1"},
        {"empty", QByteArray(), ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decode(c.bytes), QString::fromUtf8(c.text));
    }
}

TEST(TagText, FitGb18030CutsBetweenCharacters)
{
    const QString text = QString::fromUtf8("一二三四五");          // two bytes each
    EXPECT_EQ(TagText::fitGb18030(text, 10), text);
    EXPECT_EQ(TagText::fitGb18030(text, 9), QString::fromUtf8("一二三四"));
    EXPECT_EQ(TagText::fitGb18030(QString::fromUtf8("ab😀"), 5), QStringLiteral("ab")); // four-byte, kept whole
    EXPECT_EQ(TagText::encodeGb18030(TagText::fitGb18030(QString::fromUtf8("ab😀"), 6)).size(), 6);
}

TEST(TagText, TagLibStringsKeepCharactersBeyondTheBasicPlane)
{
    const QString text = QString::fromUtf8("歌😀é");
    EXPECT_EQ(TagText::fromTagLib(TagText::toTagLib(text)), text);
}

// A fixed-width ID3v1 field may end inside a character; text that ends before its field's end,
// and text of a recorded length, cannot, and falls back to Latin-1 as a whole.
TEST(TagText, OnlyTextFillingItsFieldIsCutInsideItsLastCharacter)
{
    const QByteArray pate("p\xE2t\xE9", 4); // "pâté": a valid GB18030 pair, then a lone lead byte
    EXPECT_EQ(TagText::decodeLegacyWhole(pate.constData(), pate.size()), QString::fromUtf8("pâté"));
    const QByteArray field = pate + QByteArray(26, '\0');
    EXPECT_EQ(decode(field), QString::fromUtf8("pâté"));
    const QByteArray cut("\xD6\xD0\xCE", 3);
    EXPECT_EQ(decode(cut), QString::fromUtf8("中"));
    EXPECT_EQ(TagText::decodeLegacyWhole(cut.constData(), cut.size()), QString::fromUtf8("ÖÐÎ"));
}
