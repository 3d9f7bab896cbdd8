/*
 * Checks OpenFiles: liesInside on path and folder pairs, and list and release on a descriptor this
 * test opens itself.
 */
#include "platform/OpenFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

TEST(OpenFiles, PathsMatchAtWholeComponents)
{
    // Matches only at whole path components and with exact case; a trailing " (deleted)" still
    // counts as inside, and an empty folder holds nothing.
    const struct { const char *path, *folder; bool inside; } cases[] = {
        {"/media/p/a.mp3", "/media/p", true},
        {"/media/p", "/media/p", true},
        {"/media/p/", "/media/p/", true},
        {"/media/p/sub/b.mp3", "/media/p/", true},
        {"/media/p2/a.mp3", "/media/p", false},
        {"/media/pa.mp3", "/media/p", false},
        {"/media", "/media/p", false},
        {"/media/P/a.mp3", "/media/p", false},   // Linux names are case sensitive
        {"/media/p/a.mp3 (deleted)", "/media/p", true},
        {"/anything", "", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(OpenFiles::liesInside(QString::fromUtf8(c.path), QString::fromUtf8(c.folder)), c.inside)
            << c.path << " in " << c.folder;
}

TEST(OpenFiles, ListsAndReleasesOwnDescriptors)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).canonicalPath() + QStringLiteral("/歌 曲.mp3");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("abc");
    file.flush();
    const int fd = file.handle();
    // The descriptor flags, compared after release to show they are kept.
    const int before = ::fcntl(fd, F_GETFD);

    bool listed = false;
    for (const OpenFiles::Descriptor &d : OpenFiles::list())
        listed = listed || (d.fd == fd && d.target == path);
    EXPECT_TRUE(listed);

    // Afterwards the descriptor number stays open but points at /dev/null.
    ASSERT_TRUE(OpenFiles::release(fd));
    char link[256] = {};
    ASSERT_GT(::readlink(QByteArray("/proc/self/fd/" + QByteArray::number(fd)).constData(), link, sizeof link - 1), 0);
    EXPECT_STREQ(link, "/dev/null");
    EXPECT_EQ(::fcntl(fd, F_GETFD), before);
    // A number with no open descriptor fails.
    EXPECT_FALSE(OpenFiles::release(100000));
}
