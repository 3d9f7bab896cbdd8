#include "PlayerSongTestSupport.h"
#include "common/OnAMount.h"
#include "common/LoopDisk.h"
#include "common/PrivateDisk.h"
#include "common/TimeBounds.h"
#include "controls/ProgressBar.h"
#include "core/OperationGuard.h"
#include "library/FileCopy.h"
#include "library/Form6.h"
#include "library/player/CopyBackSession.h"
#include "library/player/CopyBackWindow.h"
#include "library/player/Form6CopyBackWindow.h"
#include "library/player/PlayerCopyBack.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>
#include <sys/mount.h>

using namespace ListColumns;

namespace {
// A progress window that copies for real and records what it was told.
struct RecordingWindow : CopyBackWindow
{
    QStringList events;  // "show", "copy:<target name>", "unload"
    QString fileText, commandText;
    std::function<void()> duringCopy;

    void show() override { events << QStringLiteral("show"); }
    void setFileText(const QString &text) override { fileText = text; }
    void setCommandText(const QString &text) override { commandText = text; }
    QString copy(const QString &from, const QString &to)
    {
        events << QStringLiteral("copy:") + QFileInfo(to).fileName();
        if (duringCopy)
            duringCopy(); // the cancel button pressed while the copy runs
        QFile::remove(to);
        return QFile::copy(from, to) ? QString() : QStringLiteral("无法复制");
    }
    // Copied at once, durable at once.
    void startCopy(const QString &from, const QString &to, Done written, Done settled) override
    {
        const QString error = copy(from, to);
        written(error);
        if (error.isEmpty())
            settled(QString());
    }
    void settleAll(std::function<void()> done) override { done(); }
    void unload() override { events << QStringLiteral("unload"); }
};

class CopyBack : public PlayerSongTest
{
protected:
    PlayerSongList list{playerModel, player, factsFromName};
    RecordingWindow window;
    PlayerCopyBack copier{playerModel, player, window};
    QString target;

    void SetUp() override
    {
        PlayerSongTest::SetUp();
        target = path(QStringLiteral("备份"));
        QDir().mkpath(target);
    }
    // A song on the player whose content tells it apart.
    void putTagged(const QString &rel, const QByteArray &content)
    {
        QFile f(putFile(rel, 0));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }
    QByteArray contentOf(const QString &file) const
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void load()
    {
        list.ReloadPlayerSongs(root);
        player.calls.clear();
    }
    void run(const QString &folder)
    {
        player.scripted.folders.push_back(folder);
        copier.back();
    }
    QStringList targetNames() const { return QDir(target).entryList(QDir::Files, QDir::Name); }
};
} // namespace

TEST_F(CopyBack, SongsLandInTheFolderAndNamesAlreadyThereAreSkippedIgnoringCase)
{
    SKIP_UNLESS_ON_A_MOUNT(root);
    onlyKinds({"TypeMp3", "TypeWav"});
    putTagged(QStringLiteral("a.mp3"), "player a");
    putTagged(QStringLiteral("b.mp3"), "player b");
    putTagged(QStringLiteral("x/a.mp3"), "second a");
    putTagged(QStringLiteral("y/A.MP3"), "third a");
    putTagged(QStringLiteral("c.wav"), "player c");
    load();
    ASSERT_EQ(names(), (QStringList{"a.mp3", "b.mp3", "a.mp3", "A.MP3", "c.wav"}));
    {
        QFile kept(target + QStringLiteral("/B.MP3"));
        ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
        kept.write("mine");
    }
    run(target);

    EXPECT_EQ(targetNames(), (QStringList{"B.MP3", "a.mp3", "c.wav"}));
    EXPECT_EQ(contentOf(target + QStringLiteral("/a.mp3")), "player a"); // the first in list order
    EXPECT_EQ(contentOf(target + QStringLiteral("/B.MP3")), "mine");     // not compared, not replaced
    EXPECT_EQ(window.events, (QStringList{"show", "copy:a.mp3", "copy:c.wav", "unload"}));
    EXPECT_EQ(window.fileText, QStringLiteral("正在向指定文件夹回传歌曲文件 c.wav ..."));
    EXPECT_EQ(window.commandText, QStringLiteral("执行回传命令 5 之 5"));
    EXPECT_EQ(player.steps(), (QStringList{"browse", "lock:1", "lock:0"}));
    EXPECT_EQ(player.scripted.asked.value(0).title, QStringLiteral("  请选择您要将歌曲回传到的文件夹."));
    EXPECT_EQ(player.scripted.asked.value(0).folder, QString());
    EXPECT_EQ(playerModel.count(), 5); // the list is not changed
    EXPECT_TRUE(player.scripted.messages.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("a.mp3")));
}

TEST_F(CopyBack, AFolderThatHoldsEverySongCopiesNothing)
{
    putTagged(QStringLiteral("a.mp3"), "a");
    putTagged(QStringLiteral("b.ogg"), "b");
    load();
    for (const char *name : {"A.mp3", "b.OGG"}) {
        QFile f(target + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    run(target + QLatin1Char('/')); // a folder given with its closing "/", as a drive root is
    EXPECT_EQ(window.events, (QStringList{"show", "unload"}));
    EXPECT_TRUE(window.fileText.isEmpty());
    EXPECT_TRUE(window.commandText.isEmpty());
}

TEST_F(CopyBack, CancelDuringTheFirstSongStopsBeforeTheNext)
{
    SKIP_UNLESS_ON_A_MOUNT(root);
    onlyKinds({"TypeMp3"});
    putTagged(QStringLiteral("1.mp3"), "one");
    putTagged(QStringLiteral("2.mp3"), "two");
    putTagged(QStringLiteral("3.mp3"), "three");
    load();
    window.duringCopy = [] { SharedState::instance().CancelSync = true; };
    SharedState::instance().CancelSync = true; // left over from an earlier run: cleared at the start
    run(target);
    EXPECT_EQ(targetNames(), QStringList{"1.mp3"});
    EXPECT_EQ(contentOf(target + QStringLiteral("/1.mp3")), "one");
    EXPECT_EQ(window.events, (QStringList{"show", "copy:1.mp3", "unload"}));
    EXPECT_FALSE(SharedState::instance().CancelSync);
    EXPECT_EQ(player.steps(), (QStringList{"browse", "lock:1", "lock:0"}));
}

TEST_F(CopyBack, NoFolderOrNoSongsDoNothing)
{
    putTagged(QStringLiteral("a.mp3"), "a");
    load();
    run(QString()); // the dialog cancelled
    playerModel.clear();
    run(target);
    EXPECT_TRUE(window.events.isEmpty());
    EXPECT_TRUE(targetNames().isEmpty());
    EXPECT_EQ(player.steps(), (QStringList{"browse", "browse"}));
}

TEST_F(CopyBack, SongsThatCouldNotBeCopiedAreToldOnceAtTheEnd)
{
    SKIP_UNLESS_ON_A_MOUNT(root);
    onlyKinds({"TypeMp3"});
    putTagged(QStringLiteral("1.mp3"), "one");
    putTagged(QStringLiteral("2.mp3"), "two");
    putTagged(QStringLiteral("3.mp3"), "three");
    load();
    QFile::remove(root + QStringLiteral("2.mp3")); // gone from the player since it was listed
    window.duringCopy = [this] { EXPECT_TRUE(player.scripted.messages.isEmpty()); };
    run(target);
    EXPECT_EQ(targetNames(), (QStringList{"1.mp3", "3.mp3"}));
    EXPECT_EQ(window.events.last(), QStringLiteral("unload"));
    EXPECT_EQ(player.scripted.messages, QStringList{QStringLiteral("回传失败|以下歌曲未能回传到硬盘:\n2.mp3: 无法复制")});
}

// The stick pulled and another one mounted where it was: every song still to come would be
// read from the other disk under the player's names.
struct SwapCase
{
    const char *what;
    int swapAtCopy; // during this copy (counted from 1); 0 before the run
    QStringList copied; // the songs that reach the folder, each with the player's content
    const char *stoppedAt;
};

class CopyBackSwap : public CopyBack, public ::testing::WithParamInterface<SwapCase>
{
};

TEST_P(CopyBackSwap, NothingIsTakenFromTheOtherDiskAndTheRunStopsSayingWhy)
{
    const SwapCase &c = GetParam();
    onlyKinds({"TypeMp3"});
    const QByteArray mountPoint = QFile::encodeName(root);
    const int status = runOnPrivateDisk(root, "1m", [&] {
        const QStringList songs{"1.mp3", "2.mp3", "3.mp3"};
        for (const QString &song : songs)
            putTagged(song, "player " + song.toUtf8());
        load();
        ChosenPlayer::instance().take(root);
        const auto swap = [&] {
            if (::umount2(mountPoint.constData(), MNT_DETACH) != 0
                || mountAnotherDisk(mountPoint) != 0)
                std::_Exit(2);
            for (const QString &song : songs)
                putTagged(song, "other " + song.toUtf8());
        };
        int copies = 0;
        window.duringCopy = [&] {
            if (++copies == c.swapAtCopy)
                swap();
        };
        if (c.swapAtCopy == 0)
            swap();
        run(target);
        if (targetNames() != c.copied) {
            std::fprintf(stderr, "folder holds %s\n", qPrintable(targetNames().join(QLatin1Char(','))));
            return 3;
        }
        for (const QString &song : c.copied)
            if (contentOf(target + QLatin1Char('/') + song) != "player " + song.toUtf8())
                return 4;
        const QString report = QStringLiteral("回传失败|以下歌曲未能回传到硬盘:\n") + QLatin1String(c.stoppedAt)
                               + QStringLiteral(": ") + PlayerRoot::GoneText;
        if (player.scripted.messages != QStringList{report})
            return 5;
        return window.events.last() == QLatin1String("unload") && player.steps().endsWith(QStringLiteral("lock:0")) ? 0 : 6;
    });
    EXPECT_PRIVATE_DISK_PASSED(status) << c.what << " " << qPrintable(player.scripted.messages.join(QLatin1Char('|')));
}

// The stick pulled while its song was being copied and that copy failed: the song is told as lost
// with the player, not with the copy's own error, and the run stops there.
TEST_F(CopyBack, ACopyThatFailsWithThePlayerGoneIsToldAsThePlayerGone)
{
    onlyKinds({"TypeMp3"});
    const QByteArray mountPoint = QFile::encodeName(root);
    const int status = runOnPrivateDisk(root, "1m", [&] {
        putTagged(QStringLiteral("1.mp3"), "player 1");
        putTagged(QStringLiteral("2.mp3"), "player 2");
        load();
        ChosenPlayer::instance().take(root);
        window.duringCopy = [&] {
            // The stick goes, and this copy cannot land.
            if (::umount2(mountPoint.constData(), MNT_DETACH) != 0 || !QDir().mkpath(target + QStringLiteral("/1.mp3/in")))
                std::_Exit(2);
        };
        run(target);
        const QStringList want{QStringLiteral("回传失败|以下歌曲未能回传到硬盘:\n1.mp3: ") + PlayerRoot::GoneText};
        if (player.scripted.messages != want) {
            std::fprintf(stderr, "told %s\n", qPrintable(player.scripted.messages.join(QLatin1Char('|'))));
            return 3;
        }
        return window.events == QStringList{"show", "copy:1.mp3", "unload"} ? 0 : 4;
    });
    EXPECT_PRIVATE_DISK_PASSED(status) << qPrintable(player.scripted.messages.join(QLatin1Char('|')));
}

INSTANTIATE_TEST_SUITE_P(Swaps, CopyBackSwap,
                         ::testing::Values(SwapCase{"before the run", 0, {}, "1.mp3"},
                                           SwapCase{"during the first song", 1, {"1.mp3"}, "2.mp3"}));

// Copied back onto a slow disk of the computer, the bar of the copy window shows what the disk
// has taken, as in the transfer: never more than about a second of the disk's speed ahead of the
// bytes that reached the device, while the window keeps answering. Each song takes the disk two
// seconds, so a bar that counts the page cache runs a whole song ahead.
TEST_F(CopyBack, OntoASlowDiskTheBarFollowsTheDisk)
{
    constexpr qint64 Speed = 4000000; // bytes a second
    constexpr qint64 SongBytes = 8000000;
    onlyKinds({"TypeMp3"});
    const QStringList names{QStringLiteral("a.mp3"), QStringLiteral("b.mp3")};
    for (const QString &name : names)
        putFile(name, SongBytes);
    load();
    const QString disk = path(QStringLiteral("disk"));
    const QString folder = path(QStringLiteral("slow"));
    QDir().mkpath(disk);
    const int status = runOnPrivateDisk(disk, "100m", [&] {
        LoopDisk slow(disk + QStringLiteral("/disk.img"), folder, LoopDisk::Ext4);
        if (!slow.ok()) {
            std::fprintf(stderr, "%s\n", slow.why());
            return PrivateDiskUnavailable;
        }
        if (!slow.throttle(Speed))
            return PrivateDiskUnavailable;
        ChosenPlayer::instance().take(root); // as this mount namespace sees it
        Form6CopyBackWindow form6;
        PlayerCopyBack shown{playerModel, player, form6};
        qint64 ahead = 0, widestGap = 0, last = 0;
        QElapsedTimer clock;
        const qint64 base = slow.bytesWritten();
        QTimer tick;
        tick.setInterval(10);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            widestGap = std::max(widestGap, clock.elapsed() - last);
            last = clock.elapsed();
            // The bar's bytes: the songs before the one shown, and its share.
            Form6 *w = Form6::current();
            for (int k = 0; w && k < names.size(); ++k)
                if (w->lblFile()->text().contains(names[k])) {
                    const qint64 shownBytes = k * SongBytes + qint64(w->PBar()->Value() / 100.0 * double(SongBytes));
                    ahead = std::max(ahead, shownBytes - (slow.bytesWritten() - base));
                }
        });
        player.scripted.folders.push_back(folder);
        clock.start();
        tick.start();
        const CopyBackSession *session = shown.back();
        if (!session || !QTest::qWaitFor([&] { return !session->isRunning(); }, 60000))
            return 5;
        widestGap = std::max(widestGap, clock.elapsed() - last);
        tick.stop();
        for (const QString &name : names)
            if (QFileInfo(folder + QLatin1Char('/') + name).size() != SongBytes) {
                std::fprintf(stderr, "%s did not arrive whole\n", qPrintable(name));
                return 1;
            }
        if (ahead > Speed + FileCopy::ChunkBytes) {
            std::fprintf(stderr, "the bar ran %lld bytes ahead of the device\n", static_cast<long long>(ahead));
            return 2;
        }
        // Room for a machine busy with other tests (and the sanitizers), below the two seconds
        // a wait for one song on this disk would take.
        if (widestGap > std::min(scaledMs(600), 1500)) {
            std::fprintf(stderr, "the window went %lld ms without events\n", static_cast<long long>(widestGap));
            return 3;
        }
        return player.scripted.messages.isEmpty() ? 0 : 4;
    });
    EXPECT_PRIVATE_DISK_PASSED(status) << qPrintable(player.scripted.messages.join(QLatin1Char('|')));
}

// The copy back goes on from the window's own event loop: the command returns at once, the guard
// is held until the end, and the end comes once every song is durable under its name. The songs
// are made durable together: fewer flushes of the disk than songs, where one each would be two.
TEST_F(CopyBack, RunsFromTheEventLoopAndEndsOnceItsSongsAreDurableTogether)
{
    constexpr int Songs = 24;
    onlyKinds({"TypeMp3"});
    for (int i = 0; i < Songs; ++i)
        putTagged(QStringLiteral("%1.mp3").arg(i), QByteArray(65536, char('a' + i % 26)));
    load();
    const QString disk = path(QStringLiteral("disk"));
    const QString folder = path(QStringLiteral("computer"));
    QDir().mkpath(disk);
    const int status = runOnPrivateDisk(disk, "100m", [&] {
        LoopDisk computer(disk + QStringLiteral("/disk.img"), folder, LoopDisk::Ext4);
        if (!computer.ok()) {
            std::fprintf(stderr, "%s\n", computer.why());
            return PrivateDiskUnavailable;
        }
        ChosenPlayer::instance().take(root);
        ::sync();
        const qint64 flushesBefore = computer.flushes();
        Form6CopyBackWindow form6;
        PlayerCopyBack shown{playerModel, player, form6};
        player.scripted.folders.push_back(folder);
        const CopyBackSession *session = shown.back();
        if (!session || !session->isRunning() || !OperationGuard::instance().isHeld() || !Form6::current())
            return 1;
        bool durableAtTheEnd = false;
        QObject::connect(session, &CopyBackSession::finished, [&] {
            durableAtTheEnd = computer.flushes() > flushesBefore && !OperationGuard::instance().isHeld()
                              && QDir(folder).entryList(QDir::Files | QDir::Hidden).size() == Songs;
        });
        if (!QTest::qWaitFor([&] { return !session->isRunning(); }, 60000))
            return 2;
        const qint64 flushes = computer.flushes() - flushesBefore;
        for (int i = 0; i < Songs; ++i)
            if (contentOf(folder + QStringLiteral("/%1.mp3").arg(i)) != QByteArray(65536, char('a' + i % 26)))
                return 3;
        if (!durableAtTheEnd || Form6::current())
            return 4;
        // A flush and a folder flush for each song would be at least two for each.
        if (flushes >= Songs) {
            std::fprintf(stderr, "%lld flushes for %d songs\n", static_cast<long long>(flushes), Songs);
            return 5;
        }
        return player.scripted.messages.isEmpty() && player.steps().endsWith(QStringLiteral("lock:0")) ? 0 : 6;
    });
    EXPECT_PRIVATE_DISK_PASSED(status) << qPrintable(player.scripted.messages.join(QLatin1Char('|')));
}

// Quitting asks the copy back to stop: the song being written is finished and made durable,
// none after it is begun, and nothing half written is left.
TEST_F(CopyBack, QuittingStopsItAfterTheSongBeingWritten)
{
    onlyKinds({"TypeMp3"});
    const QStringList songs{QStringLiteral("1.mp3"), QStringLiteral("2.mp3"), QStringLiteral("3.mp3")};
    for (const QString &song : songs)
        putTagged(song, QByteArray(1 << 20, song[0].toLatin1()));
    load();
    Form6CopyBackWindow form6;
    PlayerCopyBack shown{playerModel, player, form6};
    player.scripted.folders.push_back(target);
    const CopyBackSession *session = shown.back();
    ASSERT_TRUE(session && session->isRunning());
    OperationGuard::instance().requestStop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !session->isRunning(); }, 30000));
    EXPECT_EQ(QDir(target).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("1.mp3")});
    EXPECT_EQ(contentOf(target + QStringLiteral("/1.mp3")), QByteArray(1 << 20, '1'));
    EXPECT_FALSE(OperationGuard::instance().isHeld());
    EXPECT_FALSE(SharedState::instance().CancelSync);
    EXPECT_EQ(Form6::current(), nullptr);
    EXPECT_TRUE(player.scripted.messages.isEmpty());
    EXPECT_EQ(player.steps(), (QStringList{"browse", "lock:1", "lock:0"}));
}

// A song written whole whose commit then fails (a folder took its name meanwhile) did not arrive:
// it is named in the message at the end, and neither it nor its temporary file is left.
TEST_F(CopyBack, ASongWhoseCommitFailsIsToldAndLeavesNothing)
{
    onlyKinds({"TypeMp3"});
    putTagged(QStringLiteral("1.mp3"), QByteArray(1 << 20, '1'));
    putTagged(QStringLiteral("2.mp3"), QByteArray(1 << 20, '2'));
    load();
    Form6CopyBackWindow form6;
    PlayerCopyBack shown{playerModel, player, form6};
    player.scripted.folders.push_back(target);
    // Once the second song is shown, the first is written and waits for its commit.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        Form6 *w = Form6::current();
        if (w && w->lblFile()->text().contains(QStringLiteral("2.mp3")) && QDir().mkpath(target + QStringLiteral("/1.mp3/in")))
            watch.stop();
    });
    watch.start(1);
    const CopyBackSession *session = shown.back();
    ASSERT_TRUE(session);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !session->isRunning(); }, 30000));
    ASSERT_FALSE(watch.isActive());
    ASSERT_EQ(player.scripted.messages.size(), 1);
    EXPECT_TRUE(player.scripted.messages[0].startsWith(QStringLiteral("回传失败|以下歌曲未能回传到硬盘:\n1.mp3: ")))
        << qPrintable(player.scripted.messages[0]);
    EXPECT_FALSE(player.scripted.messages[0].contains(QStringLiteral("2.mp3")));
    EXPECT_EQ(contentOf(target + QStringLiteral("/2.mp3")), QByteArray(1 << 20, '2'));
    EXPECT_EQ(QDir(target).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("2.mp3")});
}

// A copy back killed midway (kill -9) leaves its temporary file in the user's folder; the next
// copy back into that folder removes it, but never one that a write of the program still holds.
TEST_F(CopyBack, TemporariesLeftInTheFolderGoButNotOneStillBeingWritten)
{
    onlyKinds({"TypeMp3"});
    putTagged(QStringLiteral("a.mp3"), "player a");
    load();
    const QString mine = target + QStringLiteral("/mine.mp3");
    {
        QFile f(mine);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'm'));
    }
    const QString stale = halfOfAKilledSave(mine);
    ASSERT_FALSE(stale.isEmpty());
    ASSERT_TRUE(SafeFile::isTemporaryName(QFile::encodeName(stale)));
    SafeFile writing(target + QStringLiteral("/other.mp3"));
    ASSERT_TRUE(writing.open() && writing.write("still being written"));
    const QString held = QFile::decodeName(writing.temporaryName());
    // Not a temporary of the program, though it looks like one at a glance.
    const QString lookalike = target + QStringLiteral("/.qm-notes.part");
    {
        QFile f(lookalike);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    run(target);
    EXPECT_FALSE(QFileInfo::exists(target + QLatin1Char('/') + stale));
    EXPECT_TRUE(QFileInfo::exists(target + QLatin1Char('/') + held));
    EXPECT_TRUE(QFileInfo::exists(lookalike));
    EXPECT_EQ(contentOf(mine), QByteArray(4096, 'm'));
    EXPECT_EQ(contentOf(target + QStringLiteral("/a.mp3")), "player a");
    EXPECT_TRUE(player.scripted.messages.isEmpty());
}

TEST(CopyBackTarget, FolderAndNameJoinWithOneSlash)
{
    EXPECT_EQ(PlayerCopyBack::targetPath(QStringLiteral("/media/ann/USB/"), QStringLiteral("a.mp3")),
              QStringLiteral("/media/ann/USB/a.mp3"));
    EXPECT_EQ(PlayerCopyBack::targetPath(QStringLiteral("/home/ann/音乐"), QStringLiteral("a.mp3")),
              QStringLiteral("/home/ann/音乐/a.mp3"));
}
