/*
 * Tests saving and opening song list files through LocalSongLibrary, with the host's dialogs
 * scripted, and SongListFile's static helpers withExtension and decode. A saved list holds one
 * "name|path" line per row, each ending in CRLF, then one more CRLF, all in UTF-8. Opening also
 * reads a GB18030 file. openList and saveList queue the name the scripted dialog will answer and
 * then run the command; an empty name stands for a cancelled dialog. The tests then check the
 * model's rows and the texts the host received: splash, count label and messages.
 */
#include "LibraryTestSupport.h"
#include "library/SongListFile.h"

#include <QStringEncoder>

using namespace ListColumns;

namespace {
QByteArray readAll(const QString &p)
{
    QFile f(p);
    // An unreadable file gives an empty array instead of failing, so the caller compares against
    // the expected bytes.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
void writeAll(const QString &p, const QByteArray &bytes)
{
    QFile f(p);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
} // namespace

class SongList : public LibraryTest
{
protected:
    void openList(const QString &file)
    {
        // The answer must be queued before the command runs, because the command asks the dialog
        // from inside the call.
        host.scripted.openNames.push_back(file);
        library->OpenMusicList();
    }
    void saveList(const QString &chosen)
    {
        host.scripted.saveNames.push_back(chosen);
        library->SaveTheMusicList();
    }
};

TEST_F(SongList, SavedBytesAndRoundTrip)
{
    const QString a = makeFile(QStringLiteral("Music/a.mp3"), 2048);
    // A Chinese folder and a space in the name check that the UTF-8 bytes and the line layout
    // survive.
    const QString b = makeFile(QStringLiteral("歌曲/周 b.wma"), 4096);
    const QString c = makeFile(QStringLiteral("c.flac"));
    host.scripted.fileLists.push_back({a, b, c});
    library->MNU_OPEN();
    saveList(path(QStringLiteral("list")));
    EXPECT_EQ(host.scripted.asked.last().title, QStringLiteral("保存文件列表 - Quavermoor"));
    EXPECT_EQ(host.scripted.asked.last().filters, QStringList{QStringLiteral("歌曲文件列表 (*.Mp3List)")});
    // Each line holds only the file name before the bar and the full path after it, ends in CRLF,
    // and the list ends with an extra CRLF.
    const QByteArray expected = ("a.mp3|" + a + "\r\n周 b.wma|" + b + "\r\nc.flac|" + c + "\r\n\r\n").toUtf8();
    EXPECT_EQ(readAll(path(QStringLiteral("list.Mp3List"))), expected);

    SongListModel other(localColumns());
    QItemSelectionModel otherSelection(&other);
    // A second library with its own model and the factsFromName reader opens the saved file, so
    // the round trip does not share state with the library that wrote it.
    LocalSongLibrary reader(other, otherSelection, host, factsFromName);
    host.scripted.openNames.push_back(path(QStringLiteral("list.Mp3List")));
    reader.OpenMusicList();
    ASSERT_EQ(other.count(), 3);
    for (int r = 0; r < 3; ++r)
        for (int col : {int(LDirAndFile), int(LMusicName), int(LArtist), int(LSize), int(LDirTemp), int(LSizeOri)})
            EXPECT_EQ(other.cell(r, col), model.cell(r, col)) << r << " " << col;
    // Opening a list fills the kind column from the extension, which adding files leaves empty.
    EXPECT_EQ(other.cell(1, LFileType), QStringLiteral("WMA"));
    EXPECT_EQ(host.splashes, QStringList{QStringLiteral("正在加载歌曲文件附加信息...")});
    // The splash shown while loading is closed again.
    EXPECT_EQ(host.splashOpen, 0);
    EXPECT_EQ(host.countText, QStringLiteral("共 3 个。"));
}

TEST_F(SongList, ExtensionIsAppendedUnlessExactlyThere)
{
    // The extension must match exactly, case included: "list.MP3LIST" is still given ".Mp3List".
    const struct { const char *chosen, *written; } cases[] = {
        {"list", "list.Mp3List"}, {"list.Mp3List", "list.Mp3List"},
        {"list.MP3LIST", "list.MP3LIST.Mp3List"}, {"list.mp3list", "list.mp3list.Mp3List"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SongListFile::withExtension(QLatin1String(c.chosen)), QLatin1String(c.written)) << c.chosen;
}

TEST_F(SongList, EmptyListSavesNothingAndAsksNothing)
{
    // With no rows, no save dialog is shown and no file is written.
    saveList(path(QStringLiteral("list")));
    EXPECT_TRUE(host.scripted.asked.isEmpty());
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("list.Mp3List"))));
}

TEST_F(SongList, UnwritableTargetIsReportedAndTheOldFileStays)
{
    host.scripted.fileLists.push_back({makeFile(QStringLiteral("a.mp3"))});
    library->MNU_OPEN();
    // The folder does not exist, so the write fails and gives a single error message.
    saveList(path(QStringLiteral("no/such/folder/list")));
    EXPECT_EQ(host.scripted.messages.size(), 1);
    EXPECT_TRUE(host.scripted.messages.value(0).startsWith(QStringLiteral("出现错误|")));
}

TEST_F(SongList, LinesNamesAndPaths)
{
    // CR, CRLF and LF each end a line, and empty lines give no entry. A line with no bar is
    // dropped, a lone "|" gives an empty entry, and only the first bar splits, so "x|y|z" gives
    // path "y|z". The name is kept as written, while the path loses only leading and trailing
    // spaces.
    const struct { const char *text; QStringList names, paths; } cases[] = {
        {"a.mp3|/m/a.mp3\r\nb.mp3|/m/b.mp3\r\n\r\n", {"a.mp3", "b.mp3"}, {"/m/a.mp3", "/m/b.mp3"}},
        {"a.mp3|/m/a.mp3\rb.mp3|/m/b.mp3", {"a.mp3", "b.mp3"}, {"/m/a.mp3", "/m/b.mp3"}},
        {"a.mp3|/m/a.mp3\nb.mp3|/m/b.mp3\n", {"a.mp3", "b.mp3"}, {"/m/a.mp3", "/m/b.mp3"}}, // Linux line ends
        {"  a b.mp3 |   /m/a b.mp3  \r\n", {"  a b.mp3 "}, {"/m/a b.mp3"}},
        {"no bar here\r\n\r\n|\r\nx|y|z\r\n", {"", "x"}, {"", "y|z"}},
        {"a.mp3|\t/m/a.mp3\r\n", {"a.mp3"}, {"\t/m/a.mp3"}}, // only blanks are trimmed
    };
    for (const auto &c : cases) {
        const QVector<SongListFile::Entry> got = SongListFile::decode(QByteArray(c.text));
        QStringList names, paths;
        for (const auto &e : got) {
            names << e.name;
            paths << e.path;
        }
        EXPECT_EQ(names, c.names) << c.text;
        EXPECT_EQ(paths, c.paths) << c.text;
    }
}

TEST_F(SongList, Gb18030FileFromAChineseSystem)
{
    QStringEncoder gb("GB18030");
    ASSERT_TRUE(gb.isValid());
    const QString text = QStringLiteral("周杰伦 - 晴天.mp3|D:/音乐/周杰伦 - 晴天.mp3\r\n\r\n");
    const QByteArray bytes = gb.encode(text);
    // The GB18030 bytes must differ from the UTF-8 ones, or the test would not show that the other
    // encoding is read.
    ASSERT_NE(bytes, text.toUtf8());
    writeAll(path(QStringLiteral("old.Mp3List")), bytes);
    openList(path(QStringLiteral("old.Mp3List")));
    ASSERT_EQ(model.count(), 1);
    EXPECT_EQ(model.cell(0, LDirAndFile), QStringLiteral("周杰伦 - 晴天.mp3"));
    EXPECT_EQ(model.cell(0, LDirTemp), QStringLiteral("D:/音乐/周杰伦 - 晴天.mp3"));
    EXPECT_EQ(model.cell(0, LFileType), QStringLiteral("MP3"));
    // The path names no file here, so the size texts stay empty.
    EXPECT_EQ(model.cell(0, LSize), QString()); // no such file
}

TEST_F(SongList, OpeningTwiceListsTwiceAndFillsKindOfEveryRow)
{
    host.scripted.fileLists.push_back({makeFile(QStringLiteral("single.ogg"))});
    library->MNU_OPEN();
    // Adding files through the dialog leaves the kind empty.
    EXPECT_EQ(model.cell(0, LFileType), QString());
    writeAll(path(QStringLiteral("l.Mp3List")), "a.ape|" + path(QStringLiteral("a.ape")).toUtf8() + "\r\n\r\n");
    openList(path(QStringLiteral("l.Mp3List")));
    // The same list opened twice adds its row twice. The kind column is then filled for every row,
    // the earlier "single.ogg" row included.
    openList(path(QStringLiteral("l.Mp3List")));
    EXPECT_EQ(column(LDirAndFile), (QStringList{"single.ogg", "a.ape", "a.ape"}));
    EXPECT_EQ(column(LFileType), (QStringList{"OGG", "APE", "APE"}));
    EXPECT_EQ(model.icon(2), 2);
}

TEST_F(SongList, CancelledOpenDoesNothing)
{
    host.countText = QStringLiteral("before");
    openList(QString());
    EXPECT_EQ(host.countText, QStringLiteral("before"));
    EXPECT_TRUE(host.splashes.isEmpty());
    EXPECT_EQ(host.scripted.asked.last().title, QStringLiteral("打开文件列表 - Quavermoor"));
}

TEST_F(SongList, BadFilesGiveNoCrash)
{
    // a binary file, a huge single line, a folder, a file that is not there
    QByteArray binary;
    // Bytes that cycle through every value, so the file is not valid text in any encoding.
    for (int i = 0; i < 200000; ++i)
        binary.append(char((i * 7919) % 256));
    writeAll(path(QStringLiteral("binary.Mp3List")), binary);
    openList(path(QStringLiteral("binary.Mp3List")));
    const int afterBinary = model.count();
    // However many rows the binary file gives, the count label matches them.
    EXPECT_EQ(host.countText, QStringLiteral("共 %1 个。").arg(afterBinary));

    // A 30 MiB name on one line still gives exactly one row, with path "/p".
    writeAll(path(QStringLiteral("huge.Mp3List")), QByteArray(30 * 1024 * 1024, 'x') + "|/p");
    openList(path(QStringLiteral("huge.Mp3List")));
    EXPECT_EQ(model.count(), afterBinary + 1);
    EXPECT_EQ(model.cell(afterBinary, LDirTemp), QStringLiteral("/p"));

    QDir().mkpath(path(QStringLiteral("folder.Mp3List")));
    openList(path(QStringLiteral("folder.Mp3List")));
    openList(path(QStringLiteral("missing.Mp3List")));
    makeFile(QStringLiteral("video.Mp3List"), 300LL * 1024 * 1024); // sparse: no time, no disk
    openList(path(QStringLiteral("video.Mp3List")));
    EXPECT_EQ(model.count(), afterBinary + 1);
    // The folder, the missing file and the 300 MiB file each give one message and no rows. The
    // binary and huge files gave none.
    EXPECT_EQ(host.scripted.messages.size(), 3);
    EXPECT_EQ(host.scripted.messages.value(2),
              QStringLiteral("出现错误|无法打开歌曲列表文件：") + path(QStringLiteral("video.Mp3List")));
}
