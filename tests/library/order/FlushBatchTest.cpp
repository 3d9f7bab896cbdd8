#include "library/order/FlushBatch.h"
#include "common/FillDisk.h"
#include "common/LoopDisk.h"
#include "common/PrivateDisk.h"
#include "platform/WriteBehind.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <cstdio>
#include <memory>

namespace {

class FlushBatchTest : public ::testing::Test
{
protected:
    QTemporaryDir tmp;
    QString path(const QString &rel) const { return tmp.filePath(rel); }
    QString source(const QString &name, qint64 size) const
    {
        QDir().mkpath(path(QStringLiteral("songs")));
        QFile f(path(QStringLiteral("songs/") + name));
        QByteArray bytes(size, Qt::Uninitialized);
        for (qint64 i = 0; i < size; ++i)
            bytes[i] = char(i * 31 + name.size());
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == size);
        return f.fileName();
    }
    static std::shared_ptr<FileCopy> written(const QString &from, const QString &to,
                                             std::shared_ptr<WriteBehind> behind = {})
    {
        auto copy = std::make_shared<FileCopy>(from, to);
        if (behind)
            copy->followBy(std::move(behind));
        return copy->write().ok ? copy : nullptr;
    }
    struct Finished
    {
        int row;
        QString name;
        bool ok;
    };
};

// Each song's result reaches its own row, in order, however many lyric files the songs before
// it carry in the same commit: here the third song's rename fails (its name was taken by a
// folder while it was written) and only its row says so.
TEST_F(FlushBatchTest, EachSongsResultReachesItsOwnRowWhenSongsCarryLyricFiles)
{
    const QStringList names{"a.mp3", "b.mp3", "c.mp3", "d.mp3"};
    QStringList sources;
    for (const QString &name : names)
        sources << source(name, 100000);
    const QString lyric = source(QStringLiteral("song.lrc"), 300);
    QDir().mkdir(path(QStringLiteral("player")));
    const QString player = path(QStringLiteral("player/"));
    const int status = runOnPrivateDisk(player, "20m", [&] {
        QList<Finished> finished;
        FlushBatch batch([&](int row, const QString &name, const FileCopy::Result &r) {
            finished.append({row, name, r.ok});
        });
        for (int row = 0; row < names.size(); ++row) {
            const QString stem = names[row].chopped(4);
            const auto song = written(sources[row], player + names[row]);
            const QList<std::shared_ptr<FileCopy>> lyrics{written(lyric, player + stem + QStringLiteral(".lrc")),
                                                          written(lyric, player + stem + QStringLiteral(".LRC"))};
            if (!song || lyrics.contains(nullptr))
                return 1;
            if (row == 2 && !QDir().mkpath(player + names[row] + QStringLiteral("/kept")))
                return 2;
            batch.add(row, names[row], song, lyrics);
        }
        batch.finishAll();
        QStringList seen;
        for (const Finished &f : finished)
            seen << QString::number(f.row) + QLatin1Char(' ') + f.name + (f.ok ? QStringLiteral(" ok") : QStringLiteral(" failed"));
        const QStringList expected{"0 a.mp3 ok", "1 b.mp3 ok", "2 c.mp3 failed", "3 d.mp3 ok"};
        if (seen != expected) {
            std::fprintf(stderr, "finished: %s\n", qPrintable(seen.join(QStringLiteral(", "))));
            return 3;
        }
        for (const int row : {0, 1, 3})
            if (QFileInfo(player + names[row]).size() != 100000)
                return 4;
        return QFileInfo(player + names[2]).isDir() ? 0 : 5;
    });
    EXPECT_PRIVATE_DISK_PASSED(status);
}

// A lyric file whose data the device fails to take (its store runs out after the songs reached
// it): the one disk flush that makes a batch durable reports the error once and cannot say for
// which file, so no song it made durable is a song, and none stands under its name.
TEST_F(FlushBatchTest, ALyricFilesWriteBackErrorFailsTheSongsOfItsBatch)
{
    const QString a = source(QStringLiteral("a.mp3"), 1 << 20), b = source(QStringLiteral("b.mp3"), 1 << 20);
    // Large enough to reach past the blocks the songs' writing used and freed, which the store
    // still holds.
    const QString lyric = source(QStringLiteral("a.lrc"), 2 << 20);
    QDir().mkdir(path(QStringLiteral("store")));
    const QString store = path(QStringLiteral("store"));
    const int status = runOnPrivateDisk(store, "16m", [&] {
        // Journal and inode tables written whole, so that only data needs room in the store.
        LoopDisk disk(store + QStringLiteral("/disk.img"), store + QStringLiteral("/player"), LoopDisk::Ext4,
                      qint64(64) << 20, nullptr, true);
        if (!disk.ok()) {
            std::fprintf(stderr, "%s\n", disk.why());
            return PrivateDiskUnavailable;
        }
        const auto behind = std::make_shared<WriteBehind>();
        const auto songA = written(a, disk.root() + QStringLiteral("a.mp3"), behind);
        const auto songB = written(b, disk.root() + QStringLiteral("b.mp3"), behind);
        if (!songA || !songB)
            return 1;
        // Every block the player's file system has free (once what the writing freed is
        // committed) becomes a hole of the store, which is then filled: the next data written to
        // the player fails on its way to the device.
        const int root = ::open(QFile::encodeName(disk.root()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        fstrim_range all {0, ~0ULL, 0};
        const bool trimmed = root >= 0 && ::syncfs(root) == 0 && ::ioctl(root, FITRIM, &all) == 0;
        ::close(root);
        if (!trimmed || !fillDisk(store))
            return 2;
        const auto lyricA = written(lyric, disk.root() + QStringLiteral("a.lrc"));
        if (!lyricA)
            return 3;
        QList<Finished> finished;
        FlushBatch batch([&](int row, const QString &name, const FileCopy::Result &r) {
            finished.append({row, name, r.ok});
        });
        batch.add(0, QStringLiteral("a.mp3"), songA, {lyricA});
        batch.add(1, QStringLiteral("b.mp3"), songB, {});
        batch.finishAll();
        if (finished.size() != 2 || finished[0].row != 0 || finished[1].row != 1)
            return 4;
        if (finished[0].ok || finished[1].ok)
            return 5;
        return QFileInfo::exists(disk.root() + QStringLiteral("a.mp3")) || QFileInfo::exists(disk.root() + QStringLiteral("b.mp3"))
                   ? 6
                   : 0;
    });
    EXPECT_PRIVATE_DISK_PASSED(status);
}

} // namespace
