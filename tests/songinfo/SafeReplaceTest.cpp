/*
 * Tests SafeReplace::replace, which passes a temporary path to a callback that writes the new
 * version, and succeeds only when the callback returns true. A failing callback must leave the
 * original untouched and no stray file behind. A symlink target must have the file it points to
 * replaced while the link stays a link. Read-only files, missing paths and folders must be refused
 * before the callback is ever called.
 */
#include "SongFixtures.h"
#include "songinfo/SafeReplace.h"
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

QStringList folderEntries(const QTemporaryDir &dir)
{
    // Hidden and System entries are listed so that a leftover temporary dot-file would show up.
    // Sorting by name makes the list comparison fixed.
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

} // namespace

TEST(SafeReplace, FailedVersionLeavesTheOriginalAndNoTemporaryFile)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("歌.mp3");
    writeBytes(target, "original song");
    const bool replaced = SafeReplace::replace(target, [](const QString &temp) {
        writeBytes(temp, "half a new ver");
        return false;
    });
    EXPECT_FALSE(replaced);
    EXPECT_EQ(fileBytes(target), QByteArray("original song"));
    EXPECT_EQ(folderEntries(dir), QStringList{"歌.mp3"});
}

TEST(SafeReplace, NewVersionReplacesTheFileALinkPointsTo)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("song.flac");
    const QString link = dir.filePath("link.flac");
    writeBytes(target, "old");
    ASSERT_TRUE(QFile::link(target, link));
    QString seenTemp;
    EXPECT_TRUE(SafeReplace::replace(link, [&](const QString &temp) {
        seenTemp = temp;
        writeBytes(temp, "new");
        return true;
    }));
    EXPECT_EQ(fileBytes(target), QByteArray("new"));
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), target); // the link stays a link
    // The temporary file carries the target's suffix and sits in the target's own folder.
    EXPECT_TRUE(seenTemp.endsWith(".flac"));
    EXPECT_EQ(QFileInfo(seenTemp).path(), dir.path());
    EXPECT_EQ(folderEntries(dir), (QStringList{"link.flac", "song.flac"}));
}

TEST(SafeReplace, RefusesWhatIsNoWritableFile)
{
    QTemporaryDir dir;
    const QString readOnly = dir.filePath("ro.ogg");
    writeBytes(readOnly, "x");
    QFile::setPermissions(readOnly, QFile::ReadOwner);
    int calls = 0;
    // The comma expression counts each call and returns true, so any call at all would show in
    // calls.
    const auto make = [&](const QString &) { return ++calls, true; };
    EXPECT_FALSE(SafeReplace::replace(readOnly, make));
    EXPECT_FALSE(SafeReplace::replace(dir.filePath("missing.ogg"), make));
    // A folder, not a file.
    EXPECT_FALSE(SafeReplace::replace(dir.path(), make));
    EXPECT_EQ(calls, 0);
}
