/*
 * Tests FileCopy and CopyFileWithProgress: bytes that arrive unchanged, one progress report per
 * chunk, failures that keep the old target and leave no partial file, and the durable finish on
 * each kind of file system. Tests that need a full, foreign or throttled disk do their work in a
 * child that has its own mount: a fork here, runOnPrivateDisk elsewhere. The child reports through
 * its exit status, and each number names the step that failed.
 */
#include "controls/ProgressBar.h"
#include "library/CopyWithProgress.h"
#include "common/LoopDisk.h"
#include "common/PrivateDisk.h"
#include "common/TimeBounds.h"
#include "platform/DurableStep.h"
#include "library/FileCopy.h"
#include "platform/WriteBehind.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cerrno>
#include <chrono>
#include <memory>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Each test gets a fresh temporary folder, which is removed with the fixture, and every path is
// built inside it.
class FileCopyTest : public ::testing::Test
{
protected:
    QTemporaryDir tmp;
    QString path(const QString &rel) const { return tmp.filePath(rel); }
    QByteArray randomBytes(qint64 size) const
    {
        QByteArray data(size, Qt::Uninitialized);
        // A fixed seed makes the same size give the same bytes, so a failure repeats from run to
        // run.
        QRandomGenerator gen(7);
        for (qint64 i = 0; i < size; ++i)
            data[i] = char(gen.generate() & 0xff);
        return data;
    }
    QString write(const QString &rel, const QByteArray &data) const
    {
        QFile f(path(rel));
        // EXPECT rather than ASSERT, because an ASSERT cannot return from a helper that returns a
        // value; a failed write marks the test failed but still returns the path.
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
        // Hidden entries are listed too, so a dot-named part file left behind shows up.
        return QDir(path(rel)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
};

TEST_F(FileCopyTest, ALargeFileArrivesByteForByteWithAReportAfterEachChunk)
{
    // Two whole chunks and a tail. With a chunk of, say, 1000 bytes the reports would be 1000,
    // 2000 and 14345.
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
    // dst.bin stands alone, so no part file was left in the folder.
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
    // The target names the source by another path; the copy must find that they are one file and
    // leave its content whole.
    ASSERT_TRUE(FileCopy::copy(from, path(QStringLiteral("sub/../src.bin"))).ok);
    EXPECT_EQ(read(from), QByteArray("keep me"));
    // The two entries are src.bin and sub; nothing was added.
    EXPECT_EQ(entries(QString()).size(), 2);
}

TEST_F(FileCopyTest, ATargetFolderThatIsAFileFailsAndLeavesNothing)
{
    const QString from = write(QStringLiteral("src.bin"), QByteArray("data"));
    // A file named Music stands where the target's folder should be, so creating anything under it
    // fails with ENOTDIR.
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
    // 12 MiB of source against a 6 MiB tmpfs, so the copy must run out of room.
    const QString from = write(QStringLiteral("src.bin"), randomBytes(qint64(12) << 20));
    const QString disk = path(QStringLiteral("disk"));
    QDir().mkdir(disk);
    // The mount is made in the child alone, and it goes away when the child exits.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Making / private keeps the tmpfs mount from reaching the parent's namespace. Any failure
        // while setting up exits with 77, which the parent turns into a skip.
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
        // Only the old song is left: the partial data was removed and no part file stays.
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
    // Exactly two chunks, so the only report between start and end is at 50%.
    const QString from = write(QStringLiteral("src.bin"), randomBytes(2 * FileCopy::ChunkBytes));
    ProgressBar bar;
    QStringList seen;
    // A zero-interval timer fires only when the event loop runs, so finding the 50% entry proves
    // that events are processed between chunks.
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
    // Zero bytes done of zero: the bar must still end at 100 and not stay at 0.
    const QString from = write(QStringLiteral("empty.mp3"), QByteArray());
    ProgressBar bar;
    ASSERT_TRUE(CopyFileWithProgress(from, path(QStringLiteral("copy.mp3")), &bar, &bar).ok);
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("copy.mp3"))).isFile());
    EXPECT_EQ(bar.Value(), 100);
    EXPECT_EQ(bar.Text(), QStringLiteral("已完成: 100%"));
}

// The player is always another file system: the kernel copy is refused there and the data goes
// through the read/write loop, whose steps must neither drop nor repeat a byte at any boundary.
TEST_F(FileCopyTest, AcrossFileSystemsEverySizeArrivesByteForByte)
{
    const qint64 chunk = FileCopy::ChunkBytes;
    // Empty, one byte, and sizes on and beside each chunk boundary. The last size is the largest,
    // and its file also serves as the probe's source.
    const qint64 sizes[] = {0, 1, chunk - 1, chunk, chunk + 1, 3 * chunk, 5 * chunk + 12345};
    QStringList sources;
    for (qint64 size : sizes)
        sources << write(QStringLiteral("src%1.bin").arg(size), randomBytes(size));
    const QString disk = path(QStringLiteral("disk"));
    QDir().mkdir(disk);
    const int status = runOnPrivateDisk(disk, "16m", [&] {
        // The path under test: the kernel will not copy between these two.
        const int in = ::open(QFile::encodeName(sources.last()).constData(), O_RDONLY);
        const int probe = ::open(QFile::encodeName(disk + QStringLiteral("/probe")).constData(), O_WRONLY | O_CREAT, 0644);
        // Anything but an EXDEV failure means the read/write loop would not be the path tested, so
        // the child returns 2.
        if (::copy_file_range(in, nullptr, probe, nullptr, 4096, 0) >= 0 || errno != EXDEV)
            return 2;
        ::close(in);
        ::close(probe);
        ::unlink(QFile::encodeName(disk + QStringLiteral("/probe")).constData());
        for (int i = 0; i < sources.size(); ++i) {
            const QString target = disk + QStringLiteral("/song%1.mp3").arg(i);
            // last starts at -1, so an empty copy must still report 0 once to pass the check
            // below. widest is the largest step between reports: reports at chunk, 2*chunk and
            // 2*chunk+5 give chunk.
            qint64 last = -1, widest = 0;
            const FileCopy::Result r = FileCopy::copy(sources[i], target, [&](qint64 done, qint64) {
                widest = std::max(widest, done - std::max<qint64>(last, 0));
                last = done;
            });
            if (!r.ok || read(target) != read(sources[i])) {
                std::fprintf(stderr, "size %lld differs\n", static_cast<long long>(sizes[i]));
                return 3;
            }
            if (last != sizes[i] || widest > chunk)
                return 4;
        }
        // Listing files with hidden ones catches a leftover part file or probe; only the songs may
        // remain.
        return QDir(disk).entryList(QDir::Hidden | QDir::Files).size() == sources.size() ? 0 : 5;
    });
    EXPECT_PRIVATE_DISK_PASSED(status);
}

// A crash mid-copy must leave nothing that looks like a song.
TEST_F(FileCopyTest, TheDataGoesToAHiddenPartFileUntilItIsComplete)
{
    // Three chunks give several reports, and each listing is taken while the copy is still under
    // way.
    const QString from = write(QStringLiteral("src.mp3"), randomBytes(3 * FileCopy::ChunkBytes));
    QDir().mkdir(path(QStringLiteral("out")));
    QStringList seen;
    ASSERT_TRUE(FileCopy::copy(from, path(QStringLiteral("out/song.mp3")), [&](qint64, qint64) {
        seen << entries(QStringLiteral("out"));
    }).ok);
    ASSERT_FALSE(seen.isEmpty());
    for (const QString &name : seen) {
        EXPECT_TRUE(name.startsWith(QLatin1Char('.')) && name.endsWith(QStringLiteral(".part"))) << name.toStdString();
        EXPECT_NE(name, QStringLiteral("song.mp3"));
    }
    EXPECT_EQ(entries(QStringLiteral("out")), QStringList({"song.mp3"}));
}

// Sources that are no regular file fail at once and leave nothing, never waiting for a writer
// or copying without end.
TEST_F(FileCopyTest, ASourceThatIsNoRegularFileFailsAtOnce)
{
    const QString fifo = path(QStringLiteral("pipe.mp3"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    const QString device = path(QStringLiteral("zero.mp3"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), device));
    QDir().mkdir(path(QStringLiteral("folder.mp3")));
    QDir().mkdir(path(QStringLiteral("out")));
    // Opening a fifo for reading waits for a writer, and /dev/zero reached through the link never
    // ends. The folder is the third source that is no regular file.
    for (const QString &source : {fifo, device, path(QStringLiteral("folder.mp3"))}) {
        std::atomic<bool> finished{false};
        FileCopy::Result r;
        // The copy runs on its own thread so that the main thread can notice a hang instead of
        // sharing it.
        std::thread copier([&] {
            r = FileCopy::copy(source, path(QStringLiteral("out/song.mp3")));
            finished = true;
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(scaledMs(2000));
        while (!finished && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const bool blocked = !finished;
        // Free a blocked open so the test can report instead of hanging.
        if (blocked)
            ::close(::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK));
        copier.join();
        EXPECT_FALSE(blocked) << source.toStdString();
        EXPECT_FALSE(r.ok) << source.toStdString();
        EXPECT_FALSE(r.message.isEmpty());
        EXPECT_TRUE(entries(QStringLiteral("out")).isEmpty()) << source.toStdString();
    }
}

// A kernel file system is flushed whole with syncfs; through fuse a syncfs reaches the daemon but
// sends the device no cache flush, so every file is flushed itself. Either way the device has
// the data and has flushed its cache by the time the copies are reported finished.
TEST_F(FileCopyTest, FinishedCopiesHaveReachedTheDeviceOnEveryKindOfFileSystem)
{
    const struct
    {
        LoopDisk::Kind kind;
        DurableStep::Kind step;
    } cases[] = {{LoopDisk::Ext4, DurableStep::SyncDisk}, {LoopDisk::ExfatFuse, DurableStep::SyncEachFile}};
    const QByteArray data = randomBytes(3 << 20);
    const QString source = write(QStringLiteral("song.mp3"), data);
    QDir().mkdir(path(QStringLiteral("disk")));
    for (const auto &c : cases) {
        const int status = runOnPrivateDisk(path(QStringLiteral("disk")), "200m", [&] {
            LoopDisk disk(path(QStringLiteral("disk/disk.img")), path(QStringLiteral("disk/player")), c.kind);
            if (!disk.ok()) {
                std::fprintf(stderr, "%s\n", disk.why());
                return PrivateDiskUnavailable;
            }
            const int folder = ::open(QFile::encodeName(disk.root()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            // The step is chosen from the folder's file system; a mismatch returns 1 before any
            // copy.
            const DurableStep::Kind step = DurableStep::of(folder);
            ::close(folder);
            if (step != c.step)
                return 1;
            // Counters are read before the copies, so the checks below see only what the two
            // copies added.
            const qint64 written = disk.bytesWritten(), flushes = disk.flushes();
            FileCopy a(source, disk.root() + QStringLiteral("a.mp3")), b(source, disk.root() + QStringLiteral("b.mp3"));
            if (!a.write().ok || !b.write().ok)
                return 2;
            // Both files are written first and then finished in one call; afterwards the disk must
            // show a new flush.
            for (const FileCopy::Result &r : FileCopy::finishTogether({&a, &b}))
                if (!r.ok)
                    return 3;
            if (disk.flushes() <= flushes)
                return 4;
            // With 3 MiB of data, at least 6 MiB more must have reached the device.
            if (disk.bytesWritten() - written < 2 * data.size())
                return 5;
            return read(disk.root() + QStringLiteral("b.mp3")) == data ? 0 : 6;
        });
        EXPECT_PRIVATE_DISK_PASSED(status) << "kind " << int(c.kind);
    }
}

// A followed copy onto a device that fails its writes (its store runs out under a disk that
// still has room): the write-back errors met while following the data fail the copy, and
// nothing stands under the song's name, on every kind of file system.
TEST_F(FileCopyTest, AFollowedCopyWhoseWriteBackFailsIsNoSong)
{
    // 24 MiB of data overruns the 16m store beneath the image, so the device's writes fail while
    // the disk itself still has room.
    const QByteArray data = randomBytes(24 << 20);
    const QString source = write(QStringLiteral("song.mp3"), data);
    QDir().mkdir(path(QStringLiteral("disk")));
    for (const LoopDisk::Kind kind : {LoopDisk::Ext4, LoopDisk::ExfatFuse}) {
        // The image claims 64 MB; the store under it holds 16.
        const int status = runOnPrivateDisk(path(QStringLiteral("disk")), "16m", [&] {
            LoopDisk disk(path(QStringLiteral("disk/disk.img")), path(QStringLiteral("disk/player")), kind);
            if (!disk.ok()) {
                std::fprintf(stderr, "%s\n", disk.why());
                return PrivateDiskUnavailable;
            }
            const QString target = disk.root() + QStringLiteral("song.mp3");
            FileCopy copy(source, target);
            copy.followBy(std::make_shared<WriteBehind>());
            const bool written = copy.write().ok;
            // The finish runs only after a good write. Success at both steps returns 1, and a file
            // left under the song's name returns 2.
            const bool committed = written && FileCopy::finishTogether({&copy}).constFirst().ok;
            if (committed)
                return 1;
            return QFileInfo::exists(target) ? 2 : 0;
        });
        EXPECT_PRIVATE_DISK_PASSED(status) << "kind " << int(kind);
    }
}

// The step follows the file-system type alone.
TEST_F(FileCopyTest, AFuseTypeMeansEveryFileIsFlushedItself)
{
    const int folder = ::open(QFile::encodeName(tmp.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The temporary folder lies on an ordinary kernel file system, so it gets SyncDisk until the
    // probe is replaced.
    EXPECT_EQ(DurableStep::of(folder), DurableStep::SyncDisk);
    DurableStep::setTypeProbe([](int) { return DurableStep::FuseMagic; });
    EXPECT_EQ(DurableStep::of(folder), DurableStep::SyncEachFile);
    QDir().mkdir(path(QStringLiteral("out")));
    const QString source = write(QStringLiteral("song.mp3"), randomBytes(100000));
    // The two targets lie in different folders, so the files flushed one by one do not share a
    // directory.
    FileCopy a(source, path(QStringLiteral("out/a.mp3"))), b(source, path(QStringLiteral("b.mp3")));
    const bool written = a.write().ok && b.write().ok;
    const QVector<FileCopy::Result> results = FileCopy::finishTogether({&a, &b});
    // The real probe is restored before any ASSERT can return, so later tests see the true type
    // again.
    DurableStep::setTypeProbe(nullptr);
    ::close(folder);
    ASSERT_TRUE(written);
    EXPECT_TRUE(results[0].ok && results[1].ok);
    EXPECT_EQ(entries(QStringLiteral("out")), QStringList({"a.mp3"}));
    EXPECT_EQ(read(path(QStringLiteral("b.mp3"))).size(), 100000);
}

} // namespace

// While a commit flushes a slow disk, the writer may run ahead by less than it may otherwise,
// never by more: a least lead of a fixed size would be seconds of such a disk's writing, all of
// it handed over in one request, and the next song's bar would stand at nothing meanwhile.
TEST_F(FileCopyTest, OnASlowDiskACommitNeverLetsTheWriterFurtherAhead)
{
    // With 16 KiB steps at 100000 bytes a second, each step takes about a sixth of a second of the
    // disk's writing.
    constexpr qint64 Speed = 100000; // bytes a second
    constexpr qint64 Step = 16 << 10;
    QDir().mkdir(path(QStringLiteral("disk")));
    const int status = runOnPrivateDisk(path(QStringLiteral("disk")), "100m", [&] {
        LoopDisk disk(path(QStringLiteral("disk/disk.img")), path(QStringLiteral("disk/player")), LoopDisk::Ext4);
        if (!disk.ok() || !disk.throttle(Speed)) {
            std::fprintf(stderr, "%s\n", disk.why());
            return PrivateDiskUnavailable;
        }
        const int fd = ::open(QFile::encodeName(disk.root() + QStringLiteral("song.mp3")).constData(),
                              O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            return 1;
        WriteBehind behind;
        const int file = behind.follow(fd);
        const QByteArray block(Step, 'x');
        // Enough of the disk's work for its speed to be known.
        for (int k = 0; k < 6; ++k) {
            // Each step is begun, written, counted and settled in turn; these six steps are what
            // the speed is measured from.
            if (!behind.beginStep() || ::write(fd, block.constData(), size_t(Step)) != Step)
                return 2;
            behind.written(file, Step);
            behind.settle(file);
        }
        ::close(fd);
        const qint64 speed = behind.bytesPerSecond(), full = behind.allowance();
        // The measured speed must be positive and at most four times the throttle, which is 400000
        // bytes a second.
        if (speed <= 0 || speed > 4 * Speed)
            return 3;
        // While held lives, allowance gives the lead allowed during a commit.
        const WriteBehind::HoldBack held(&behind);
        const qint64 lead = behind.allowance();
        std::fprintf(stderr, "%lld bytes a second: %lld ahead, %lld while a commit runs\n",
                     static_cast<long long>(speed), static_cast<long long>(full), static_cast<long long>(lead));
        // 0 only when a lead exists without a commit and the lead during a commit is no greater
        // than it.
        return full > 0 && lead <= full ? 0 : 4;
    });
    EXPECT_PRIVATE_DISK_PASSED(status);
}
