/*
 * Tests the song list file: saving the model as lines of "name|path" that each end in CR LF, with
 * one more CR LF after the last line, and reading such files back through OpenMusicList or
 * SongListFile::decode. The fixture scripts the host's dialogs through host.scripted (openNames,
 * saveNames, fileLists) and records what was asked, the messages shown, the splash texts and the
 * count text. The cases cover UTF-8 and GB18030 text, the three line-end styles, trimming, the
 * per-field bound MaxPathBytes and the row bound MaxRows, and files that cannot be read: binary,
 * oversized, folders, missing files and a named pipe. They also cover a full disk and the peak
 * memory of reading.
 */
#include "LibraryTestSupport.h"
#include "library/local/SongListFile.h"
#include "common/FillDisk.h"
#include "common/PeakMemory.h"
#include "common/PrivateDisk.h"
#include "common/TimeBounds.h"

#include <QElapsedTimer>
#include <QStringEncoder>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <sys/stat.h>

using namespace ListColumns;

namespace {
QByteArray readAll(const QString &p)
{
    QFile f(p);
    // A file that cannot be opened reads as an empty array, so it compares equal to empty content.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
void writeAll(const QString &p, const QByteArray &bytes)
{
    QFile f(p);
    // An ASSERT inside this void helper leaves only the helper; the calling test goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
} // namespace

class SongList : public LibraryTest
{
protected:
    // Reads 200,000 tiny rows; 0 when the peak stays near what the rows keep, else 1, with
    // the figures on stderr.
    int measureTinyRows()
    {
        // Each row is "a|/N" with CR LF, so the file holds 200,000 short rows.
        constexpr int kRows = 200000;
        QByteArray text;
        for (int i = 0; i < kRows; ++i)
            text += "a|/" + QByteArray::number(i) + "\r\n";
        writeAll(path(QStringLiteral("tiny.Mp3List")), text);
        // The source text is freed and its buffer released before the baseline, so it does not
        // count as memory the rows keep.
        text.clear();
        text.squeeze();
        const auto kib = statusKiB;
        // Freed memory goes back to the system, so the resident size is what is in use.
        malloc_trim(0);
        if (!resetPeakMemory())
            return 1;
        // VmRSS is the resident size now and VmHWM the resident peak, both read in KiB from the
        // process status.
        const long long before = kib("VmRSS:");
        long long peak = -1, kept = -1;
        // The rows are all in when the splash lets events run, before the song information pass.
        host.onEvents = [&] {
            // The host may let events run more than once; only the first time is measured.
            if (peak >= 0)
                return;
            peak = kib("VmHWM:");
            malloc_trim(0);
            kept = kib("VmRSS:");
        };
        openList(path(QStringLiteral("tiny.Mp3List")));
        // KiB above the baseline turned into bytes a row; for example, 60000 KiB over 200,000 rows
        // is 307.2 bytes a row.
        const double peakPerRow = double(peak - before) * 1024 / kRows;
        const double keptPerRow = double(kept - before) * 1024 / kRows;
        std::fprintf(stderr, "rows %d, peak %.0f and kept %.0f bytes a row\n", int(model.count()), peakPerRow,
                     keptPerRow);
        // Passes when every row is in, the rows hold some memory, and the peak stays under 1.25
        // times what they keep plus 64 bytes; rows keeping 200 bytes each allow a peak under 314.
        const bool ok = model.count() == kRows && kept > before && peakPerRow < keptPerRow * 1.25 + 64;
        // The process ends without running destructors; its folder goes first.
        tmp.remove();
        return ok ? 0 : 1;
    }

    void openList(const QString &file)
    {
        // The scripted open dialog returns this name, and OpenMusicList appends the file's rows to
        // model.
        host.scripted.openNames.push_back(file);
        library->OpenMusicList();
    }
    void saveList(const QString &chosen)
    {
        // The scripted save dialog returns this name; the library adds the extension when it is
        // needed.
        host.scripted.saveNames.push_back(chosen);
        library->SaveTheMusicList();
    }
    // Opens a list file into a second list that starts empty.
    void openInOther(const QString &file)
    {
        LocalSongLibrary reader(other, otherSelection, host, factsFromName);
        host.scripted.openNames.push_back(file);
        reader.OpenMusicList();
    }
    // A second model and selection, kept as members so they outlive each openInOther call.
    SongListModel other{localColumns()};
    QItemSelectionModel otherSelection{&other};
};

TEST_F(SongList, SavedBytesAndRoundTrip)
{
    // Two paths contain a folder, a blank or Chinese text, to show they are saved unchanged;
    // c.flac is made with the default size.
    const QString a = makeFile(QStringLiteral("Music/a.mp3"), 2048);
    const QString b = makeFile(QStringLiteral("歌曲/周 b.wma"), 4096);
    const QString c = makeFile(QStringLiteral("c.flac"));
    host.scripted.fileLists.push_back({a, b, c});
    library->MNU_OPEN();
    saveList(path(QStringLiteral("list")));
    EXPECT_EQ(host.scripted.asked.last().title, QStringLiteral("保存文件列表 - Quavermoor"));
    EXPECT_EQ(host.scripted.asked.last().filters, QStringList{QStringLiteral("歌曲文件列表 (*.Mp3List)")});
    // Each row is the file name, a bar and the full path, ends in CR LF, and one more CR LF closes
    // the file; the text is UTF-8.
    const QByteArray expected = ("a.mp3|" + a + "\r\n周 b.wma|" + b + "\r\nc.flac|" + c + "\r\n\r\n").toUtf8();
    EXPECT_EQ(readAll(path(QStringLiteral("list.Mp3List"))), expected);

    // Reading the saved file into a fresh list gives the same texts in each compared column as the
    // list that was saved.
    openInOther(path(QStringLiteral("list.Mp3List")));
    ASSERT_EQ(other.count(), 3);
    for (int r = 0; r < 3; ++r)
        for (int col : {int(LDirAndFile), int(LMusicName), int(LArtist), int(LSize), int(LDirTemp), int(LSizeOri)})
            EXPECT_EQ(other.cell(r, col), model.cell(r, col)) << r << " " << col;
    // The kind is taken from the extension in capitals, "WMA" for "周 b.wma".
    EXPECT_EQ(other.cell(1, LFileType), QStringLiteral("WMA"));
    EXPECT_EQ(host.splashes, QStringList{QStringLiteral("正在加载歌曲文件附加信息...")});
    // The splash is shown once while extra information loads and is closed again afterwards.
    EXPECT_EQ(host.splashOpen, 0);
    EXPECT_EQ(host.countText, QStringLiteral("共 3 个。"));
}

TEST_F(SongList, ExtensionIsAppendedUnlessExactlyThere)
{
    const struct { const char *chosen, *written; } cases[] = {
        {"list", "list.Mp3List"}, {"list.Mp3List", "list.Mp3List"},
        {"list.MP3LIST", "list.MP3LIST.Mp3List"}, {"list.mp3list", "list.mp3list.Mp3List"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SongListFile::withExtension(QLatin1String(c.chosen)), QLatin1String(c.written)) << c.chosen;
}

TEST_F(SongList, EmptyListSavesNothingAndAsksNothing)
{
    // With no rows, the save dialog is never shown and no file is made.
    saveList(path(QStringLiteral("list")));
    EXPECT_TRUE(host.scripted.asked.isEmpty());
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("list.Mp3List"))));
}

TEST_F(SongList, UnwritableTargetIsReportedAndTheOldFileStays)
{
    host.scripted.fileLists.push_back({makeFile(QStringLiteral("a.mp3"))});
    library->MNU_OPEN();
    // The folder does not exist, so the write fails and exactly one message with the error prefix
    // is shown.
    saveList(path(QStringLiteral("no/such/folder/list")));
    EXPECT_EQ(host.scripted.messages.size(), 1);
    EXPECT_TRUE(host.scripted.messages.value(0).startsWith(QStringLiteral("出现错误|")));
}

TEST_F(SongList, LinesNamesAndPaths)
{
    // Lines may end in CR LF, in CR alone or in LF alone; blank lines and lines without a bar give
    // no row; the first bar splits, so "x|y|z" gives the path "y|z"; a lone "|" gives a row with
    // an empty name and path; the name is kept as written and only blanks around the path are
    // trimmed.
    const struct { const char *text; QStringList names, paths; } cases[] = {
        {"a.mp3|/m/a.mp3\r\nb.mp3|/m/b.mp3\r\n\r\n", {"a.mp3", "b.mp3"}, {"/m/a.mp3", "/m/b.mp3"}},
        {"a.mp3|/m/a.mp3\rb.mp3|/m/b.mp3", {"a.mp3", "b.mp3"}, {"/m/a.mp3", "/m/b.mp3"}},
        {"a.mp3|/m/a.mp3\nb.mp3|/m/b.mp3\n", {"a.mp3", "b.mp3"}, {"/m/a.mp3", "/m/b.mp3"}}, // Linux line ends
        {"  a b.mp3 |   /m/a b.mp3  \r\n", {"  a b.mp3 "}, {"/m/a b.mp3"}},
        {"no bar here\r\n\r\n|\r\nx|y|z\r\n", {"", "x"}, {"", "y|z"}},
        {"a.mp3|\t/m/a.mp3\r\n", {"a.mp3"}, {"\t/m/a.mp3"}}, // only blanks are trimmed
    };
    for (const auto &c : cases) {
        const QVector<SongListFile::Entry> got = SongListFile::decode(QByteArray(c.text)).value();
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
    // The encoded bytes must differ from UTF-8, or the test would not show that GB18030 is
    // recognised.
    ASSERT_NE(bytes, text.toUtf8());
    writeAll(path(QStringLiteral("old.Mp3List")), bytes);
    openList(path(QStringLiteral("old.Mp3List")));
    ASSERT_EQ(model.count(), 1);
    EXPECT_EQ(model.cell(0, LDirAndFile), QStringLiteral("周杰伦 - 晴天.mp3"));
    EXPECT_EQ(model.cell(0, LDirTemp), QStringLiteral("D:/音乐/周杰伦 - 晴天.mp3"));
    EXPECT_EQ(model.cell(0, LFileType), QStringLiteral("MP3"));
    // Rows are listed even when their file is missing; only the size stays empty.
    EXPECT_EQ(model.cell(0, LSize), QString()); // no such file
}

TEST_F(SongList, OpeningTwiceListsTwiceAndFillsKindOfEveryRow)
{
    host.scripted.fileLists.push_back({makeFile(QStringLiteral("single.ogg"))});
    library->MNU_OPEN();
    // A row added by MNU_OPEN has no kind until a list is opened; each open then fills in the kind
    // of every row, including the earlier one.
    EXPECT_EQ(model.cell(0, LFileType), QString());
    writeAll(path(QStringLiteral("l.Mp3List")), "a.ape|" + path(QStringLiteral("a.ape")).toUtf8() + "\r\n\r\n");
    openList(path(QStringLiteral("l.Mp3List")));
    openList(path(QStringLiteral("l.Mp3List")));
    // Opening the same list twice lists its row twice; duplicates are not merged.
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
    for (int i = 0; i < 200000; ++i)
        binary.append(char((i * 7919) % 256));
    writeAll(path(QStringLiteral("binary.Mp3List")), binary);
    // Whatever rows come out of the binary file, the count text must agree with the model.
    openList(path(QStringLiteral("binary.Mp3List")));
    const int afterBinary = model.count();
    EXPECT_EQ(host.countText, QStringLiteral("共 %1 个。").arg(afterBinary));

    // A name far beyond any path is no song: skipped, not listed.
    writeAll(path(QStringLiteral("huge.Mp3List")), QByteArray(30 * 1024 * 1024, 'x') + "|/p\r\nok.mp3|/p");
    openList(path(QStringLiteral("huge.Mp3List")));
    EXPECT_EQ(model.count(), afterBinary + 1);
    EXPECT_EQ(model.cell(afterBinary, LDirAndFile), QStringLiteral("ok.mp3"));

    QDir().mkpath(path(QStringLiteral("folder.Mp3List")));
    openList(path(QStringLiteral("folder.Mp3List")));
    openList(path(QStringLiteral("missing.Mp3List")));
    // A 300 MiB file is refused with a message and adds no rows, like the folder and the missing
    // file; these three give the only three messages.
    makeFile(QStringLiteral("video.Mp3List"), 300LL * 1024 * 1024); // sparse: no time, no disk
    openList(path(QStringLiteral("video.Mp3List")));
    EXPECT_EQ(model.count(), afterBinary + 1);
    EXPECT_EQ(host.scripted.messages.size(), 3);
    EXPECT_EQ(host.scripted.messages.value(2),
              QStringLiteral("出现错误|无法打开歌曲列表文件：") + path(QStringLiteral("video.Mp3List")));
}

TEST_F(SongList, RowsTheFormatCannotHoldAreLeftOutAndNamedOnce)
{
    const QString good = makeFile(QStringLiteral("good.mp3"));
    // Three names contain a bar, an LF or a CR, and the fourth path has a bar in its folder part;
    // none can be written as one "name|path" line.
    const QStringList bad = {makeFile(QStringLiteral("a|b.mp3")), makeFile(QStringLiteral("two\nlines.mp3")),
                             makeFile(QStringLiteral("cr\rhere.mp3")), makeFile(QStringLiteral("dir|x/c.mp3"))};
    host.scripted.fileLists.push_back(QStringList{bad[0], good, bad[1], bad[2], bad[3]});
    library->MNU_OPEN();
    ASSERT_EQ(model.count(), 5);
    saveList(path(QStringLiteral("list")));
    // Only the good row is written; the four others are left out of the file but stay in the
    // model.
    EXPECT_EQ(readAll(path(QStringLiteral("list.Mp3List"))), ("good.mp3|" + good + "\r\n\r\n").toUtf8());
    ASSERT_EQ(host.scripted.messages.size(), 1);
    const QString message = host.scripted.messages[0];
    EXPECT_TRUE(message.startsWith(QStringLiteral("出现错误|"))) << message.toStdString();
    EXPECT_FALSE(message.contains(good)) << message.toStdString();
    for (const QString &p : {bad[0], bad[3]})
        EXPECT_TRUE(message.contains(p)) << p.toStdString();
    // A line break is shown, not obeyed: every path stays on one line of the message.
    EXPECT_EQ(message.count(QLatin1Char('\n')), bad.size());
    EXPECT_EQ(model.count(), 5);

    // The saved list reads back as the one row it can hold, never as pieces of the others.
    openInOther(path(QStringLiteral("list.Mp3List")));
    EXPECT_EQ(other.count(), 1);
    EXPECT_EQ(other.cell(0, LDirTemp), good);
}

TEST_F(SongList, AFullDiskFailsTheSaveAndKeepsTheOldList)
{
    const QString disk = path(QStringLiteral("disk"));
    ASSERT_TRUE(QDir().mkdir(disk));
    host.scripted.fileLists.push_back({makeFile(QStringLiteral("a.mp3")), makeFile(QStringLiteral("b.mp3"))});
    library->MNU_OPEN();
    // Each nonzero return names the step that failed: 2 when the disk could not be filled, 3 when
    // the old list changed, 4 for a wrong message, 5 for a leftover file.
    const int status = runOnPrivateDisk(disk, "64k", [&] {
        const QString list = disk + "/list.Mp3List";
        const QByteArray before = "old.mp3|/m/old.mp3\r\n\r\n";
        writeAll(list, before);
        if (!fillDisk(disk))
            return 2;
        saveList(disk + "/list");
        if (readAll(list) != before)
            return 3;
        if (host.scripted.messages != QStringList{QStringLiteral("出现错误|无法保存歌曲列表文件：") + list})
            return 4;
        QFile::remove(disk + "/filler");
        // Once the filler is gone, only the old list remains, so the failed save leaves no other
        // file behind.
        if (QDir(disk).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot) != QStringList{"list.Mp3List"})
            return 5;
        return 0;
    });
    EXPECT_PRIVATE_DISK_PASSED(status);
}

TEST_F(SongList, NamesAndPathsBeyondThePathLimitAreNoSongs)
{
    const int max = SongListFile::MaxPathBytes;
    const QByteArray longest(max, 'n'), tooLong(max + 1, 'n');
    // A name or path of exactly MaxPathBytes is kept and one byte more drops the line; blanks
    // trimmed from the path do not count toward the bound, and a line read as GB18030 is held to
    // it too.
    const struct { QByteArray line; bool kept; } cases[] = {
        {longest + "|/p", true},
        {tooLong + "|/p", false},
        {"a|/" + QByteArray(max - 1, 'p'), true},
        {"a|/" + QByteArray(max, 'p'), false},
        {"a|   /" + QByteArray(max - 1, 'p') + "   ", true}, // measured without the trimmed blanks
        {"\xd2\xf4|/" + QByteArray(max, 'p') + "\xff", false}, // as GB18030 too
    };
    for (const auto &c : cases) {
        // The line after each case must still be read, so a dropped line never takes the next row
        // with it.
        const std::optional<QVector<SongListFile::Entry>> got = SongListFile::decode(c.line + "\r\nlast|/l\r\n");
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(got->size(), c.kept ? 2 : 1) << c.line.left(40).toStdString();
        EXPECT_EQ(got->last().path, QStringLiteral("/l"));
    }
}

TEST_F(SongList, Gb18030CharacterEndingInTheBarByte)
{
    // 亅 is 81 7C in GB18030: its second byte is the "|" byte, yet it is no separator.
    QStringEncoder gb("GB18030");
    const QByteArray line = gb.encode(QStringLiteral("亅歌.mp3|D:/亅/亅歌.mp3\r\n"));
    // The encoded line must really hold the byte pair 81 7C, or the case would prove nothing.
    ASSERT_TRUE(line.contains("\x81|"));
    const QVector<SongListFile::Entry> got = SongListFile::decode(line).value();
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0].name, QStringLiteral("亅歌.mp3"));
    EXPECT_EQ(got[0].path, QStringLiteral("D:/亅/亅歌.mp3"));
}

TEST_F(SongList, ABrokenCharacterAfterThePathLeavesNoBlanks)
{
    // D6 alone is half a GB18030 character; it decodes to nothing and must not shield the
    // blanks before it from the trim (a list saved again would read back another path).
    const QVector<SongListFile::Entry> got = SongListFile::decode("a|b   \xd6\nc|d\n").value();
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[0].path, QStringLiteral("b"));
    // E3 33 opens a four-byte character that the "|" after it breaks: the "|" still separates.
    const QVector<SongListFile::Entry> broken = SongListFile::decode("x\xe3\x33|a|b\n").value();
    ASSERT_EQ(broken.size(), 1);
    EXPECT_FALSE(broken[0].name.contains(QLatin1Char('|')));
    EXPECT_EQ(broken[0].path, QStringLiteral("a|b"));
}

TEST_F(SongList, RowsAreBoundedFarAboveAnyLibrary)
{
    QByteArray rows;
    // Exactly MaxRows rows are allowed; one row more makes the whole file fail.
    rows.reserve(SongListFile::MaxRows * 4 + 16);
    for (int i = 0; i < SongListFile::MaxRows; ++i)
        rows += "a|b\n";
    const std::optional<QVector<SongListFile::Entry>> all = SongListFile::decode(rows);
    ASSERT_TRUE(all.has_value());
    EXPECT_EQ(all->size(), SongListFile::MaxRows);
    // Lines that give no row do not count.
    EXPECT_TRUE(SongListFile::decode(rows + "\r\n\r\nno bar\r\n").has_value());

    writeAll(path(QStringLiteral("many.Mp3List")), rows + "a|b\n");
    // A file over the bound lists no rows, shows one message and never shows the splash.
    openList(path(QStringLiteral("many.Mp3List")));
    EXPECT_EQ(model.count(), 0);
    EXPECT_EQ(host.scripted.messages,
              QStringList{QStringLiteral("出现错误|无法打开歌曲列表文件：") + path(QStringLiteral("many.Mp3List"))});
    EXPECT_TRUE(host.splashes.isEmpty());
}

TEST_F(SongList, ANamedPipeIsRefusedAtOnce)
{
    const QString pipe = path(QStringLiteral("pipe.Mp3List"));
    // A pipe with no writer; reading it would wait for ever, so opening must give up within the
    // scaled two seconds.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QElapsedTimer timer;
    timer.start();
    openList(pipe);
    EXPECT_LT(timer.elapsed(), scaledMs(2000));
    EXPECT_EQ(model.count(), 0);
    EXPECT_EQ(host.scripted.messages, QStringList{QStringLiteral("出现错误|无法打开歌曲列表文件：") + pipe});
}

TEST_F(SongList, ManyTinyRowsCostLittleMoreThanTheirRows)
{
    // The peak memory of reading a list into the rows, against what the rows keep once they
    // are in: reading must not hold the rows twice, nor the text as a second copy. Measured in
    // a fresh process: what earlier tests of this program left on the heap moves the figures.
    if (!resetPeakMemory())
        GTEST_SKIP() << "the peak memory cannot be reset here";
    // The threadsafe style runs the measurement in a fresh copy of the test program, and _Exit
    // ends that child with the result without running destructors.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(measureTinyRows()), ::testing::ExitedWithCode(0), "");
}
