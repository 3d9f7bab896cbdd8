#include "platform/SafeFile.h"
#include "common/FillDisk.h"
#include "common/LoopDisk.h"
#include "common/PrivateDisk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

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

TEST_F(SafeFileTest, TemporaryNamesKeepTheKindAndFitTheLimit)
{
    const QByteArray longName = QByteArray(250, 'x') + ".flac";
    const struct { QByteArray name, suffix, expected; } cases[] = {
        {"song.mp3", "", ".qm-ab12-song.mp3"},
        {"song.mp3", ".part", ".qm-ab12-song.mp3.part"},
        {longName, "", ".qm-ab12.flac"},
        {QByteArray(252, 'y'), ".part", ".qm-ab12.part"},
    };
    for (const auto &c : cases) {
        const QByteArray t = SafeFile::temporaryNameFor(c.name, "ab12", c.suffix);
        EXPECT_EQ(t, c.expected) << c.name.left(20).constData();
        EXPECT_LE(t.size(), 255);
    }
    // A song whose name is near the limit can still be replaced.
    put(QString::fromLatin1(longName), "old");
    ASSERT_TRUE(SafeFile::replace(path(QString::fromLatin1(longName)), "new"));
    EXPECT_EQ(get(QString::fromLatin1(longName)), "new");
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
        good.setTemporarySuffix(".part");
        bad.setTemporarySuffix(".part");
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
