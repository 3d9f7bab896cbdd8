/*
 * Tests the settings reader and writer against an ini file in a temporary folder. The fixture
 * points Settings at a fresh file before each test and clears the path afterwards. ReadIniValue
 * takes its file path as an argument, while the Settings functions use the path given to
 * setFilePath. The tests cover name matching that ignores case, tolerance of broken lines, the cap
 * on value length, rewriting in place, and the parsing rules for flags and numbers. The last test
 * checks the default file shipped with the program.
 */
#include "app/Helpers.h"
#include "app/IniFile.h"
#include "app/Settings.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// An unopenable or missing file yields an empty array, so a file that was never created compares
// equal to empty content.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed ASSERT inside a void helper only leaves this helper; the calling test carries on with
// whatever the file then holds.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class SettingsFile : public ::testing::Test
{
protected:
    // Each test gets its own temporary file, so writes never touch a real settings file; TearDown
    // clears the path so no later test writes into the deleted folder.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("QuavermoorSet.ini"));
        Settings::setFilePath(path);
    }
    void TearDown() override { Settings::setFilePath(QString()); }
    QTemporaryDir dir;
    QString path;
};

} // namespace

TEST_F(SettingsFile, SectionsAndKeysIgnoreCaseAndTheFirstMatchWins)
{
    // The first match is found despite the lowercase names, and its value is trimmed of the
    // trailing space; the later SetColor1=1 line is never read.
    writeAll(path, "; comment\n[lineColorSet]\nsetcolor1 = 15923455 \nSetColor1=1\n[LineColorSet]\nSetColor2=7\n");
    EXPECT_EQ(ReadIniValue("LineColorSet", "SetColor1", path), QStringLiteral("15923455"));
    // The second section of the same name is never reached.
    EXPECT_EQ(ReadIniValue("LineColorSet", "SetColor2", path), QString());
}

TEST_F(SettingsFile, AbsentAndEmptyValuesReadAsEmpty)
{
    writeAll(path, "[Other]\nDelLrc=\n");
    EXPECT_EQ(ReadIniValue("Other", "DelLrc", path), QString());
    EXPECT_EQ(ReadIniValue("Other", "Nope", path), QString());
    EXPECT_EQ(ReadIniValue("Nope", "DelLrc", path), QString());
    EXPECT_EQ(ReadIniValue("Other", "DelLrc", dir.filePath("missing.ini")), QString());
}

TEST_F(SettingsFile, GarbageLinesAreTolerated)
{
    // An unclosed "[Other", a line without "=", "=orphan" and a bare "[" are all skipped, and the
    // valid key after them is still found.
    writeAll(path, QByteArray("\x01\xff garbage\n[Other\nno equals here\n=orphan\nNoSubDir=1\n[\n"));
    EXPECT_EQ(ReadIniValue("Other", "NoSubDir", path), QStringLiteral("1"));
}

TEST_F(SettingsFile, LongValuesAreCut)
{
    writeAll(path, "[InitDir]\nDirOpen=" + QByteArray(12000, 'a') + "\n");
    // A 12000-byte value comes back cut to 9999 characters.
    EXPECT_EQ(ReadIniValue("InitDir", "DirOpen", path).size(), 9999);
}

TEST_F(SettingsFile, WritingReplacesInPlaceAndKeepsOtherLines)
{
    // The expected result shows what a write does: an existing key is replaced on its own line
    // with the caller's spelling, a new key is added at the end of its section before the blank
    // line, a new section is added at the end of the file, and CRLF endings are kept.
    writeAll(path, "[LineColorSet]\r\n; keep me\r\nSetColor1=1\r\nUnknown=x\r\n\r\n[Other]\r\nDelLrc=0\r\n");
    ASSERT_TRUE(Settings::write("LineColorSet", "Setcolor1", "15923455"));
    ASSERT_TRUE(Settings::write("LineColorSet", "Setcolor2", "12836859"));
    ASSERT_TRUE(Settings::write("MusicTrans", "RootDir", "1"));
    EXPECT_EQ(readAll(path), QByteArray("[LineColorSet]\r\n; keep me\r\nSetcolor1=15923455\r\nUnknown=x\r\n"
                                        "Setcolor2=12836859\r\n\r\n[Other]\r\nDelLrc=0\r\n"
                                        "[MusicTrans]\r\nRootDir=1\r\n"));
    EXPECT_EQ(Settings::readLenientNumber("LineColorSet", "SetColor1"), 15923455.0);
}

TEST_F(SettingsFile, FirstWriteCreatesTheFile)
{
    ASSERT_FALSE(QFile::exists(path));
    // A newly created file uses "\n" endings, and the non-ASCII path reads back unchanged.
    ASSERT_TRUE(Settings::write("InitDir", "DirOpen", "/home/ann/音乐"));
    EXPECT_EQ(readAll(path), QByteArray("[InitDir]\nDirOpen=/home/ann/音乐\n"));
    EXPECT_EQ(Settings::readText("InitDir", "DirOpen"), QStringLiteral("/home/ann/音乐"));
}

TEST_F(SettingsFile, WriteIntoAMissingFolderFailsCleanly)
{
    Settings::setFilePath(dir.filePath("no/such/folder/QuavermoorSet.ini"));
    EXPECT_FALSE(Settings::write("InitDir", "DirOpen", "0"));
}

TEST_F(SettingsFile, FlagsAreStrictNumbersWithOfferedValues)
{
    writeAll(path, "[Other]\nA=1\nB=1.0\nC= 1 \nD=2\nE=0\nF=\nG=abc\nH=1x\n"
                   "[TypeSelect]\nTypeMp3=\nTypeWma=zz\nTypeWav=0\n"
                   "[ColumnHeaders]\nColum3=\n");
    // A flag is on only when its value is exactly the number 1 ("1", "1.0", " 1 "). In TypeSelect
    // and ColumnHeaders, an empty, non-numeric or absent value reads as on, but an explicit 0
    // stays off.
    const struct { const char *section, *key; bool on; } cases[] = {
        {"Other", "A", true}, {"Other", "B", true}, {"Other", "C", true}, {"Other", "D", false},
        {"Other", "E", false}, {"Other", "F", false}, {"Other", "G", false}, {"Other", "H", false},
        {"Other", "Absent", false},
        {"TypeSelect", "TypeMp3", true}, {"TypeSelect", "TypeWma", true}, {"TypeSelect", "TypeWav", false},
        {"TypeSelect", "TypeOGG", true}, {"ColumnHeaders", "Colum3", true}, {"ColumnHeaders", "Colum9", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Settings::readFlag(c.section, c.key), c.on) << c.section << "/" << c.key;
}

TEST_F(SettingsFile, NumbersLenientAndStrict)
{
    // The lenient reader takes the leading number and ignores what follows ("1200abc" gives 1200,
    // " -7.5e1x" gives -75), or returns 0. The strict reader rejects any trailing text and values
    // outside int range (99999999999), and rounds 2.5 to 2.
    writeAll(path, "[N]\nA=1200\nB=1200abc\nC=abc\nD=\nE= -7.5e1x\nF=3\nG=abc\nH=2.5\nI=99999999999\n");
    EXPECT_EQ(Settings::readLenientNumber("N", "A"), 1200.0);
    EXPECT_EQ(Settings::readLenientNumber("N", "B"), 1200.0);
    EXPECT_EQ(Settings::readLenientNumber("N", "C"), 0.0);
    EXPECT_EQ(Settings::readLenientNumber("N", "D"), 0.0);
    EXPECT_EQ(Settings::readLenientNumber("N", "E"), -75.0);
    EXPECT_EQ(Settings::readLenientNumber("N", "Absent"), 0.0);
    EXPECT_EQ(Settings::readStrictInt("N", "F"), 3);
    EXPECT_EQ(Settings::readStrictInt("N", "G"), std::nullopt);
    EXPECT_EQ(Settings::readStrictInt("N", "B"), std::nullopt);
    EXPECT_EQ(Settings::readStrictInt("N", "H"), 2); // half to even
    EXPECT_EQ(Settings::readStrictInt("N", "I"), std::nullopt);
    EXPECT_EQ(Settings::readStrictInt("N", "Absent"), std::nullopt);
}

TEST(DefaultSettingsFile, EveryFlagHoldsItsOfferedValue)
{
    // With no fixture here, the path is reset by hand at the end; the EXPECTs are non-fatal, so
    // that reset is always reached.
    const QString path = QStringLiteral(QM_SOURCE_DIR "/app/QuavermoorSet.default.ini");
    Settings::setFilePath(path);
    for (const char *k : {"TypeMp3", "TypeWma", "TypeWav", "TypeApe", "TypeAAC", "TypeOGG", "TypeFLAC", "TypeAIFF"})
        EXPECT_EQ(Settings::readText("TypeSelect", k), QStringLiteral("1")) << k;
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(Settings::readText("ColumnHeaders", QStringLiteral("Colum%1").arg(i)), QStringLiteral("1"));
        EXPECT_GT(Settings::readLenientNumber("ColumnHeaders", QStringLiteral("ColumLen%1").arg(i)), 0);
    }
    EXPECT_EQ(Settings::readStrictInt("BarColor", "ColorNum"), 7);
    EXPECT_EQ(Settings::readLenientNumber("LineColorSet", "SetColor1"), 15923455.0);
    EXPECT_EQ(Settings::readLenientNumber("LineColorSet", "SetColor2"), 12836859.0);
    EXPECT_EQ(Settings::readText("InitDir", "DirOpen"), QStringLiteral("0"));
    for (const char *k : {"DelLrc", "NoSubDir", "MusicPlay"})
        EXPECT_EQ(Settings::readText("Other", k), QStringLiteral("0")) << k;
    Settings::setFilePath(QString());
}
