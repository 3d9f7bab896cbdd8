// "将全部歌曲同步回硬盘..." as the user meets it: the real main window on an X server of its own
// (xcb), its player a loop-mounted ext4 image holding 60 songs (5-9.4 MB, about 430 MB, a real
// MP3 head) chosen and listed at start-up; the command is timed from the trigger until its songs
// are durable and the window is back, against `cp` of the same files to the same folder on the
// computer's disk (/var/tmp) followed by one `sync` of that file system. Both sides alternate
// (--rounds N pairs each way), with a cold page cache (caches dropped before each side) and a
// warm one (the songs read before each side); the process and its children are pinned to the
// cores --cores names (else the last two it may use).
#include "bench/BenchCommon.h"
#include "bench/BenchSongs.h"
#include "bench/BenchWindow.h"
#include "app/Form1.h"
#include "app/ProgramMain.h"
#include "core/OperationGuard.h"
#include "core/Settings.h"
#include "core/SongListModel.h"
#include "device/ChosenPlayer.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QRandomGenerator>
#include <functional>
#include <memory>

using namespace Bench;

namespace {

constexpr int SongCount = 60;

bool dropCaches()
{
    ::sync();
    QFile f(QStringLiteral("/proc/sys/vm/drop_caches"));
    return f.open(QIODevice::WriteOnly) && f.write("3\n") == 2;
}

void readAll(const std::vector<Song> &songs)
{
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (const Song &s : songs) {
        QFile f(s.path);
        if (f.open(QIODevice::ReadOnly))
            while (f.read(buffer.data(), buffer.size()) > 0) {
            }
    }
}

void emptyFolder(const QString &folder)
{
    QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden))
        QFile::remove(dir.filePath(name));
    ::sync();
}

bool holdsAll(const QString &folder, const std::vector<Song> &songs)
{
    for (const Song &s : songs)
        if (QFileInfo(folder + QLatin1Char('/') + QFileInfo(s.path).fileName()).size() != s.size)
            return false;
    return QDir(folder).entryList(QDir::Files | QDir::Hidden).size() == int(songs.size());
}

} // namespace

int main(int argc, char **argv)
{
    const std::vector<int> cores = pinAsAsked(argc, argv, 2);
    if (cores.empty())
        return 1;
    const int rounds = std::max(1, argument(argc, argv, "--rounds", "5").toInt());
    XServer server;
    prepareWindow(server);
    QApplication app(argc, argv);

    QTemporaryDir dir(QStringLiteral("/var/tmp/copybackbench-XXXXXX"));
    LoopDisk disk(dir.filePath(QStringLiteral("player.img")), dir.filePath(QStringLiteral("PLAYER")), LoopDisk::Ext4,
                  qint64(1) << 30);
    if (!diskMade(disk))
        return 1;
    const std::vector<Song> songs = makeSongs(disk.root() + QStringLiteral("Music"), QStringLiteral("歌曲%1.mp3"), SongCount, 5000000,
                                                  4400000, 7);
    const QString folder = dir.filePath(QStringLiteral("回传"));
    if (songs.empty() || !QDir().mkpath(folder) || !dropCaches()) {
        std::fprintf(stderr, "cannot make the songs, the folder, or drop the caches (needs root)\n");
        return 1;
    }
    qint64 bytes = 0;
    for (const Song &s : songs)
        bytes += s.size;

    const StickSystem system(disk.root().chopped(1));
    useNewSettings(dir.filePath(QStringLiteral("QuavermoorSet.ini")));
    BenchDialogs dialogs;
    dialogs.confirms = true;
    dialogs.folder = folder;
    DialogProvider::install(&dialogs);
    std::unique_ptr<Form1> window;
    if (ProgramMain::start(window) != 0 || !ChosenPlayer::instance().isChosen()
        || window->playerModel()->count() != SongCount) {
        std::fprintf(stderr, "the program did not take the disk as its player with its %d songs\n", SongCount);
        return 1;
    }
    window->show();

    qint64 widestGap = 0;
    const std::function<bool()> ours = [&] {
        EventGaps gaps;
        gaps.start();
        window->action(QStringLiteral("back"))->trigger();
        // The command goes on from the event loop; it has ended once the guard is free.
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!OperationGuard::instance().isHeld())
                loop.quit();
        });
        poll.start(1);
        loop.exec();
        gaps.stop();
        widestGap = std::max(widestGap, gaps.widestMs());
        return dialogs.messages.isEmpty();
    };
    QStringList cpArgs;
    for (const Song &s : songs)
        cpArgs << s.path;
    cpArgs << folder;
    const std::function<bool()> yardstick = [&] {
        return run(QStringLiteral("cp"), cpArgs) && run(QStringLiteral("sync"), {QStringLiteral("-f"), folder});
    };
    const auto timed = [&](const std::function<bool()> &copy, bool cold) {
        emptyFolder(folder);
        if (cold)
            dropCaches();
        else
            readAll(songs);
        QElapsedTimer t;
        t.start();
        if (!copy())
            return -1.0;
        const double seconds = double(t.nsecsElapsed()) / 1e9;
        return holdsAll(folder, songs) ? seconds : -1.0;
    };

    const double mb = double(bytes) / 1e6;
    std::printf("%d songs (%.0f MB) from a loop-mounted ext4 player to a folder on /var/tmp, through the main "
                "window; pinned to cores %s; %d alternated rounds each; before: %s\n",
                SongCount, mb, qPrintable(coreText(cores)), rounds, qPrintable(load()));
    for (const bool cold : {true, false}) {
        std::vector<double> oursSec, cpSec, ratios;
        for (int r = 0; r < rounds; ++r) {
            double a = 0, b = 0;
            if (r % 2 == 0) {
                a = timed(ours, cold);
                b = timed(yardstick, cold);
            } else {
                b = timed(yardstick, cold);
                a = timed(ours, cold);
            }
            if (a < 0 || b < 0) {
                std::fprintf(stderr, "round %d failed: %s\n", r, qPrintable(dialogs.messages.join(QLatin1Char('|'))));
                return 1;
            }
            oursSec.push_back(a);
            cpSec.push_back(b);
            std::printf("    round %d (%s first): command %.3f s, cp + sync %.3f s\n", r, r % 2 == 0 ? "command" : "cp",
                        a, b);
            ratios.push_back(b / a); // the command's speed relative to cp + sync
        }
        std::printf("  %s page cache: command median %.2f s (%.0f MB/s), cp + sync median %.2f s (%.0f MB/s); "
                    "speed / cp + sync: median %.2f, worst %.2f, best %.2f (goal: at least 0.9); slowest rounds: command "
                    "%.2f s, cp + sync %.2f s; %s\n",
                    cold ? "cold" : "warm", spread(oursSec).median, mb / spread(oursSec).median, spread(cpSec).median,
                    mb / spread(cpSec).median, spread(ratios).median, spread(ratios).min, spread(ratios).max,
                    spread(oursSec).max, spread(cpSec).max, qPrintable(load()));
    }
    std::printf("  longest time without window events during the commands: %lld ms\n",
                static_cast<long long>(widestGap));
    window->close();
    window.reset();
    DialogProvider::install(nullptr);
    Settings::setFilePath(QString());
    return 0;
}
