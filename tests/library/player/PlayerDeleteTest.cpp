/*
 * Tests PlayerSongDelete's two commands against real files under root: MP3DEL for the selected row
 * and Delall for every listed row. Each test fills the disk with putFile and lists it through
 * PlayerSongList. It then sets the DelLrc flag and queues the answer to the confirmation before
 * running the command. The scripted player records confirm texts, messages and the window steps
 * the deleter drives, so tests check which files and rows remain and in what order the window was
 * updated. Lower-level tests call deleteSong, lyricFile and Eraser directly, some on a private
 * disk that is lazily unmounted or replaced after the player was chosen.
 */
#include "PlayerSongTestSupport.h"
#include "common/OnAMount.h"
#include "common/PrivateDisk.h"
#include "library/FolderNames.h"
#include "library/player/PlayerSongDelete.h"
#include "device/ChosenPlayer.h"

#include <cerrno>
#include <sys/mount.h>

using namespace ListColumns;

namespace {
// The tests compare these whole: a confirm text is the question, a '|', then the song names, and
// an error message has its title before the '|'.
const QString kOneQuestion = QStringLiteral("删除的歌曲将无法恢复,您确认删除以下歌曲吗？");
const QString kAllQuestion = QStringLiteral("删除的歌曲将无法恢复,您确认删除全部歌曲吗？");
const QString kOneError = QStringLiteral("出现错误|删除出现错误!请检查你的磁盘连接或文件未被使用中。");
const QString kAllError = QStringLiteral("出现错误|删除中出现错误,当前歌曲正在使用中,请稍后删除。");

class PlayerDelete : public PlayerSongTest
{
protected:
    // Rows are built with factsFromName, so no tag library is read; the list fills the same
    // playerModel the deleter works on.
    PlayerSongList list{playerModel, player, factsFromName};
    // The deleter reads the row chosen in playerSelection and reports through player, which
    // answers dialogs from player.scripted.
    PlayerSongDelete deleter{playerModel, playerSelection, player};

    void load()
    {
        list.ReloadPlayerSongs(root);
        // Clearing the recorded calls leaves steps() showing only what the delete itself did,
        // which is why a declined delete can be checked as empty.
        player.calls.clear();
    }
    // The Other/DelLrc setting decides whether a song's lyric file is deleted along with it.
    void setDelLrc(bool on) { setFlag("Other", "DelLrc", on); }
    bool exists(const QString &rel) const { return QFileInfo::exists(root + rel); }
};
} // namespace

// One fixture runs both settings; the model is cleared at the top of each pass and the leftover
// files are removed at the end, so each pass starts from the same three files.
TEST_F(PlayerDelete, OneSongGoesWithOrWithoutItsLyricByTheSetting)
{
    SKIP_UNLESS_ON_A_MOUNT(root);
    for (const bool delLrc : {true, false}) {
        SCOPED_TRACE(delLrc);
        playerModel.clear();
        putFile(QStringLiteral("a.mp3"), 2048);
        // The lyric's name differs from the song's only in case, so it can be taken only by a
        // case-blind lookup.
        putFile(QStringLiteral("Music/b.mp3"), 1048576);
        putFile(QStringLiteral("Music/B.LRC"));
        load();
        setDelLrc(delLrc);
        // Row 1 is Music/b.mp3, since a folder's own files are listed before its subfolders'.
        selectRow(1);
        // The answer must be queued before the command, because the deleter takes it when it asks.
        player.scripted.confirms.push_back(true);
        deleter.MP3DEL();

        // takeLast removes the text so the next pass's check sees only its own question.
        EXPECT_EQ(player.scripted.confirmTexts.takeLast(), kOneQuestion + QStringLiteral("|b.mp3"));
        EXPECT_FALSE(exists(QStringLiteral("Music/b.mp3")));
        EXPECT_EQ(exists(QStringLiteral("Music/B.LRC")), !delLrc);
        EXPECT_TRUE(exists(QStringLiteral("a.mp3")));
        EXPECT_EQ(names(), QStringList{"a.mp3"});
        // The remaining a.mp3 has 2048 bytes, which is 2 KB, and 2/1024 MB rounds to 0.00 MB in
        // the count text.
        EXPECT_EQ(player.steps(), (QStringList{"disk", "match", QStringLiteral("count:共有歌曲 1 个,共 0.00 MB。")}));
        // B.LRC is still there after the pass without DelLrc; a.mp3 is removed so that putFile
        // starts the next pass afresh.
        QFile::remove(root + QStringLiteral("Music/B.LRC"));
        QFile::remove(root + QStringLiteral("a.mp3"));
    }
}

// Declining at both prompts must leave the files and the row alone and drive no window step, while
// both questions are still recorded.
TEST_F(PlayerDelete, NoOrEscapeChangesNothing)
{
    putFile(QStringLiteral("a.mp3"));
    putFile(QStringLiteral("a.lrc"));
    load();
    setDelLrc(true);
    selectRow(0);
    player.scripted.confirms.push_back(false);
    deleter.MP3DEL();
    player.scripted.confirms.push_back(false);
    deleter.Delall();
    EXPECT_TRUE(exists(QStringLiteral("a.mp3")));
    EXPECT_TRUE(exists(QStringLiteral("a.lrc")));
    EXPECT_EQ(names(), QStringList{"a.mp3"});
    EXPECT_TRUE(player.steps().isEmpty());
    EXPECT_EQ(player.scripted.confirmTexts,
              (QStringList{kOneQuestion + QStringLiteral("|a.mp3"), kAllQuestion + QStringLiteral("|a.mp3")}));
}

TEST_F(PlayerDelete, ASongThatStaysKeepsItsRowAndNothingIsRefreshed)
{
    SKIP_UNLESS_ON_A_MOUNT(root);
    const QString song = putFile(QStringLiteral("a.mp3"));
    putFile(QStringLiteral("A.lrc"));
    load();
    setDelLrc(true);
    Undeletable lock(song);
    // The test skips when the platform gives no way to lock the file.
    if (!lock.active())
        GTEST_SKIP() << "no way to make a file undeletable here";
    selectRow(0);
    player.scripted.confirms.push_back(true);
    deleter.MP3DEL();
    EXPECT_TRUE(exists(QStringLiteral("a.mp3")));
    // The lyric is expected gone only when the lock spares the folder's other files.
    if (lock.othersDeletable()) {
        EXPECT_FALSE(exists(QStringLiteral("A.lrc"))); // the lyric goes before the song is tested
    }
    EXPECT_EQ(names(), QStringList{"a.mp3"});
    EXPECT_EQ(player.scripted.messages, QStringList{kOneError});
    // A failed delete keeps the row and runs no refresh, so no step is recorded.
    EXPECT_TRUE(player.steps().isEmpty());
}

TEST_F(PlayerDelete, AllSongsWithOneThatStays)
{
    SKIP_UNLESS_ON_A_MOUNT(root);
    // Only TypeMp3 is listed, so e/3.lrc is never a row and goes only if DelLrc is on.
    onlyKinds({"TypeMp3"});
    putFile(QStringLiteral("1.mp3"), 1048576);
    const QString second = putFile(QStringLiteral("d/2.mp3"), 3 * 1048576);
    putFile(QStringLiteral("e/3.mp3"), 1048576);
    putFile(QStringLiteral("e/3.lrc"));
    load();
    ASSERT_EQ(names(), (QStringList{"1.mp3", "2.mp3", "3.mp3"}));
    setDelLrc(false);
    // Locking the middle song shows that Delall goes on past a song it cannot delete and removes
    // the songs after it.
    Undeletable lock(second);
    if (!lock.active())
        GTEST_SKIP() << "no way to make a file undeletable here";
    player.scripted.confirms.push_back(true);
    deleter.Delall();

    // More than one song is named by the first one and the count of songs.
    EXPECT_EQ(player.scripted.confirmTexts, QStringList{kAllQuestion + QStringLiteral("|1.mp3等 3 首歌曲...")});
    EXPECT_EQ(player.scripted.messages, QStringList{kAllError});
    EXPECT_EQ(names(), QStringList{"2.mp3"});
    EXPECT_FALSE(exists(QStringLiteral("1.mp3")));
    EXPECT_FALSE(exists(QStringLiteral("e/3.mp3")));
    EXPECT_TRUE(exists(QStringLiteral("e/3.lrc")));
    // The splash and lock come before any deletion; the disk is read again, the lock released and
    // the count rebuilt last. The count is 3.00 MB because only the 3 MiB song remains.
    EXPECT_EQ(player.steps(), (QStringList{QStringLiteral("splash:正在执行删除操作,请稍候..."), "lock:1", "hide", "close",
                                           "disk", "lock:0", "match", QStringLiteral("count:共有歌曲 1 个,共 3.00 MB。")}));
}

// With one song, Delall's question names that song instead of giving a count, and the all-capital
// lyric still goes with DelLrc on.
TEST_F(PlayerDelete, AllOfASingleSongAsksByItsName)
{
    SKIP_UNLESS_ON_A_MOUNT(root);
    putFile(QStringLiteral("only.flac"));
    putFile(QStringLiteral("ONLY.LRC"));
    load();
    setDelLrc(true);
    player.scripted.confirms.push_back(true);
    deleter.Delall();
    EXPECT_EQ(player.scripted.confirmTexts, QStringList{kAllQuestion + QStringLiteral("|only.flac")});
    EXPECT_EQ(playerModel.count(), 0);
    EXPECT_FALSE(exists(QStringLiteral("only.flac")));
    EXPECT_FALSE(exists(QStringLiteral("ONLY.LRC")));
    EXPECT_TRUE(player.scripted.messages.isEmpty());
    EXPECT_EQ(player.countText, QStringLiteral("共有歌曲 0 个,共 0.00 MB。"));
}

// Where the disk keeps two lyric names that differ only in case, each song takes the one of its
// own spelling.
TEST_F(PlayerDelete, AllSongsTakeTheLyricFileOfTheirOwnSpellingFirst)
{
    SKIP_UNLESS_ON_A_MOUNT(root);
    for (const char *folder : {"a/", "b/"})
        for (const char *lyric : {"y.lrc", "Y.lrc"})
            putFile(QLatin1String(folder) + QLatin1String(lyric));
    // On a disk that folds case, the second putFile overwrites the first, so the test cannot tell
    // the spellings apart and skips.
    if (QDir(root + QStringLiteral("a")).entryList(QDir::Files).size() != 2)
        GTEST_SKIP() << "the disk takes both names for one";
    // a/Y.mp3 must take a/Y.lrc and b/y.mp3 must take b/y.lrc; the other spelling in each folder
    // stays.
    putFile(QStringLiteral("a/Y.mp3"));
    putFile(QStringLiteral("b/y.mp3"));
    load();
    setDelLrc(true);
    player.scripted.confirms.push_back(true);
    deleter.Delall();
    EXPECT_EQ(playerModel.count(), 0);
    EXPECT_FALSE(exists(QStringLiteral("a/Y.lrc")));
    EXPECT_TRUE(exists(QStringLiteral("a/y.lrc")));
    EXPECT_FALSE(exists(QStringLiteral("b/y.lrc")));
    EXPECT_TRUE(exists(QStringLiteral("b/Y.lrc")));
}

TEST_F(PlayerDelete, ASongOnADiskThatIsGoneIsNotTakenAsDeleted)
{
    SKIP_UNLESS_ON_A_MOUNT(root);
    // The row's folder no longer exists: the song was not deleted, the disk is gone.
    EXPECT_FALSE(PlayerSongDelete::deleteSong(root + QStringLiteral("gone/a.mp3"), true));
    // An empty path is reported as not deleted.
    EXPECT_FALSE(PlayerSongDelete::deleteSong(QString(), true));
    const QString song = putFile(QStringLiteral("x.mp3"));
    // A song that exists is deleted and reported true.
    EXPECT_TRUE(PlayerSongDelete::deleteSong(song, true));
}

TEST_F(PlayerDelete, TheLyricFileIsFoundIgnoringCaseWithOrWithoutTheFolderIndex)
{
    putFile(QStringLiteral("l/x.LRC"));
    putFile(QStringLiteral("l/y.lrc"));
    putFile(QStringLiteral("l/Y.lrc"));
    // A name that only starts with .lrc, a folder named like a lyric and a song with no lyric all
    // give an empty result.
    putFile(QStringLiteral("l/w.lrc.bak"));
    QDir().mkpath(root + QStringLiteral("l/v.lrc")); // a folder, not a lyric file
    const struct { const char *song, *lyric; } cases[] = {
        {"x.mp3", "x.LRC"}, {"y.wma", "y.lrc"}, {"Y.wma", "Y.lrc"}, {"w.mp3", ""}, {"v.mp3", ""}, {"z.mp3", ""},
    };
    // One index is shared by all cases, so answers read through it must match the direct lookup
    // each time.
    FolderNames index;
    for (const auto &c : cases) {
        const QString song = root + QStringLiteral("l/") + QLatin1String(c.song);
        const QString want = *c.lyric ? root + QStringLiteral("l/") + QLatin1String(c.lyric) : QString();
        EXPECT_EQ(PlayerSongDelete::lyricFile(song), want) << c.song;
        EXPECT_EQ(PlayerSongDelete::lyricFile(song, &index), want) << c.song;
    }
}

// The player lazily unmounted after it was listed, or another disk mounted in its place: the
// same paths now name the computer's own files under the bare mount-point folder, or the other
// disk's, and neither command may delete them.
TEST_F(PlayerDelete, NothingIsDeletedOnceThePlayerIsUnmounted)
{
    // The mount point must exist before the private disk is mounted on it.
    QDir().mkpath(root);
    // Each command is run both with the mount point left bare and with another disk mounted in its
    // place.
    for (const bool all : {false, true})
    for (const bool swapped : {false, true}) {
        SCOPED_TRACE(all);
        SCOPED_TRACE(swapped);
        // Messages are cleared per pass because the last check wants exactly one.
        player.scripted.messages.clear();
        // The body runs on a private disk; each nonzero return names the step that failed, and 0
        // means passed.
        const int status = runOnPrivateDisk(root, "4m", [&] {
            playerModel.clear();
            putFile(QStringLiteral("a.mp3"));
            putFile(QStringLiteral("Music/b.mp3"));
            load();
            // The player is recorded while its own disk is still mounted, before it is detached.
            ChosenPlayer::instance().take(root);
            const QByteArray mountPoint = QFile::encodeName(root);
            // MNT_DETACH unmounts lazily, so the paths below root stop leading to the player.
            if (playerModel.count() != 2 || ::umount2(mountPoint.constData(), MNT_DETACH) != 0)
                return 2;
            if (swapped && mountAnotherDisk(mountPoint) != 0)
                return 6;
            // The same relative paths are created on whatever is now at root, so a wrong delete
            // would be seen.
            putFile(QStringLiteral("a.mp3"));
            putFile(QStringLiteral("Music/b.mp3"));
            setDelLrc(true);
            selectRow(0);
            player.scripted.confirms.push_back(true);
            all ? deleter.Delall() : deleter.MP3DEL();
            if (!exists(QStringLiteral("a.mp3")) || !exists(QStringLiteral("Music/b.mp3")))
                return 3;
            // The refused delete keeps both rows listed.
            if (playerModel.count() != 2)
                return 4;
            // Exactly one message is shown: the error title, a '|', then PlayerRoot::GoneText.
            return player.scripted.messages == QStringList{QStringLiteral("出现错误|") + PlayerRoot::GoneText} ? 0 : 5;
        });
        EXPECT_PRIVATE_DISK_PASSED(status);
    }
}

// A delete of many songs checks the player once for each folder and then deletes through the
// folder's handle: a disk mounted in the player's place afterwards loses nothing, the songs still
// to go in that folder go from the player itself, and a folder first reached after the swap is
// refused as a gone player.
TEST_F(PlayerDelete, ManySongsGoThroughTheFolderAsItWasCheckedEvenWhenAnotherDiskTakesItsPlace)
{
    // The mount point must exist before the private disk is mounted on it.
    QDir().mkpath(root);
    const int status = runOnPrivateDisk(root, "4m", [&] {
        putFile(QStringLiteral("d/1.mp3"));
        putFile(QStringLiteral("d/2.mp3"));
        putFile(QStringLiteral("e/3.mp3"));
        ChosenPlayer::instance().take(root);
        const QStringList songs{root + QStringLiteral("d/1.mp3"), root + QStringLiteral("d/2.mp3"),
                                root + QStringLiteral("e/3.mp3")};
        // The eraser is bound to the identity recorded when the player was chosen.
        PlayerSongDelete::Eraser eraser(ChosenPlayer::instance().identity(), true);
        // gone starts true so the check below shows that erase cleared it for a player that is
        // still there.
        bool gone = true;
        if (!eraser.erase(songs[0], &gone) || gone)
            return 2;
        // The player's folder d stays reachable through its handle after the swap.
        const int held = ::open(QFile::encodeName(root + QStringLiteral("d")).constData(), O_RDONLY | O_DIRECTORY);
        const QByteArray mountPoint = QFile::encodeName(root);
        // The handle to d is opened before the swap; the detach and the other disk follow.
        if (held < 0 || ::umount2(mountPoint.constData(), MNT_DETACH) != 0 || mountAnotherDisk(mountPoint) != 0)
            return 3;
        // The other disk gets files at the same paths, so the test can show that they survive.
        putFile(QStringLiteral("d/2.mp3"));
        putFile(QStringLiteral("e/3.mp3"));
        QVector<int> erased;
        // Starting at index 1, d/2.mp3 lies in the folder already checked and is erased through
        // its handle. e/3.mp3 is in a folder first reached after the swap and is refused, so the
        // call stops at 2 with gone set.
        const int stoppedAt = eraser.eraseUntilFailure(songs, 1, erased, &gone);
        struct stat st {};
        // fstatat through the held handle proves that the player's own d/2.mp3 is the one that
        // went.
        const bool playerLostIt = ::fstatat(held, "2.mp3", &st, 0) != 0 && errno == ENOENT;
        ::close(held);
        if (stoppedAt != 2 || erased != QVector<int>{1} || !gone || !playerLostIt)
            return 4;
        // Both files of the disk now mounted at root must be untouched.
        return exists(QStringLiteral("d/2.mp3")) && exists(QStringLiteral("e/3.mp3")) ? 0 : 5;
    });
    EXPECT_PRIVATE_DISK_PASSED(status);
}
