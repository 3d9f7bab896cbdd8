#include "device/UnlockDrive.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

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
    const QString top = QDir(base.path()).canonicalPath();
    // The drive "p", a neighbour "p2" whose name starts the same, and a folder elsewhere.
    for (const char *d : {"p/Music", "p2", "other"})
        QDir().mkpath(top + QLatin1Char('/') + QLatin1String(d));
    const QString drive = top + QStringLiteral("/p");
    const int inside = openPath(drive + QStringLiteral("/Music/歌 曲.mp3"), O_CREAT | O_RDWR);
    const int folder = openPath(drive + QStringLiteral("/Music"), O_RDONLY | O_DIRECTORY);
    const int root = openPath(drive, O_RDONLY | O_DIRECTORY);
    const int deleted = openPath(drive + QStringLiteral("/gone.mp3"), O_CREAT | O_RDWR);
    QFile::remove(drive + QStringLiteral("/gone.mp3"));
    const int neighbour = openPath(top + QStringLiteral("/p2/a.mp3"), O_CREAT | O_RDWR);
    const int elsewhere = openPath(top + QStringLiteral("/other"), O_RDONLY | O_DIRECTORY);
    for (int fd : {inside, folder, root, deleted, neighbour, elsewhere})
        ASSERT_GE(fd, 0);
    const QString neighbourTarget = target(neighbour), elsewhereTarget = target(elsewhere);

    EXPECT_TRUE(UnlockDrive(drive));
    for (int fd : {inside, folder, root, deleted})
        EXPECT_EQ(target(fd), QStringLiteral("/dev/null")) << fd;
    EXPECT_EQ(target(neighbour), neighbourTarget);
    EXPECT_EQ(target(elsewhere), elsewhereTarget);
    // The numbers stay taken: nothing else can be handed the old number behind its owner's back.
    EXPECT_EQ(::fcntl(inside, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    char byte;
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
    EXPECT_EQ(target(outside.handle()), QDir(dir.path()).canonicalPath() + QStringLiteral("/keep.txt"));
}
