/*
 * Checks that TagLibrary::writeTags saves new tags without disturbing how the file system sees the
 * song. A hard-linked song keeps its inode and both names, and owner and group survive a save made
 * by root. Names of 245 and 255 bytes save with nothing left beside them, and a symbolic link
 * stays a link while its target takes the tags. Each test copies a committed song into the
 * fixture's folder dir and reads the result back with readInfo. The last test provokes each
 * refusal and expects its TagSaveError cause, with the song and its folder unchanged.
 */
#include "SongFixtures.h"
#include "common/PrivateDisk.h"
#include "songinfo/TagLibrary.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString u(const char *text) { return QString::fromUtf8(text); }

TagEdits newTitle(const char *title)
{
    TagEdits edits;
    edits.title = u(title);
    return edits;
}

// Lists every file, hidden and system ones included, sorted by name; comparing it after a save
// shows whether the save left any extra file, such as a temporary copy, in the folder.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

using TagSaveTest = SongFolderTest;

} // namespace

TEST_F(TagSaveTest, FileWithSeveralNamesIsWrittenInPlace)
{
    const QString path = copyFixture(dir, "song.flac");
    const QString other = dir.filePath("另一个名字.flac");
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
    struct stat before, after;
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);

    ASSERT_TRUE(TagLibrary::writeTags(path, newTitle("同一首歌")));
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &after), 0);
    // A save that wrote a new file and renamed it over path would give path a new inode and leave
    // the other name holding the old bytes; the same inode and a link count of 2 show the tags
    // went into the existing file.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, 2u);
    // Read through the other name, which can see the new title only through the shared inode.
    EXPECT_EQ(TagLibrary::readInfo(other).title, u("同一首歌"));
    EXPECT_EQ(TagLibrary::readInfo(other).artist, u("罗大佑"));
    EXPECT_EQ(entries(dir.path()), (QStringList{QFileInfo(other).fileName(), QFileInfo(path).fileName()}));
}

TEST_F(TagSaveTest, OwnerAndGroupAreKept)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may give a file to another owner";
    const QString path = copyFixture(dir, "song.mp3");
    // Ids that differ from the running user's, so a file the save created afresh would belong to
    // root and fail both checks below.
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 4321, 8765), 0);
    ASSERT_TRUE(TagLibrary::writeTags(path, newTitle("换了主人吗")));
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 8765u);
    EXPECT_EQ(TagLibrary::readInfo(path).title, u("换了主人吗"));
}

TEST_F(TagSaveTest, SongWhoseNameIsNearTheFileNameLimit)
{
    // Worked lengths: for 245, stemBytes is 241, giving 80 three-byte characters (240 bytes) and
    // one 'a', plus 4 for the suffix; for 255, stemBytes is 251, giving 83 characters (249 bytes)
    // and two 'a'.
    for (const int bytes : {245, 255}) {
        SCOPED_TRACE(bytes);
        // Chinese characters of three bytes each, filled up with ASCII to the exact length.
        const int stemBytes = bytes - 4; // ".mp3"
        QString stem = QString(stemBytes / 3, QChar(0x6B4C)) + QString(stemBytes % 3, QLatin1Char('a'));
        ASSERT_EQ(QFile::encodeName(stem).size() + 4, bytes);
        const QString path = copyFixture(dir, "song.mp3", stem);
        ASSERT_FALSE(path.isEmpty());
        ASSERT_TRUE(TagLibrary::writeTags(path, newTitle("长名字的歌")));
        EXPECT_EQ(TagLibrary::readInfo(path).title, u("长名字的歌"));
        EXPECT_EQ(entries(dir.path()), QStringList{QFileInfo(path).fileName()});
        // Removed so the second round starts with an empty folder, since its listing check expects
        // only its own song.
        QFile::remove(path);
    }
}

TEST_F(TagSaveTest, ALinkStaysALinkToTheSavedSong)
{
    const QString target = copyFixture(dir, "song.ogg");
    const QString link = dir.filePath("link.ogg");
    ASSERT_TRUE(QFile::link(target, link));
    ASSERT_TRUE(TagLibrary::writeTags(link, newTitle("经由链接")));
    // A save that replaced the path itself would have left a regular file named link.ogg instead
    // of a link to the same target.
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), target);
    EXPECT_EQ(TagLibrary::readInfo(target).title, u("经由链接"));
    EXPECT_EQ(entries(dir.path()), (QStringList{"link.ogg", QFileInfo(target).fileName()}));
}

// Each refusal in a child, where the disk, the mount and the user can be changed; the child's
// exit status is the cause, or 100 when the song or its folder changed.
TEST_F(TagSaveTest, RefusedSaveNamesItsCause)
{
    // Snapshots the song's bytes and the folder's listing, then tries the save; a reported success
    // or any change to either counts against the refusal, and otherwise the cause written into
    // error is the result.
    const auto attempt = [](const QString &folder, const QString &path) {
        const QByteArray bytes = fileBytes(path);
        const QStringList before = entries(folder);
        TagSaveError error;
        const bool saved = TagLibrary::writeTags(path, newTitle("不该写入"), &error);
        if (saved || fileBytes(path) != bytes || entries(folder) != before)
            return 100;
        return int(error.cause());
    };
    const QString folder = dir.path();
    const struct {
        const char *name;
        std::function<int()> run;
        TagSaveError::Cause expected;
    } cases[] = {
        {"missing", [&] { return attempt(folder, folder + "/不存在.mp3"); }, TagSaveError::NotASong},
        {"read-only file", [&] {
             const QString path = copyFixture(dir, "song.mp3", "只读");
             QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup);
             return attempt(folder, path);
         }, TagSaveError::ReadOnlyFile},
        {"folder not writable", [&] {
             return runOnPrivateDisk(folder, "4m", [&] {
                 const QString path = copyFixture(dir, "song.mp3", "文件夹只读");
                 // In Qt's permission flags 0x6666 is read and write for owner, user, group and
                 // other, so the file itself is writable and only the folder's 0555 mode can
                 // refuse the save.
                 QFile::setPermissions(path, QFile::Permissions(0x6666));
                 ::chmod(QFile::encodeName(folder).constData(), 0555);
                 // Root ignores file modes, so a root child switches to group and user 65534
                 // before the attempt; 101 marks a failed switch so it cannot pass for a cause.
                 if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                     return 101;
                 return attempt(folder, path);
             });
         }, TagSaveError::FolderNotWritable},
        {"read-only disk", [&] {
             return runOnPrivateDisk(folder, "4m", [&] {
                 const QString path = copyFixture(dir, "song.mp3", "只读盘");
                 if (::mount(nullptr, QFile::encodeName(folder).constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
                     return 101;
                 return attempt(folder, path);
             });
         }, TagSaveError::ReadOnlyDisk},
        {"disk full", [&] {
             return runOnPrivateDisk(folder, "4m", [&] {
                 const QString path = copyFixture(dir, "song.mp3", "满盘");
                 QFile filler(folder + "/filler");
                 if (!filler.open(QIODevice::WriteOnly))
                     return 101;
                 const QByteArray block(4096, 'x');
                 // Writes 4096-byte blocks until a write comes up short or a flush fails, leaving
                 // the private disk with no room for the save.
                 while (filler.write(block) == block.size() && filler.flush()) {
                 }
                 filler.close();
                 return attempt(folder, path);
             });
         }, TagSaveError::DiskFull},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const int result = c.run();
        if (result == PrivateDiskUnavailable)
            continue; // no private mount here (not root): the cases without one still ran
        EXPECT_EQ(result, int(c.expected));
    }
}
