/*
 * Tests the INI settings store. Values are read the way the Windows profile reader reads them:
 * sections and keys ignore case, the first match wins, only ";" starts a comment, asked names are
 * trimmed, and quoted values are unquoted. A write changes one key in place and keeps every other
 * byte. Typed reads and writes go through the declared Keys. Failure paths are checked too: an
 * unreadable target, a file past IniFile::MaxFileBytes, a full disk, and a value with a line
 * break; each leaves the file as it was. The SettingsFile fixture points Settings at a fresh
 * temporary file for each test and clears the path afterwards.
 */
#include "core/Helpers.h"
#include "core/IniFile.h"
#include "core/SettingsKeys.h"

#include "common/FillDisk.h"
#include "common/PrivateDisk.h"
#include "common/TimeBounds.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <type_traits>

namespace {

// A file that cannot be opened gives empty bytes, so a missing file compares equal to an empty
// one.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // A failed ASSERT here returns from this helper only, and the calling test keeps running.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// This is true when a generic lambda's key argument is exactly Type once const and reference are
// removed; it lets each key kind take its own compile-time branch.
template <typename Key, typename Type>
constexpr bool is = std::is_same_v<std::decay_t<Key>, Type>;

// Builds the "section/name" label used in failure messages.
QString where(const char *section, const char *name)
{
    return QLatin1String(section) + QLatin1Char('/') + QLatin1String(name);
}

class SettingsFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("QuavermoorSet.ini"));
        // Every untyped and typed Settings call in the test goes to this path, and the file exists
        // only once a test writes it.
        Settings::setFilePath(path);
    }
    // Clearing the path stops later tests from reaching a temporary folder that is removed with
    // the fixture.
    void TearDown() override { Settings::setFilePath(QString()); }
    QTemporaryDir dir;
    QString path;
};

} // namespace

TEST_F(SettingsFile, SectionsAndKeysIgnoreCaseAndTheFirstMatchWins)
{
    // Two lines in the first section match SetColor1 in different case; the first wins, with its
    // trailing space trimmed.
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
    // A file that does not exist reads the same as an absent key.
    EXPECT_EQ(ReadIniValue("Other", "DelLrc", dir.filePath("missing.ini")), QString());
}

TEST_F(SettingsFile, GarbageLinesAreTolerated)
{
    // None of these bad lines stops the parse: invalid bytes, an unclosed header, a line without
    // "=", an empty key and a bare "[". The key after them still reads.
    writeAll(path, QByteArray("\x01\xff garbage\n[Other\nno equals here\n=orphan\nNoSubDir=1\n[\n"));
    EXPECT_EQ(ReadIniValue("Other", "NoSubDir", path), QStringLiteral("1"));
}

TEST_F(SettingsFile, LongValuesAreCut)
{
    writeAll(path, "[InitDir]\nDirOpen=" + QByteArray(12000, 'a') + "\n");
    // A 12000-character value reads back cut to 9999 characters.
    EXPECT_EQ(ReadIniValue("InitDir", "DirOpen", path).size(), 9999);
}

TEST_F(SettingsFile, WritingReplacesInPlaceAndKeepsOtherLines)
{
    // A new key goes after the section's last non-blank line, before the blank separator. A new
    // section goes at the end of the file. Each inserted line takes the file's CRLF ending.
    writeAll(path, "[LineColorSet]\r\n; keep me\r\nSetColor1=1\r\nUnknown=x\r\n\r\n[Other]\r\nDelLrc=0\r\n");
    ASSERT_TRUE(Settings::write("LineColorSet", "Setcolor1", "15923455"));
    ASSERT_TRUE(Settings::write("LineColorSet", "Setcolor2", "12836859"));
    ASSERT_TRUE(Settings::write("MusicTrans", "RootDir", "1"));
    // The replaced key keeps the spelling the file has.
    EXPECT_EQ(readAll(path), QByteArray("[LineColorSet]\r\n; keep me\r\nSetColor1=15923455\r\nUnknown=x\r\n"
                                        "Setcolor2=12836859\r\n\r\n[Other]\r\nDelLrc=0\r\n"
                                        "[MusicTrans]\r\nRootDir=1\r\n"));
    EXPECT_EQ(Settings::readLenientNumber("LineColorSet", "SetColor1"), 15923455.0);
}

TEST_F(SettingsFile, FirstWriteCreatesTheFile)
{
    ASSERT_FALSE(QFile::exists(path));
    ASSERT_TRUE(Settings::write("InitDir", "DirOpen", "/home/ann/音乐"));
    // A new file gets LF line endings and a header before the key, and the non-ASCII folder name
    // reads back unchanged.
    EXPECT_EQ(readAll(path), QByteArray("[InitDir]\nDirOpen=/home/ann/音乐\n"));
    EXPECT_EQ(Settings::readText("InitDir", "DirOpen"), QStringLiteral("/home/ann/音乐"));
}

TEST_F(SettingsFile, WriteIntoAMissingFolderFailsCleanly)
{
    Settings::setFilePath(dir.filePath("no/such/folder/QuavermoorSet.ini"));
    // The write returns false instead of creating the missing folders.
    EXPECT_FALSE(Settings::write("InitDir", "DirOpen", "0"));
}

TEST_F(SettingsFile, FlagsAreStrictNumbersWithOfferedValues)
{
    // A value that parses as a number is on only when it equals 1, so "1.0" and " 1 " are on while
    // 2 and 0 are off. An empty, unparseable or absent value takes the key's offered value, which
    // is on for the TypeSelect and ColumnHeaders keys and off for the test's Other keys.
    writeAll(path, "[Other]\nA=1\nB=1.0\nC= 1 \nD=2\nE=0\nF=\nG=abc\nH=1x\n"
                   "[TypeSelect]\nTypeMp3=\nTypeWma=zz\nTypeWav=0\n"
                   "[ColumnHeaders]\nColum3=\n");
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
    // The lenient read takes a leading number and ignores what follows: "1200abc" gives 1200 and "
    // -7.5e1x" gives -75. When there is no leading number, it gives 0. The strict read needs the
    // whole value to be a number within int range; "2.5" rounds to 2, while trailing text and
    // 99999999999 give nullopt.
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

TEST_F(SettingsFile, ReadAsTheWindowsProfileReaderReadsIt)
{
    // A lone CR ends a line, and the last line needs no newline. Keys before the first header
    // belong to section "". Asked names and file names are trimmed on both sides. A line whose
    // first non-blank character is ";" is a comment, while "#" is ordinary. Surrounding double
    // quotes are removed from a value.
    const struct { const char *file, *section, *key, *value; } cases[] = {
        {"[Other]\rDelLrc=1\rNoSubDir=0\r", "Other", "NoSubDir", "0"}, // CR alone ends a line
        {"[Other]\rDelLrc=1", "Other", "DelLrc", "1"},
        {"Top=5\r\n[Other]\r\nTop=6\r\n", "", "Top", "5"}, // before any section: the section ""
        {"Top=5\r\n[Other]\r\nTop=6\r\n", "Other", "Top", "6"},
        {"[Other]\nTop=6\n", "", "Top", ""},
        {"[Other]\nDelLrc=1\n", "  Other\t", "DelLrc", "1"}, // asked names are trimmed
        {"[ Other ]\n  DelLrc  =  1  \n", "other", " dellrc ", "1"},
        {"[Other]\n#DelLrc=1\n", "Other", "DelLrc", ""}, // "#" starts no comment...
        {"[Other]\n#DelLrc=1\n", "Other", "#DelLrc", "1"},
        {"[Other]\n;DelLrc=1\nDelLrc=2\n", "Other", "DelLrc", "2"}, // ...only ";" does
        {"[Other]\n ; DelLrc=1\n", "Other", "; DelLrc", ""},
        {"[InitDir]\nDirOpen=\"/home/a b\"\n", "InitDir", "DirOpen", "/home/a b"},
    };
    for (const auto &c : cases) {
        writeAll(path, c.file);
        EXPECT_EQ(IniFile::readValue(path, c.section, c.key), QString::fromUtf8(c.value))
            << c.file << " [" << c.section << "] " << c.key;
    }
}

TEST_F(SettingsFile, WritingChangesOnlyTheBytesOfOneKey)
{
    // "\xd2\xf4\xc0\xd6" is 音乐 in GBK, as an older copy of the program stored it.
    const struct { const char *before, *section, *key, *value, *after; } cases[] = {
        {"[Other]\rDelLrc=1\rNoSubDir=0\r", "Other", "NoSubDir", "1", "[Other]\rDelLrc=1\rNoSubDir=1\r"},
        {"[Other]\rDelLrc=1\r", "Other", "MusicPlay", "1", "[Other]\rDelLrc=1\rMusicPlay=1\r"},
        {"[LineColorSet]\r\nSETCOLOR2=1\r\n", "LineColorSet", "Setcolor2", "12836859",
         "[LineColorSet]\r\nSETCOLOR2=12836859\r\n"},
        {"[InitDir]\nDirOpen=/home/\xd2\xf4\xc0\xd6\n[Other]\nDelLrc=0\n", "Other", "DelLrc", "1",
         "[InitDir]\nDirOpen=/home/\xd2\xf4\xc0\xd6\n[Other]\nDelLrc=1\n"},
        {"Top=5\n[Other]\nTop=6\n", "", "Top", "7", "Top=7\n[Other]\nTop=6\n"},
        {"[Other]\nTop=6\n", "", "Top", "7", "Top=7\n[Other]\nTop=6\n"},
        {"[Other]\nDelLrc=0", "Other", "NoSubDir", "1", "[Other]\nDelLrc=0\nNoSubDir=1\n"},
        {"[Other]\nDelLrc=0", "InitDir", "DirOpen", "0", "[Other]\nDelLrc=0\n[InitDir]\nDirOpen=0\n"},
        {"[Other]\n#DelLrc=1\n", "Other", "DelLrc", "0", "[Other]\n#DelLrc=1\nDelLrc=0\n"},
        {"[Other]\nDelLrc=0\n", " Other ", "DelLrc", "1", "[Other]\nDelLrc=1\n"},
        {"[Other]\n  DelLrc = 0 ; old\t\n\n[X]\n", "Other", "dellrc", "1", "[Other]\nDelLrc=1\n\n[X]\n"},
    };
    for (const auto &c : cases) {
        writeAll(path, c.before);
        ASSERT_TRUE(IniFile::writeValue(path, c.section, c.key, QString::fromUtf8(c.value))) << c.before;
        EXPECT_EQ(readAll(path), QByteArray(c.after)) << c.before;
    }
    writeAll(path, "[InitDir]\nDirOpen=/home/\xd2\xf4\xc0\xd6\n");
    // readText turns these stored bytes into the same text a UTF-8 file would give.
    EXPECT_EQ(Settings::readText("InitDir", "DirOpen"), QStringLiteral("/home/音乐"));
}

TEST_F(SettingsFile, NoKeyStoresALineBreak)
{
    const QByteArray before = "[InitDir]\nDirOpen=0\n";
    writeAll(path, before);
    for (const char *value : {"/home/a\nb", "/home/a\rb", "\r\n"}) {
        // storable refuses any CR or LF, and every write of such a value fails before touching the
        // file.
        EXPECT_FALSE(Settings::storable(QString::fromUtf8(value)));
        EXPECT_FALSE(Settings::write("InitDir", "DirOpen", QString::fromUtf8(value))) << value;
        EXPECT_FALSE(Settings::write("Other", "DelLrc", QString::fromUtf8(value))) << value;
    }
    EXPECT_EQ(readAll(path), before);
    // A tab is not a line break, so it can be stored.
    EXPECT_TRUE(Settings::storable(QStringLiteral("/home/a\tb")));
}

TEST_F(SettingsFile, AFileThatCannotBeReadIsNeitherEmptyNorReplaced)
{
    // Reading this file fails with EIO at its start, even for root.
    const QString link = dir.filePath("linked.ini");
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/mem"), link));
    Settings::setFilePath(link);
    EXPECT_EQ(Settings::readText("InitDir", "DirOpen"), QString());
    EXPECT_FALSE(Settings::write("InitDir", "DirOpen", "/home/ann"));
    // The link is still a link to the same target, so the failed write did not put a regular file
    // in its place.
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), QStringLiteral("/proc/self/mem"));
    // No temporary or backup file was left next to the link.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System),
              QStringList{"linked.ini"});

    // A folder in the file's place, as well.
    QDir().mkpath(path);
    // With a folder at the settings path, the write fails as well.
    EXPECT_FALSE(Settings::write("InitDir", "DirOpen", "/home/ann"));
}

// A settings file damaged into megabytes of zeros would be parsed whole at every read: past the
// bound it counts as unreadable, so it reads as empty and is never replaced.
TEST_F(SettingsFile, AFileFarLargerThanAnyRealOneReadsAsEmptyAndIsKept)
{
    // Exactly MaxFileBytes still reads, while one byte more, and 100 MiB, read as empty.
    const QByteArray head = "[InitDir]\r\nDirOpen=/home/ann\r\n";
    struct Case
    {
        qint64 size;
        bool read;
    };
    for (const Case c : {Case{IniFile::MaxFileBytes, true}, Case{IniFile::MaxFileBytes + 1, false},
                         Case{qint64(100) << 20, false}}) {
        writeAll(path, head);
        // Growing the file leaves the header in place and fills the rest with zeros.
        ASSERT_TRUE(QFile::resize(path, c.size)); // the rest zeros, sparse
        QElapsedTimer timer;
        timer.start();
        // Twenty reads must finish within the scaled bound, which holds only if the oversized file
        // is refused before it is parsed.
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(Settings::readText("InitDir", "DirOpen"), c.read ? QStringLiteral("/home/ann") : QString()) << c.size;
        EXPECT_LT(timer.elapsed(), scaledMs(5000)) << c.size;
        // A write succeeds only when the file is within the bound; an oversized file is never
        // replaced.
        EXPECT_EQ(Settings::write("InitDir", "DirOpen", "/home/bob"), c.read) << c.size;
        if (c.read)
            continue;
        // The oversized file keeps its size and its first bytes.
        EXPECT_EQ(QFileInfo(path).size(), c.size);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.read(head.size()), head);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{"QuavermoorSet.ini"}); // no temporary left behind
    }
}

TEST_F(SettingsFile, AFullDiskFailsTheWriteAndKeepsTheFile)
{
    const QString disk = dir.filePath("disk");
    ASSERT_TRUE(QDir().mkdir(disk));
    // The lambda runs on a small private disk inside disk and returns 0 on success. Each other
    // code names the step that went wrong, and EXPECT_PRIVATE_DISK_PASSED checks that code.
    const int status = runOnPrivateDisk(disk, "64k", [&] {
        const QString file = disk + "/QuavermoorSet.ini";
        const QByteArray before = "[InitDir]\r\nDirOpen=/home/ann\r\n[Other]\r\nDelLrc=0\r\n";
        writeAll(file, before);
        if (readAll(file) != before)
            return 2;
        // fillDisk uses up the remaining space with a file named filler, which is removed further
        // down.
        if (!fillDisk(disk))
            return 3;
        Settings::setFilePath(file);
        // With no space left, the write must fail and leave every byte of the old file.
        if (Settings::write("Other", "DelLrc", "1"))
            return 4;
        if (readAll(file) != before)
            return 5;
        QFile::remove(disk + "/filler");
        if (QDir(disk).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot) != QStringList{"QuavermoorSet.ini"})
            return 6; // no temporary file left behind
        // Once space is freed, the same write must succeed and read back.
        if (!Settings::write("Other", "DelLrc", "1") || Settings::readText("Other", "DelLrc") != "1")
            return 7;
        return 0;
    });
    EXPECT_PRIVATE_DISK_PASSED(status);
}

TEST(DefaultSettingsFile, EveryFlagHoldsItsOfferedValue)
{
    // QM_SOURCE_DIR is pasted in front of the path as a string literal, so it must be a quoted
    // string at build time.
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
    // Without the fixture, this test clears the path itself.
    Settings::setFilePath(QString());
}

// A missing file reads as every key absent: flags give their offered value, the other ways
// give nothing, whatever they offer.
TEST_F(SettingsFile, EveryKeyReadsAsAbsentFromAnEmptyFile)
{
    // A file that is empty and a file with only empty sections must both read every key as absent.
    for (const char *content : {"", "[TypeSelect]\n[Other]\n"}) {
        writeAll(path, content);
        // Keys::forEach passes each declared key in turn, and its type picks the expected absent
        // result.
        Keys::forEach([](const auto &key) {
            const QString at = where(key.section, key.name);
            if constexpr (is<decltype(key), Settings::FlagKey>) {
                EXPECT_EQ(Settings::read(key), key.offered) << qPrintable(at);
                // The key spelled by hand finds the same offered value, in any case.
                EXPECT_EQ(Settings::readFlag(QLatin1String(key.section).toString().toLower(),
                                             QLatin1String(key.name).toString().toUpper()),
                          key.offered)
                    << qPrintable(at);
            } else if constexpr (is<decltype(key), Settings::LenientNumberKey>) {
                EXPECT_EQ(Settings::read(key), 0.0) << qPrintable(at);
            } else if constexpr (is<decltype(key), Settings::StrictNumberKey>) {
                EXPECT_EQ(Settings::read(key), std::nullopt) << qPrintable(at);
            } else {
                // Any other key kind, read while absent, gives an empty string.
                EXPECT_EQ(Settings::read(key), QString()) << qPrintable(at);
            }
        });
    }
}

// The file the program ships holds every declared key, spelled as declared, at its offered value.
TEST_F(SettingsFile, TheDefaultFileHoldsEveryKeyAtItsOfferedValue)
{
    Settings::setFilePath(QStringLiteral(QM_SOURCE_DIR "/app/QuavermoorSet.default.ini"));
    Keys::forEach([](const auto &key) {
        const QString at = where(key.section, key.name);
        const QString stored = Settings::readText(QLatin1String(key.section), QLatin1String(key.name));
        if constexpr (is<decltype(key), Settings::FlagKey>) {
            EXPECT_EQ(stored, key.offered ? QStringLiteral("1") : QStringLiteral("0")) << qPrintable(at);
        } else if constexpr (is<decltype(key), Settings::LenientNumberKey>) {
            // A column width has none offered, but the shipped file shows every column.
            if (key.offered)
                EXPECT_EQ(Settings::read(key), *key.offered) << qPrintable(at);
            else
                EXPECT_GT(Settings::read(key), 0.0) << qPrintable(at);
        } else if constexpr (is<decltype(key), Settings::StrictNumberKey>) {
            EXPECT_EQ(Settings::read(key), key.offered) << qPrintable(at);
        } else {
            // A text key with no offered value expects an empty stored value.
            EXPECT_EQ(stored, QLatin1String(key.offered ? key.offered : "")) << qPrintable(at);
        }
    });
}

TEST_F(SettingsFile, TypedReadsTakeTheirOwnWay)
{
    // TypeOGG=2 is a number other than 1, so it reads as off even though its offered value is on.
    // "255px" gives 255 through the lenient read, "7px" fails the strict read, and a text value
    // keeps its inner spaces and slashes.
    writeAll(path, "[TypeSelect]\nTypeOGG=2\n[Other]\nMusicPlay= 1.0 \n[LineColorSet]\nSetColor2=255px\n"
            "[BarColor]\nColorNum=7px\n[MusicTrans]\nselfDir=/My Music/\n");
    EXPECT_FALSE(Settings::read(Keys::TypeOGG));
    EXPECT_TRUE(Settings::read(Keys::ContinuousPlay));
    EXPECT_EQ(Settings::read(Keys::RowColour2), 255.0);
    EXPECT_EQ(Settings::read(Keys::BarTheme), std::nullopt);
    EXPECT_EQ(Settings::read(Keys::SelfDir), QStringLiteral("/My Music/"));
}

TEST_F(SettingsFile, TypedWritesStoreUnderTheDeclaredKey)
{
    // A flag is stored as 1 or 0. Each key goes under its declared section and name, and sections
    // are appended in the order they are first written.
    ASSERT_TRUE(Settings::write(Keys::LastFolder, QStringLiteral("/home/ann/音乐")));
    ASSERT_TRUE(Settings::write(Keys::DeleteLyrics, true));
    ASSERT_TRUE(Settings::write(Keys::TypeWma, false));
    EXPECT_EQ(readAll(path), QByteArray("[InitDir]\nDirOpen=/home/ann/音乐\n[Other]\nDelLrc=1\n[TypeSelect]\nTypeWma=0\n"));
    // The newline makes this typed write fail as well.
    EXPECT_FALSE(Settings::write(Keys::LyricsFolder, QStringLiteral("a\nb")));
}
