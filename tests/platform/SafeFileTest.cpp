#include "platform/SafeFile.h"
#include "common/FillDisk.h"
#include "common/LoopDisk.h"
#include "common/PrivateDisk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

class SafeFileTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString path(const QString &name) const { return dir.filePath(name); }
    void put(const QString &name, const QByteArray &bytes)
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    QByteArray get(const QString &name) const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QStringList entries() const { return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); }
};

TEST_F(SafeFileTest, ReplacesAndKeepsPermissions)
{
    put("a.ini", "old");
    ::chmod(QFile::encodeName(path("a.ini")).constData(), 0640);
    ASSERT_TRUE(SafeFile::replace(path("a.ini"), "new content"));
    EXPECT_EQ(get("a.ini"), "new content");
    struct stat st {};
    ::stat(QFile::encodeName(path("a.ini")).constData(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(entries(), QStringList{"a.ini"});
}

TEST_F(SafeFileTest, ALinkStaysALink)
{
    put("real.lrc", "old");
    ASSERT_TRUE(QFile::link(path("real.lrc"), path("link.lrc")));
    ASSERT_TRUE(SafeFile::replace(path("link.lrc"), "new"));
    EXPECT_TRUE(QFileInfo(path("link.lrc")).isSymLink());
    EXPECT_EQ(get("real.lrc"), "new");
}

TEST_F(SafeFileTest, DiscardedOrFailedLeavesTheOldFile)
{
    put("a.txt", "old");
    {
        SafeFile f(path("a.txt"));
        ASSERT_TRUE(f.open());
        ASSERT_TRUE(f.write("half"));
    } // never committed
    EXPECT_EQ(get("a.txt"), "old");
    EXPECT_EQ(entries(), QStringList{"a.txt"});

    QDir().mkdir(path("folder.txt"));
    int err = 0;
    EXPECT_FALSE(SafeFile::replace(path("folder.txt"), "x", &err));
    EXPECT_EQ(err, EISDIR);
    EXPECT_FALSE(SafeFile::replace(path("no/such/folder/a.txt"), "x", &err));
    EXPECT_EQ(err, ENOENT);
}

TEST_F(SafeFileTest, TemporaryNamesNeverEndLikeASongAndFitTheLimit)
{
    const QByteArray longName = QByteArray(250, 'x') + ".flac";
    const struct { QByteArray name, expected; } cases[] = {
        {"song.mp3", ".qm-ab12-song.mp3.part"},
        {longName, ".qm-ab12-.flac.part"},
        {QByteArray(252, 'y'), ".qm-ab12-.part"},
    };
    for (const auto &c : cases) {
        const QByteArray t = SafeFile::temporaryNameFor(c.name, "ab12");
        EXPECT_EQ(t, c.expected) << c.name.left(20).constData();
        EXPECT_LE(t.size(), 255);
        EXPECT_TRUE(SafeFile::isTemporaryName(t)) << t.constData();
    }
    // The name a write really uses.
    put("甲.mp3", "old");
    SafeFile f(path("甲.mp3"));
    ASSERT_TRUE(f.open());
    EXPECT_TRUE(f.temporaryName().endsWith("-甲.mp3.part")) << f.temporaryName().constData();
    EXPECT_TRUE(SafeFile::isTemporaryName(f.temporaryName()));
    // A song whose name is near the limit can still be replaced.
    put(QString::fromLatin1(longName), "old");
    ASSERT_TRUE(SafeFile::replace(path(QString::fromLatin1(longName)), "new"));
    EXPECT_EQ(get(QString::fromLatin1(longName)), "new");
}

// Only the program's own names count as its temporaries; names a user or another program
// might give a file, however close, do not.
TEST_F(SafeFileTest, TemporaryNamesAreTheProgramsOwnExactly)
{
    for (const char *own : {".qm-44fe25f3-甲.mp3.part", ".qm-0-a.part", ".qm-ab12-.flac.part", ".qm-ab12-QuavermoorSet.ini.part"})
        EXPECT_TRUE(SafeFile::isTemporaryName(own)) << own;
    for (const char *other : {".qm-44fe25f3-甲.mp3", "qm-44fe25f3-甲.mp3.part", ".qm-notes-甲.part", ".qm-44FE25F3-甲.part",
                              ".qm-123456789-a.part", ".qm--a.part", ".qm-ab12.part", ".qm-ab12-a.part.mp3",
                              ".QM-ab12-a.part", ".qm-ab12-a.PART", "甲.mp3.part", ".part"})
        EXPECT_FALSE(SafeFile::isTemporaryName(other)) << other;
}

// A write killed midway (kill -9, a power cut) leaves its temporary file; the clean-up takes it
// and nothing else: not a similar name of the user's, not the temporary of a write under way.
TEST_F(SafeFileTest, StaleTemporariesGoAndEverythingElseStays)
{
    put("甲.mp3", "song");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SafeFile killed(path("甲.mp3"));
        if (killed.open() && killed.write(QByteArray(1 << 20, 'h')))
            ::raise(SIGKILL);
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    QStringList left = entries();
    left.removeAll(QStringLiteral("甲.mp3"));
    ASSERT_EQ(left.size(), 1);
    const QByteArray stale = QFile::encodeName(left[0]);
    ASSERT_TRUE(SafeFile::isTemporaryName(stale));

    for (const char *mine : {".qm-44fe25f3-甲.mp3", ".qm-notes-甲.mp3.part", "qm-1-甲.mp3.part"})
        put(QString::fromUtf8(mine), "user");
    put("乙.mp3", "old");
    SafeFile writing(path("乙.mp3"));
    ASSERT_TRUE(writing.open() && writing.write("new"));

    const int folder = ::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    for (const QString &name : entries())
        SafeFile::removeStale(folder, QFile::encodeName(name));
    ::close(folder);
    QStringList stayed{".qm-44fe25f3-甲.mp3", QFile::decodeName(writing.temporaryName()), ".qm-notes-甲.mp3.part",
                       "qm-1-甲.mp3.part", "乙.mp3", "甲.mp3"};
    stayed.sort();
    QStringList now = entries();
    now.sort();
    EXPECT_EQ(now, stayed);
    EXPECT_TRUE(writing.commit());
    EXPECT_EQ(get("乙.mp3"), "new");
    EXPECT_EQ(get("甲.mp3"), "song");
}

TEST_F(SafeFileTest, WorksRelativeToTheFolderItOpened)
{
    QDir().mkdir(path("player"));
    const int folder = ::open(QFile::encodeName(path("player")).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder, 0);
    SafeFile f(folder, "song.mp3");
    ASSERT_TRUE(f.open());
    ASSERT_TRUE(f.write("data"));
    QFile viaPath(f.temporaryPath());
    ASSERT_TRUE(viaPath.open(QIODevice::ReadOnly));
    EXPECT_EQ(viaPath.readAll(), "data");
    // The folder moves (a mount point taken away): the file still lands in the folder it opened.
    ASSERT_TRUE(QDir().rename(path("player"), path("moved")));
    ASSERT_TRUE(f.commit());
    ::close(folder);
    EXPECT_EQ(get("moved/song.mp3"), "data");
    EXPECT_FALSE(QFileInfo::exists(path("player")));
}

TEST_F(SafeFileTest, AFullDiskFailsAndKeepsTheOldFile)
{
    QDir().mkdir(path("disk"));
    const QString disk = path("disk");
    const int status = runOnPrivateDisk(disk, "1m", [&] {
        const QString target = disk + "/QuavermoorSet.ini";
        if (!SafeFile::replace(target, "old settings"))
            return 2;
        int err = 0;
        if (SafeFile::replace(target, QByteArray(3 << 20, 'x'), &err))
            return 3;
        if (err != ENOSPC)
            return 4;
        QFile f(target);
        if (!f.open(QIODevice::ReadOnly) || f.readAll() != "old settings")
            return 5;
        if (QDir(disk).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot) != QStringList{"QuavermoorSet.ini"})
            return 6;
        return 0;
    });
    EXPECT_PRIVATE_DISK_PASSED(status);
}

// For callers that flush many files with one syncfs: the rename still happens only for a file
// whose every step went right, and a failed one leaves the old file and no temporary behind.
TEST_F(SafeFileTest, ACommitFlushedElsewhereRenamesOnlyAFileWrittenWithoutFault)
{
    put("a.mp3", "old");
    put("b.mp3", "old");
    const int folder = ::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder, 0);
    {
        SafeFile good(folder, "a.mp3");
        SafeFile bad(folder, "b.mp3");
        ASSERT_TRUE(good.open() && good.write("new a") && bad.open() && bad.write("new b"));
        EXPECT_TRUE(good.temporaryName().endsWith(".part"));
        bad.fail(EIO);
        EXPECT_TRUE(good.commitFlushedElsewhere());
        EXPECT_FALSE(bad.commitFlushedElsewhere());
        EXPECT_EQ(bad.error(), EIO);
    }
    ::close(folder);
    EXPECT_EQ(get("a.mp3"), "new a");
    EXPECT_EQ(get("b.mp3"), "old");
    EXPECT_EQ(entries(), QStringList({"a.mp3", "b.mp3"}));
}

// The rename is made durable by a flush of its folder: when that flush fails (here the disk
// under the file system runs out of room as the journal is written), the commit fails.
TEST_F(SafeFileTest, AFailedFolderFlushIsAFailedCommit)
{
    const int status = runOnPrivateDisk(dir.path(), "16m", [this] {
        LoopDisk disk(path("disk.img"), path("player"), LoopDisk::Ext4);
        if (!disk.ok())
            return PrivateDiskUnavailable;
        SafeFile file(disk.root() + QStringLiteral("a.mp3"));
        if (!file.open() || !file.write(QByteArray(10000, 's')) || !file.flush())
            return 1;
        if (!fillDisk(dir.path()))
            return 2;
        if (file.commit())
            return 3;
        return file.error() == EIO ? 0 : 4;
    });
    EXPECT_PRIVATE_DISK_PASSED(status);
}

// What a commit has made durable: a power cut right after it returns leaves the new bytes under
// the name. The disk writes a file's data only when asked (ext4's delayed allocation, mounted so
// that a rename over an old file does not flush the new one either, as on FAT), so a commit that
// renamed unflushed data would leave an empty or short file. Data written after a flush is
// flushed again.
TEST_F(SafeFileTest, ACommittedFileSurvivesAPowerCutRightAfter)
{
    QByteArray first(3 << 20, Qt::Uninitialized), second(1 << 20, Qt::Uninitialized);
    for (qsizetype i = 0; i < first.size(); ++i)
        first[i] = char((i * 7919) >> 5);
    for (qsizetype i = 0; i < second.size(); ++i)
        second[i] = char((i * 104729) >> 3);
    const int status = runOnPrivateDisk(dir.path(), "200m", [&] {
        LoopDisk disk(path("disk.img"), path("player"), LoopDisk::Ext4, qint64(64) << 20, "noauto_da_alloc");
        if (!disk.ok())
            return PrivateDiskUnavailable;
        const QString target = disk.root() + QStringLiteral("QuavermoorSet.ini");
        {
            SafeFile made(target);
            const qsizetype half = first.size() / 2;
            if (!made.open() || !made.write(first.left(half)) || !made.flush() || !made.write(first.mid(half))
                || !made.commit())
                return 1;
        }
        if (disk.afterPowerCut("QuavermoorSet.ini") != first)
            return 2;
        if (!SafeFile::replace(target, second))
            return 3;
        return disk.afterPowerCut("QuavermoorSet.ini") == second ? 0 : 4;
    });
    EXPECT_PRIVATE_DISK_PASSED(status);
}

// A rename that fails (the name was taken by a folder meanwhile) is a failed commit, also for a
// file flushed elsewhere: the folder stays as it was and the temporary file goes.
TEST_F(SafeFileTest, AFailedRenameIsAFailedCommit)
{
    for (const bool flushedElsewhere : {false, true}) {
        put("a.ini", "old");
        {
            SafeFile file(path("a.ini"));
            ASSERT_TRUE(file.open() && file.write("new"));
            ASSERT_TRUE(QFile::remove(path("a.ini")));
            ASSERT_TRUE(QDir().mkpath(path("a.ini/kept")));
            EXPECT_FALSE(flushedElsewhere ? file.commitFlushedElsewhere() : file.commit()) << flushedElsewhere;
            EXPECT_EQ(file.error(), EISDIR) << flushedElsewhere;
        }
        EXPECT_EQ(entries(), QStringList{"a.ini"}) << flushedElsewhere;
        EXPECT_EQ(QDir(path("a.ini")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"kept"});
        ASSERT_TRUE(QDir(path("a.ini")).removeRecursively());
    }
}

} // namespace

TEST_F(SafeFileTest, InPlaceCommitKeepsEveryNameOfTheFile)
{
    for (const QByteArray &content : {QByteArray("new"), QByteArray(3 << 20, 'n')}) { // shorter, longer
        put("a.mp3", "0123456789");
        QFile::remove(path("b.mp3"));
        ASSERT_EQ(::link(QFile::encodeName(path("a.mp3")).constData(), QFile::encodeName(path("b.mp3")).constData()), 0);
        struct stat before {}, after {};
        ::stat(QFile::encodeName(path("a.mp3")).constData(), &before);
        SafeFile f(path("a.mp3"));
        ASSERT_TRUE(f.open());
        ASSERT_TRUE(f.write(content));
        ASSERT_TRUE(f.commitInPlace());
        ::stat(QFile::encodeName(path("a.mp3")).constData(), &after);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(get("b.mp3"), content);
        EXPECT_EQ(entries(), (QStringList{"a.mp3", "b.mp3"}));
    }
}

TEST_F(SafeFileTest, InPlaceCommitOnAFullDiskFailsBeforeTheOldBytesChange)
{
    const QString folder = dir.path();
    const int status = runOnPrivateDisk(folder, "2700k", [&] {
        const QByteArray old(1 << 20, 'o');
        put("a.mp3", old);
        SafeFile f(path("a.mp3"));
        // The temporary copy fits; the old file cannot grow to the new size beside it.
        if (!f.open() || !f.write(QByteArray(3 << 19, 'n')))
            return 2;
        if (f.commitInPlace() || f.error() != ENOSPC)
            return 3;
        return get("a.mp3") == old ? 0 : 4;
    });
    EXPECT_PRIVATE_DISK_PASSED(status);
}
