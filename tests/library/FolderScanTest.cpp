/*
 * Tests the folder walk behind adding a folder to the local song list. Most tests go through
 * LibraryTest's addFolder, which queues a dialog answer and runs the add-folder command; some
 * drive FolderScanner directly. A FolderScanner's first callback receives each batch of rows, and
 * its second runs once per folder. The checks cover row order per kind and folder, per-folder
 * event runs and stopping during them, link loops, vanishing folders, size texts, unstorable and
 * non-UTF-8 names, and the half file of a killed tag save. Each test starts from a fresh temporary
 * folder and settings file.
 */
#include "LibraryTestSupport.h"
#include "RawNames.h"
#include "library/FolderScanner.h"
#include "library/SongKinds.h"
#include "core/OperationGuard.h"
#include "common/TestPaths.h"
#include "library/local/SongListFile.h"

using namespace ListColumns;

namespace {
// Splash text the add-folder command is expected to show, exactly once per command.
const QString kSplash = QStringLiteral("正在加载歌曲文件及文件信息...");
}

// No members of its own; the folder, model, host and library come from LibraryTest.
class FolderScan : public LibraryTest
{
};

// Without onlyKinds, the fresh settings let at least mp3, wma, flac and aiff through, as the
// expected rows show.
TEST_F(FolderScan, WalksEachKindInTurnFilesBeforeSubfoldersSkippingDotFolders)
{
    // Mixed-case extensions, a dot file, a dot folder with a nested folder, a text file and a
    // folder two deep; only the dot folder's songs and the text file may be missing from the rows.
    for (const char *f : {"root/b.mp3", "root/A.MP3", "root/sub/c.mp3", "root/x.wma", "root/sub/y.flac",
                          "root/song.aiff", "root/.intro.mp3", "root/.cache/z.mp3", "root/.cache/deep/w.mp3",
                          "root/notes.txt", "root/sub/deeper/d.Mp3"})
        makeFile(QLatin1String(f));
    // A folder whose name matches *.mp3 must not become a row.
    QDir().mkpath(path(QStringLiteral("root/folder.mp3"))); // a folder is no song
    addFolder(path(QStringLiteral("root")));

    // Kinds are walked one after another over the whole tree: root's three MP3s (.intro, A, b),
    // then sub and sub/deeper, all before x.wma, then y.flac, then song.aiff. The dot file stays,
    // the .cache folder is skipped, and extension case does not matter.
    EXPECT_EQ(relPaths(), (QStringList{"root/.intro.mp3", "root/A.MP3", "root/b.mp3", "root/sub/c.mp3",
                                       "root/sub/deeper/d.Mp3", "root/x.wma", "root/sub/y.flac", "root/song.aiff"}));
    // The type comes from the kind that matched, upper-cased, not from how the extension is spelt:
    // d.Mp3 gives MP3.
    EXPECT_EQ(column(LFileType), (QStringList{"MP3", "MP3", "MP3", "MP3", "MP3", "WMA", "FLAC", "AIFF"}));
    // This column holds the bare file name without its folder.
    EXPECT_EQ(column(LDirAndFile).first(), QStringLiteral(".intro.mp3"));
    EXPECT_EQ(model.icon(0), 2);
    // Eight songs: five MP3s, one WMA, one FLAC and one AIFF.
    EXPECT_EQ(host.countText, QStringLiteral("共加载本地歌曲 8 个。"));
    EXPECT_EQ(host.splashes, QStringList{kSplash});
    // closeSplash resets splashOpen to 0, so 0 here means the splash was closed after the walk.
    EXPECT_EQ(host.splashOpen, 0);
    // The chosen folder is stored as the next dialog's start folder.
    EXPECT_EQ(Settings::readText(QStringLiteral("InitDir"), QStringLiteral("DirOpen")), path(QStringLiteral("root")));
    // the fill ran over the new rows
    EXPECT_EQ(model.cell(1, LMusicName), QStringLiteral("T-A"));
}

// With Other/NoSubDir set, sub/b.mp3 is not reached; a.mp3 comes before c.ogg because the MP3 kind
// is walked before the OGG kind.
TEST_F(FolderScan, NoSubDirWalksTheFolderAlone)
{
    makeFile(QStringLiteral("root/a.mp3"));
    makeFile(QStringLiteral("root/sub/b.mp3"));
    makeFile(QStringLiteral("root/c.ogg"));
    setFlag("Other", "NoSubDir", true);
    addFolder(path(QStringLiteral("root")));
    EXPECT_EQ(relPaths(), (QStringList{"root/a.mp3", "root/c.ogg"}));
}

TEST_F(FolderScan, EventsRunOncePerFolderAfterItsFiles)
{
    makeFile(QStringLiteral("root/a.mp3"));
    makeFile(QStringLiteral("root/s1/b.mp3"));
    makeFile(QStringLiteral("root/s1/t/c.mp3"));
    makeFile(QStringLiteral("root/s2/d.mp3"));
    int found = 0;
    QVector<int> foundAtEvents;
    // The first callback adds each batch's size to found; the second records found at each event
    // run.
    FolderScanner scanner([&](QVector<FolderScanner::Row> &&rows) { found += int(rows.size()); },
                          [&] { foundAtEvents.append(found); });
    scanner.ScanFolderTree(path(QStringLiteral("root")), QStringLiteral("*.mp3"));
    // Each value is the row count at that run: root gives 1, s1 gives 2, its child t gives 3, then
    // s2 gives 4. So a folder's rows arrive before its event run, and a subfolder's subtree is
    // finished before its next sibling.
    EXPECT_EQ(foundAtEvents, (QVector<int>{1, 2, 3, 4}));
    foundAtEvents.clear();
    scanner.ScanFolder(path(QStringLiteral("root")), QStringLiteral("*.mp3"));
    // found is not reset, so the single-folder walk's one row and one event run show 4 + 1 = 5.
    EXPECT_EQ(foundAtEvents, QVector<int>{5});

    // the command walks once for all its kinds: one run per folder
    onlyKinds({"TypeMp3", "TypeWma"});
    addFolder(path(QStringLiteral("root")));
    // Two kinds, yet four event runs, one each for root, s1, s1/t and s2, not eight.
    EXPECT_EQ(host.eventRuns, 4);
    setFlag("Other", "NoSubDir", true);
    addFolder(path(QStringLiteral("root")));
    // With NoSubDir, only root is walked: one more run.
    EXPECT_EQ(host.eventRuns, 4 + 1);
}

// Closing the program during a walk ends it after the folder whose events asked for it.
TEST_F(FolderScan, QuittingDuringTheWalkEndsItAtTheNextFolder)
{
    makeFile(QStringLiteral("root/a.mp3"));
    makeFile(QStringLiteral("root/s1/b.mp3"));
    makeFile(QStringLiteral("root/s2/c.mp3"));
    OperationGuard::Hold hold;
    // Every event run asks for a stop, so the walk ends after root's own files and first event
    // run, and s1 and s2 are never read.
    host.onEvents = [] { OperationGuard::instance().requestStop(); };
    addFolder(path(QStringLiteral("root")));
    EXPECT_EQ(relPaths(), QStringList{"root/a.mp3"});
    EXPECT_EQ(host.eventRuns, 1);
    // The splash is still closed when the walk ends early.
    EXPECT_EQ(host.splashOpen, 0);
}

// One walk for many patterns gives exactly the rows of one walk per pattern, in turn.
TEST_F(FolderScan, OneWalkForAllPatternsGivesTheRowsOfAWalkPerPattern)
{
    for (const char *f : {"root/b.mp3", "root/A.MP3", "root/x.wma", "root/c.WAV", "root/song.aiff", "root/.intro.mp3",
                          "root/sub/c.mp3", "root/sub/y.flac", "root/sub/a.ogg", "root/sub/deeper/d.Mp3",
                          "root/sub/deeper/e.ape", "root/sub/deeper/f.aac", "root/.cache/z.mp3",
                          "root/folder.mp3/inner.wma", "root/mixed/S.mp3", "root/mixed/s.wma", "root/mixed/t.txt",
                          "root/Zeta/g.ogg"})
        makeFile(QLatin1String(f));
    // twin leads to sub and Zeta/back leads back to root; both must be passed over.
    ASSERT_TRUE(QFile::link(path(QStringLiteral("root/sub")), path(QStringLiteral("root/twin"))));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("root")), path(QStringLiteral("root/Zeta/back"))));
    QStringList patterns;
    for (const SongKinds::Kind &kind : SongKinds::kinds)
        patterns << QLatin1String(kind.pattern);
    patterns << QStringLiteral("s*") << QStringLiteral("?.MP3"); // a file may match more than one

    // Runs one walk through a fresh scanner and returns its rows as "relative path|type", counting
    // event runs into *events.
    const auto walked = [&](const std::function<void(FolderScanner &)> &walk, int *events) {
        QStringList rows;
        FolderScanner scanner(
            [&](QVector<FolderScanner::Row> &&batch) {
                for (const FolderScanner::Row &r : batch)
                    rows << QDir(tmp.path()).relativeFilePath(r[LDirTemp]) + QLatin1Char('|') + r[LFileType];
            },
            [&] { ++*events; });
        walk(scanner);
        return rows;
    };
    const QString root = path(QStringLiteral("root"));
    // Checked both for the tree walk and for the root folder alone.
    for (const bool tree : {true, false}) {
        int oneEvents = 0, eachEvents = 0;
        const QStringList one = walked([&](FolderScanner &s) { tree ? s.ScanFolderTree(root, patterns) : s.ScanFolder(root, patterns); },
                                       &oneEvents);
        QStringList each;
        for (const QString &p : patterns)
            each += walked([&](FolderScanner &s) { tree ? s.ScanFolderTree(root, p) : s.ScanFolder(root, p); }, &eachEvents);
        // The one-walk rows equal the per-pattern walks' rows joined in pattern order. So a file
        // matching several patterns appears once per pattern, in that pattern's turn.
        EXPECT_EQ(one, each) << tree;
        // Each per-pattern walk visits the same folders as the one walk, so the per-pattern runs
        // add up to oneEvents for every pattern.
        EXPECT_EQ(oneEvents * patterns.size(), eachEvents) << tree;
        // root, folder.mp3, mixed, sub, deeper and Zeta; both links lead to folders already walked
        EXPECT_EQ(oneEvents, tree ? 6 : 1);
    }
    int events = 0;
    // In the tree walk the first seven rows are MP3 rows in folder order: root's three, then
    // mixed/S.mp3 before sub and sub/deeper, since folder.mp3 holds no MP3. x.wma opens the next
    // kind, and the back link adds no repeat of root.
    EXPECT_EQ(walked([&](FolderScanner &s) { s.ScanFolderTree(root, patterns); }, &events).mid(0, 7),
              (QStringList{"root/.intro.mp3|MP3", "root/A.MP3|MP3", "root/b.mp3|MP3", "root/mixed/S.mp3|MP3",
                           "root/sub/c.mp3|MP3", "root/sub/deeper/d.Mp3|MP3", "root/x.wma|WMA"}));
}

TEST_F(FolderScan, DriveRootKeepsItsSingleSlash)
{
    makeFile(QStringLiteral("disk/a.mp3"));
    makeFile(QStringLiteral("disk/sub/b.mp3"));
    onlyKinds({"TypeMp3"});
    addFolder(path(QStringLiteral("disk")) + QLatin1Char('/')); // a mount point comes with its "/"
    // The trailing "/" is not doubled in stored paths: disk/ plus a.mp3 gives .../disk/a.mp3.
    EXPECT_EQ(column(LDirTemp), (QStringList{path(QStringLiteral("disk/a.mp3")), path(QStringLiteral("disk/sub/b.mp3"))}));
}

TEST_F(FolderScan, SameFolderTwiceListsEveryFileTwice)
{
    makeFile(QStringLiteral("root/a.mp3"));
    makeFile(QStringLiteral("root/b.wav"));
    addFolder(path(QStringLiteral("root")));
    addFolder(path(QStringLiteral("root")));
    // Adding the same folder again appends a second full set of rows; no duplicate check is made.
    EXPECT_EQ(relPaths(), (QStringList{"root/a.mp3", "root/b.wav", "root/a.mp3", "root/b.wav"}));
    // Row 2 is the second a.mp3, so the fill also ran over the second batch.
    EXPECT_EQ(model.cell(2, LMusicName), QStringLiteral("T-a"));
    EXPECT_EQ(host.countText, QStringLiteral("共加载本地歌曲 4 个。"));
}

TEST_F(FolderScan, FolderLinksLeadingBackAreNotWalkedAgain)
{
    makeFile(QStringLiteral("root/a.mp3"));
    makeFile(QStringLiteral("root/sub/b.mp3"));
    // sub/loop leads back to root and twin leads to sub; following either would repeat rows.
    ASSERT_TRUE(QFile::link(path(QStringLiteral("root")), path(QStringLiteral("root/sub/loop"))));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("root/sub")), path(QStringLiteral("root/twin"))));
    // A dangling link named like a song is not listed either.
    ASSERT_TRUE(QFile::link(path(QStringLiteral("nowhere")), path(QStringLiteral("root/broken.mp3"))));
    onlyKinds({"TypeMp3"});
    addFolder(path(QStringLiteral("root")));
    EXPECT_EQ(relPaths(), (QStringList{"root/a.mp3", "root/sub/b.mp3"}));
}

TEST_F(FolderScan, FolderVanishingDuringTheWalkIsPassedOver)
{
    makeFile(QStringLiteral("root/a.mp3"));
    makeFile(QStringLiteral("root/gone/b.mp3"));
    makeFile(QStringLiteral("root/kept/c.mp3"));
    // Runs at each event run; root's run comes first, so gone is deleted before the walk reaches
    // it.
    host.onEvents = [&] { QDir(path(QStringLiteral("root/gone"))).removeRecursively(); };
    onlyKinds({"TypeMp3"});
    addFolder(path(QStringLiteral("root")));
    // gone's song is missing, and the walk goes on to kept without stopping.
    EXPECT_EQ(relPaths(), (QStringList{"root/a.mp3", "root/kept/c.mp3"}));
}

TEST_F(FolderScan, CancelledOrNoKindStillFillsAndWritesTheLabel)
{
    makeFile(QStringLiteral("root/a.mp3"));
    addFolder(path(QStringLiteral("root")));
    // DirOpen is set to "0", and the cell and host records are cleared, so the next checks show
    // only what the cancelled command wrote.
    Settings::write(QStringLiteral("InitDir"), QStringLiteral("DirOpen"), QStringLiteral("0"));
    model.setCell(0, LMusicName, QString());
    host.splashes.clear();
    host.countText.clear();

    addFolder(QString()); // cancelled
    // A cancelled choice leaves the stored folder alone and shows no splash.
    EXPECT_EQ(Settings::readText(QStringLiteral("InitDir"), QStringLiteral("DirOpen")), QStringLiteral("0"));
    EXPECT_TRUE(host.splashes.isEmpty());
    // Yet the fill ran again, restoring the title T-a from a.mp3.
    EXPECT_EQ(model.cell(0, LMusicName), QStringLiteral("T-a"));
    EXPECT_EQ(host.countText, QStringLiteral("共加载本地歌曲 1 个。"));

    // With every kind off, the command adds no row but still writes the label.
    onlyKinds({});
    host.countText.clear();
    addFolder(path(QStringLiteral("root")));
    EXPECT_EQ(model.count(), 1);
    EXPECT_EQ(host.countText, QStringLiteral("共加载本地歌曲 1 个。"));
}

TEST_F(FolderScan, StartFolderComesFromTheLastChoice)
{
    QDir().mkpath(path(QStringLiteral("music")));
    // Nothing stored and a stored "0" both give the dialog an empty start folder.
    for (const char *stored : std::initializer_list<const char *>{nullptr, "0"}) {
        if (stored)
            Settings::write(QStringLiteral("InitDir"), QStringLiteral("DirOpen"), QLatin1String(stored));
        addFolder(QString());
        EXPECT_EQ(host.scripted.asked.last().folder, QString());
    }
    // After a folder was chosen, the next dialog starts there.
    addFolder(path(QStringLiteral("music")));
    addFolder(QString());
    EXPECT_EQ(host.scripted.asked.last().folder, path(QStringLiteral("music")));
    EXPECT_EQ(host.scripted.asked.last().title, QStringLiteral("  请选择您要浏览的歌曲文件夹."));
}

TEST_F(FolderScan, SizeTextsOfTheWalkThenOfTheFill)
{
    makeFile(QStringLiteral("root/a.mp3"), 512);
    makeFile(QStringLiteral("root/b.mp3"), 1048575);
    makeFile(QStringLiteral("root/c.mp3"), 1048576);
    QVector<FolderScanner::Row> walked;
    FolderScanner scanner([&](QVector<FolderScanner::Row> &&rows) { walked += rows; }, {});
    scanner.ScanFolder(path(QStringLiteral("root")), QStringLiteral("*.MP3"));
    ASSERT_EQ(walked.size(), 3);
    // 512 / 1024 = 0.50, shown with two decimals.
    EXPECT_EQ(walked[0][LSize], QStringLiteral("0.50 KB"));
    // 1048575 bytes are 1023.999 KB, which rounds to 1024.00 KB instead of switching to MB.
    EXPECT_EQ(walked[1][LSize], QStringLiteral("1024.00 KB"));
    // 1048576 is exactly 1024 × 1024 bytes.
    EXPECT_EQ(walked[2][LSize], QStringLiteral("1.00 MB"));
    EXPECT_EQ(walked[1][LSizeOri], QStringLiteral("1048575"));

    addFolder(path(QStringLiteral("root")));
    // The fill rewrites the 512-byte row as "512 Bytes" and leaves the other two size texts as
    // walked.
    EXPECT_EQ(column(LSize), (QStringList{"512 Bytes", "1024.00 KB", "1.00 MB"}));
    EXPECT_EQ(column(LSizeOri), (QStringList{"512", "1048575", "1048576"}));
}

TEST_F(FolderScan, AFolderWithALineBreakIsWalkedButNotStored)
{
    Settings::write(QStringLiteral("InitDir"), QStringLiteral("DirOpen"), QStringLiteral("/home/old"));
    onlyKinds({"TypeMp3"});
    QFile ini(Settings::filePath());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    // The settings file's bytes are kept so the loop can prove nothing at all was written.
    const QByteArray before = ini.readAll();
    ini.close();

    // A line feed and a carriage return in a folder name.
    for (const char *name : {"two\nlines", "cr\rhere"}) {
        host.scripted.messages.clear();
        model.clear();
        makeFile(QLatin1String(name) + QStringLiteral("/a.mp3"));
        addFolder(path(QLatin1String(name)));
        EXPECT_EQ(column(LDirAndFile), QStringList{"a.mp3"}) << name;
        // One error message carrying the unstorable text is shown instead of storing the folder.
        EXPECT_EQ(host.scripted.messages, QStringList{QStringLiteral("出现错误|") + Settings::unstorableText()}) << name;
        ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
        // The settings file is byte for byte unchanged.
        EXPECT_EQ(ini.readAll(), before) << name;
        ini.close();
    }
    EXPECT_EQ(Settings::readText(QStringLiteral("InitDir"), QStringLiteral("DirOpen")), QStringLiteral("/home/old"));
}

// GBK names copied from a Windows disk: a row would lead to a path that does not exist, so the
// songs are left out and named in one message, as Chinese Windows names them.
TEST_F(FolderScan, NamesThatAreNotUtf8AreLeftOutAndNamedInOneMessage)
{
    RawNames raw(path(QStringLiteral("root")));
    makeFile(QStringLiteral("root/好.mp3"));
    raw.file("\xb8\xe8\xc7\xfa.mp3");            // 歌曲.mp3
    raw.file("\xce\xd2\xb5\xc4/a.mp3");          // a song in the folder 我的
    raw.file("\xce\xd2\xb5\xc4/\xc0\xcf/b.wma"); // and deeper
    raw.file("\xd4\xc2\xc1\xc1.txt");            // no song: not counted
    // A UTF-8 song in a subfolder is listed as usual.
    makeFile(QStringLiteral("root/sub/c.mp3"));
    for (const bool alone : {false, true}) {
        model.clear();
        host.scripted.messages.clear();
        setFlag("Other", "NoSubDir", alone);
        addFolder(path(QStringLiteral("root")));
        // Only UTF-8 paths become rows; with NoSubDir the walk reaches neither sub nor the
        // raw-named folder.
        EXPECT_EQ(relPaths(), alone ? QStringList{"root/好.mp3"} : (QStringList{"root/好.mp3", "root/sub/c.mp3"}));
        for (const QString &p : column(LDirTemp))
            EXPECT_TRUE(QFileInfo(p).isFile()) << p.toStdString();
        EXPECT_EQ(model.cell(0, LMusicName), QStringLiteral("T-好")); // the fill ran
        ASSERT_EQ(host.scripted.messages.size(), 1) << alone;
        const QString text = host.scripted.messages.first();
        const QString base = path(QStringLiteral("root/"));
        // Three songs are left out over the tree, only the root one when alone; the text file is
        // not counted.
        EXPECT_TRUE(text.contains(QStringLiteral("以下 %1 首歌曲").arg(alone ? 1 : 3))) << text.toStdString();
        EXPECT_TRUE(text.contains(base + QStringLiteral("歌曲.mp3"))) << text.toStdString();
        EXPECT_EQ(text.contains(base + QStringLiteral("我的/a.mp3")), !alone) << text.toStdString();
        EXPECT_EQ(text.contains(base + QStringLiteral("我的/老/b.wma")), !alone) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral(".txt")));
        // Listed rows: 好.mp3 and sub/c.mp3, or 好.mp3 alone.
        EXPECT_EQ(host.countText, QStringLiteral("共加载本地歌曲 %1 个。").arg(alone ? 1 : 2));
    }
    // Nothing left out: no message.
    host.scripted.messages.clear();
    // sub holds only UTF-8 names.
    addFolder(path(QStringLiteral("root/sub")));
    EXPECT_TRUE(host.scripted.messages.isEmpty());
}

// A tag save of a local song killed midway left its half file beside it: however the song comes
// into the list (a folder, chosen files, a song list file), only the song is listed, the half
// file goes, and a file of the user's named alike stays.
class StaleBesideLocalSongs : public LibraryTest, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(StaleBesideLocalSongs, AKilledSavesHalfFileIsNoSongAndGoes)
{
    const QString way = QLatin1String(GetParam());
    const QString song = path(QStringLiteral("root/甲.mp3"));
    QDir().mkpath(path(QStringLiteral("root")));
    // A real song file, made owner read-write.
    ASSERT_TRUE(QFile::copy(fixturePath(QStringLiteral("song.mp3")), song));
    QFile::setPermissions(song, QFile::ReadOwner | QFile::WriteOwner);
    // The half file left beside the song, checked to carry the program's temporary name.
    const QString half = halfOfAKilledSave(song);
    ASSERT_TRUE(SafeFile::isTemporaryName(QFile::encodeName(half))) << qPrintable(half);
    // The user's own file, named like a temporary one, which must survive.
    makeFile(QStringLiteral("root/.qm-notes-甲.mp3.part"));
    if (way == QLatin1String("folder")) {
        addFolder(path(QStringLiteral("root")));
    } else if (way == QLatin1String("files")) {
        host.scripted.fileLists.push_back({song});
        // The chosen-files command, with the song queued as the dialog's answer.
        library->MNU_OPEN();
    } else {
        SongListModel listed{localColumns()};
        // A one-row list file pointing at the song, opened through the open dialog.
        listed.appendRows({FolderScanner::walkRow(path(QStringLiteral("root/")), QStringLiteral("甲.mp3"), 1)});
        ASSERT_TRUE(SongListFile::write(path(QStringLiteral("list.Mp3List")), listed));
        host.scripted.openNames.push_back(path(QStringLiteral("list.Mp3List")));
        library->OpenMusicList();
    }
    EXPECT_EQ(relPaths(), QStringList{"root/甲.mp3"});
    // The half file is deleted; the sorted listing holds the user's file and the song.
    EXPECT_EQ(QDir(path(QStringLiteral("root"))).entryList(QDir::Files | QDir::Hidden),
              (QStringList{".qm-notes-甲.mp3.part", "甲.mp3"}));
}

// One run for each way the song enters the list.
INSTANTIATE_TEST_SUITE_P(Ways, StaleBesideLocalSongs, ::testing::Values("folder", "files", "list file"));
