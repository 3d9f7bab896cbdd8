/*
 * Checks UnlockDrive by opening real descriptors and reading where each points through its
 * /proc/self/fd link. Those on files or folders under the given folder must end up on /dev/null,
 * and those elsewhere keep their target. Empty, missing and root folders give true and release
 * nothing, and a mount point whose name is not UTF-8 is still matched through the root text
 * DriveList reports.
 */
#include "device/UnlockDrive.h"
#include "platform/DriveList.h"
#include "platform/FakeSystem.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Reads the link of descriptor fd, holding one byte back from readlink; an error or an empty
// result gives an empty QString.
QString target(int fd)
{
    char link[4096] = {};
    const ssize_t n = ::readlink(QByteArray("/proc/self/fd/" + QByteArray::number(fd)).constData(), link, sizeof link - 1);
    return n > 0 ? QString::fromUtf8(link, n) : QString();
}

int openPath(const QString &path, int flags)
{
    return ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC, 0644);
}

} // namespace

TEST(UnlockDrive, ReleasesFilesAndFoldersInsideTheDriveOnly)
{
    QTemporaryDir base;
    // Links under /proc give resolved paths, so the folders are built from the canonical path for
    // the comparisons to match.
    const QString top = QDir(base.path()).canonicalPath();
    // The drive "p", a neighbour "p2" whose name starts the same, and a folder elsewhere.
    for (const char *d : {"p/Music", "p2", "other"})
        QDir().mkpath(top + QLatin1Char('/') + QLatin1String(d));
    const QString drive = top + QStringLiteral("/p");
    const int inside = openPath(drive + QStringLiteral("/Music/歌 曲.mp3"), O_CREAT | O_RDWR);
    const int folder = openPath(drive + QStringLiteral("/Music"), O_RDONLY | O_DIRECTORY);
    const int root = openPath(drive, O_RDONLY | O_DIRECTORY);
    // Removed right after opening, its link still names a path inside the drive, so it must be
    // released too.
    const int deleted = openPath(drive + QStringLiteral("/gone.mp3"), O_CREAT | O_RDWR);
    QFile::remove(drive + QStringLiteral("/gone.mp3"));
    // p2 starts with the drive's text, so only a match on a whole path part leaves it alone.
    const int neighbour = openPath(top + QStringLiteral("/p2/a.mp3"), O_CREAT | O_RDWR);
    const int elsewhere = openPath(top + QStringLiteral("/other"), O_RDONLY | O_DIRECTORY);
    for (int fd : {inside, folder, root, deleted, neighbour, elsewhere})
        ASSERT_GE(fd, 0);
    // Recorded before the call so the checks compare with what the kernel itself reported.
    const QString neighbourTarget = target(neighbour), elsewhereTarget = target(elsewhere);

    EXPECT_TRUE(UnlockDrive(drive));
    for (int fd : {inside, folder, root, deleted})
        EXPECT_EQ(target(fd), QStringLiteral("/dev/null")) << fd;
    EXPECT_EQ(target(neighbour), neighbourTarget);
    EXPECT_EQ(target(elsewhere), elsewhereTarget);
    // The numbers stay taken: nothing else can be handed the old number behind its owner's back.
    EXPECT_EQ(::fcntl(inside, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    char byte;
    // Reading gives end of file, as /dev/null does.
    EXPECT_EQ(::read(inside, &byte, 1), 0);
    for (int fd : {inside, folder, root, deleted, neighbour, elsewhere})
        ::close(fd);
}

TEST(UnlockDrive, NothingHeldAndTheFirstRoot)
{
    QTemporaryDir dir;
    QFile outside(QDir(dir.path()).filePath(QStringLiteral("keep.txt")));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    EXPECT_TRUE(UnlockDrive(QDir(dir.path()).filePath(QStringLiteral("empty-drive"))));
    // The first root holds every file of the system: nothing is released there.
    EXPECT_TRUE(UnlockDrive(QStringLiteral("/")));
    EXPECT_TRUE(UnlockDrive(QString()));
    // keep.txt lies under /, so its unchanged link shows that none of the three calls released it.
    EXPECT_EQ(target(outside.handle()), QDir(dir.path()).canonicalPath() + QStringLiteral("/keep.txt"));
}

TEST(UnlockDrive, ReachesFilesOnAMountPointWhoseNameIsNotUtf8)
{
    FakeSystem sys;
    sys.useOwnRuntimeFolder();
    sys.addDisk({QStringLiteral("sdb"), 8, 16});
    sys.addPartition(QStringLiteral("sdb"), QStringLiteral("sdb1"), 8, 17);
    const QByteArray raw = sys.rawFolder("\xd2\xf4\xc0\xd6"); // 音乐 in GBK
    sys.mountBytes(8, 17, raw, QStringLiteral("vfat"), QStringLiteral("/dev/sdb1"));
    const QList<Drive> drives = DriveList::read();
    ASSERT_EQ(drives.size(), 2);
    const QString root = drives[1].root;
    // Opened through the root's text, as the program opens songs; the system names the file
    // by the mount point itself.
    const int song = openPath(root + QStringLiteral("song.mp3"), O_CREAT | O_RDWR);
    const int other = openPath(sys.folder(QStringLiteral("elsewhere")) + QStringLiteral("/a.mp3"), O_CREAT | O_RDWR);
    ASSERT_GE(song, 0);
    ASSERT_GE(other, 0);

    // The drive text, not the root, is passed, and the song opened through the root text must
    // still be found.
    EXPECT_TRUE(UnlockDrive(drives[1].driveText));
    EXPECT_EQ(target(song), QStringLiteral("/dev/null"));
    EXPECT_NE(target(other), QStringLiteral("/dev/null"));
    ::close(song);
    ::close(other);
}
