#include "controls/ProgressBar.h"
#include "library/CopyWithProgress.h"
#include "library/FileCopy.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <cerrno>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class FileCopyTest : public ::testing::Test
{
protected:
    QTemporaryDir tmp;
    QString path(const QString &rel) const { return tmp.filePath(rel); }
    QByteArray randomBytes(qint64 size) const
    {
        QByteArray data(size, Qt::Uninitialized);
        QRandomGenerator gen(7);
        for (qint64 i = 0; i < size; ++i)
            data[i] = char(gen.generate() & 0xff);
        return data;
    }
    QString write(const QString &rel, const QByteArray &data) const
    {
        QFile f(path(rel));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        EXPECT_EQ(f.write(data), data.size());
        return path(rel);
    }
    static QByteArray read(const QString &p)
    {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QStringList entries(const QString &rel) const
    {
        return QDir(path(rel)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
};

TEST_F(FileCopyTest, ALargeFileArrivesByteForByteWithAReportAfterEachChunk)
{
    const qint64 size = 2 * FileCopy::ChunkBytes + 12345;
    const QByteArray data = randomBytes(size);
    const QString from = write(QStringLiteral("src.bin"), data);
    QDir().mkdir(path(QStringLiteral("out")));
    QVector<qint64> reports;
    const FileCopy::Result r = FileCopy::copy(from, path(QStringLiteral("out/dst.bin")), [&](qint64 done, qint64 total) {
        EXPECT_EQ(total, size);
        reports << done;
    });
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(reports, QVector<qint64>({FileCopy::ChunkBytes, 2 * FileCopy::ChunkBytes, size}));
    EXPECT_TRUE(read(path(QStringLiteral("out/dst.bin"))) == data);
    EXPECT_EQ(entries(QStringLiteral("out")), QStringList({"dst.bin"}));
    EXPECT_TRUE(read(from) == data);
}

TEST_F(FileCopyTest, AnExistingTargetIsReplaced)
{
    const QString from = write(QStringLiteral("src.bin"), QByteArray("new"));
    const QString to = write(QStringLiteral("dst.bin"), QByteArray(100000, 'o'));
    ASSERT_TRUE(FileCopy::copy(from, to).ok);
    EXPECT_EQ(read(to), QByteArray("new"));
}

TEST_F(FileCopyTest, CopyingAFileOntoItselfKeepsIt)
{
    const QString from = write(QStringLiteral("src.bin"), QByteArray("keep me"));
    QDir().mkdir(path(QStringLiteral("sub")));
    ASSERT_TRUE(FileCopy::copy(from, path(QStringLiteral("sub/../src.bin"))).ok);
    EXPECT_EQ(read(from), QByteArray("keep me"));
    EXPECT_EQ(entries(QString()).size(), 2);
}

TEST_F(FileCopyTest, ATargetFolderThatIsAFileFailsAndLeavesNothing)
{
    const QString from = write(QStringLiteral("src.bin"), QByteArray("data"));
    write(QStringLiteral("Music"), QByteArray("i am a file"));
    const FileCopy::Result r = FileCopy::copy(from, path(QStringLiteral("Music/song.mp3")));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, ENOTDIR);
    EXPECT_TRUE(r.message.startsWith(QStringLiteral("无法写入目标文件")));
    EXPECT_EQ(read(path(QStringLiteral("Music"))), QByteArray("i am a file"));
    EXPECT_EQ(read(from), QByteArray("data"));
}

TEST_F(FileCopyTest, AMissingSourceFailsAndKeepsTheOldTarget)
{
    const QString to = write(QStringLiteral("dst.bin"), QByteArray("old"));
    const FileCopy::Result r = FileCopy::copy(path(QStringLiteral("nothing.mp3")), to);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.message.startsWith(QStringLiteral("找不到源文件")));
    EXPECT_EQ(read(to), QByteArray("old"));
}

TEST_F(FileCopyTest, ATargetThatIsAFolderFails)
{
    const QString from = write(QStringLiteral("src.bin"), QByteArray("data"));
    QDir().mkpath(path(QStringLiteral("dst.bin/inner")));
    EXPECT_FALSE(FileCopy::copy(from, path(QStringLiteral("dst.bin"))).ok);
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("dst.bin/inner"))).isDir());
}

// A full disk: a small private file system in a child process, so nothing else sees it.
TEST_F(FileCopyTest, AFullDiskIsReportedAndRemovesThePartialTarget)
{
    const QString from = write(QStringLiteral("src.bin"), randomBytes(qint64(12) << 20));
    const QString disk = path(QStringLiteral("disk"));
    QDir().mkdir(disk);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || mount("tmpfs", QFile::encodeName(disk).constData(), "tmpfs", 0, "size=6m") != 0)
            _exit(77);
        const QString old = disk + QStringLiteral("/song.mp3");
        QFile f(old);
        if (!f.open(QIODevice::WriteOnly) || f.write("old song") != 8)
            _exit(2);
        f.close();
        const FileCopy::Result r = FileCopy::copy(from, old);
        if (r.ok)
            _exit(3);
        if (!r.diskFull() || !r.message.startsWith(QStringLiteral("磁盘空间不足")))
            _exit(4);
        if (QDir(disk).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot) != QStringList({"song.mp3"}))
            _exit(5);
        f.open(QIODevice::ReadOnly);
        _exit(f.readAll() == "old song" ? 0 : 6);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "no private mount available";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "step that failed";
}

TEST_F(FileCopyTest, TheBarShowsHalfwayAndTheEndWhileEventsRun)
{
    const QString from = write(QStringLiteral("src.bin"), randomBytes(2 * FileCopy::ChunkBytes));
    ProgressBar bar;
    QStringList seen;
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] { seen << QString::number(bar.Value()) + QLatin1Char('|') + bar.Text(); });
    probe.start();
    const FileCopy::Result r = CopyFileWithProgress(from, path(QStringLiteral("dst.bin")), &bar, &bar);
    probe.stop();
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(seen.contains(QStringLiteral("50|已完成: 50%"))) << seen.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(bar.Value(), 100);
    EXPECT_EQ(bar.Text(), QStringLiteral("已完成: 100%"));
}

TEST_F(FileCopyTest, AnEmptyFileIsCompleteAtOnce)
{
    const QString from = write(QStringLiteral("empty.mp3"), QByteArray());
    ProgressBar bar;
    ASSERT_TRUE(CopyFileWithProgress(from, path(QStringLiteral("copy.mp3")), &bar, &bar).ok);
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("copy.mp3"))).isFile());
    EXPECT_EQ(bar.Value(), 100);
    EXPECT_EQ(bar.Text(), QStringLiteral("已完成: 100%"));
}

} // namespace
