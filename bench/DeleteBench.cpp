// "删除所有歌曲" as the user meets it: the real main window on an X server of its own (xcb), its
// player a loop-mounted ext4 image chosen at start-up, the player list holding 20,000 and then
// 80,000 songs (200 to a folder, 4 KiB each); the command is timed from the trigger to the
// emptied list, against a bare unlink loop over the same files. The two sides alternate (--rounds
// N pairs), the process is pinned with every child to the cores --cores names (else the last two
// it may use), and the longest time the window went without events during the command is told too.
#include "bench/BenchCommon.h"
#include "bench/BenchSongs.h"
#include "bench/BenchWindow.h"
#include "app/Form1.h"
#include "app/ProgramMain.h"
#include "core/ListColumns.h"
#include "core/Settings.h"
#include "core/SongListModel.h"
#include "device/ChosenPlayer.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <unistd.h>

using namespace Bench;

namespace {

constexpr int SongsPerFolder = 200;

// The song files, made anew before each side and flushed, outside the timing.
QStringList makeSongs(const QString &root, int count)
{
    static const QByteArray block(4096, 'x');
    QStringList paths;
    paths.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString folder = root + QStringLiteral("Artist%1/").arg(i / SongsPerFolder, 3, 10, QLatin1Char('0'));
        if (i % SongsPerFolder == 0)
            QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("song%1.mp3").arg(i, 5, 10, QLatin1Char('0'));
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, block.constData(), size_t(block.size())) != block.size()) {
            if (fd >= 0)
                ::close(fd);
            return {};
        }
        ::close(fd);
        paths << path;
    }
    ::sync();
    return paths;
}

// The player list as a load leaves it: name, size text and path of every song.
void fillPlayerList(SongListModel &model, const QStringList &paths)
{
    QVector<QVector<QString>> rows;
    rows.reserve(paths.size());
    for (const QString &path : paths) {
        QVector<QString> row(model.columns().size());
        row[0] = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
        row[ListColumns::LFileType] = QStringLiteral("MP3");
        row[ListColumns::LSize] = QStringLiteral("4.00 KB");
        row[ListColumns::LDirTemp] = path;
        rows << row;
    }
    model.clear();
    model.appendRows(rows, 1);
}

} // namespace

int main(int argc, char **argv)
{
    const std::vector<int> cores = pinAsAsked(argc, argv, 2);
    if (cores.empty())
        return 1;
    const int rounds = std::max(1, argument(argc, argv, "--rounds", "5").toInt());
    const QByteArray only = argument(argc, argv, "--songs");
    const std::vector<int> sizes = only.isEmpty() ? std::vector<int>{20000, 80000} : std::vector<int>{only.toInt()};
    XServer server;
    prepareWindow(server);
    QApplication app(argc, argv);

    QTemporaryDir dir(QStringLiteral("/var/tmp/deletebench-XXXXXX"));
    LoopDisk disk(dir.filePath(QStringLiteral("player.img")), dir.filePath(QStringLiteral("PLAYER")), LoopDisk::Ext4,
                  qint64(3) << 30);
    if (!diskMade(disk))
        return 1;
    const QString root = disk.root();
    const StickSystem system(root.chopped(1));
    useNewSettings(dir.filePath(QStringLiteral("QuavermoorSet.ini")));
    Settings::write(QStringLiteral("Other"), QStringLiteral("DelLrc"), QStringLiteral("1"));
    BenchDialogs dialogs;
    dialogs.confirms = true;
    DialogProvider::install(&dialogs);
    std::unique_ptr<Form1> window;
    if (ProgramMain::start(window) != 0 || !ChosenPlayer::instance().isChosen()
        || ChosenPlayer::instance().drive() != root) {
        std::fprintf(stderr, "the program did not take the disk as its player\n");
        return 1;
    }
    window->show();
    SongListModel &list = *window->playerModel();

    std::printf("Delete all (DelLrc on, no lyric files) on a loop-mounted ext4 player, %d songs to a folder; "
                "pinned to cores %s; %d alternated rounds\n",
                SongsPerFolder, qPrintable(coreText(cores)), rounds);
    for (const int count : sizes) {
        std::vector<double> oursSec, bareSec, ratios;
        qint64 widestGap = 0;
        for (int r = 0; r < rounds; ++r) {
            double ours = -1, bare = -1;
            const auto runOurs = [&] {
                const QStringList paths = makeSongs(root, count);
                fillPlayerList(list, paths);
                EventGaps gaps;
                QElapsedTimer t;
                t.start();
                gaps.start();
                window->action(QStringLiteral("Delall"))->trigger();
                gaps.stop();
                ours = double(t.nsecsElapsed()) / 1e9;
                widestGap = std::max(widestGap, gaps.widestMs());
                if (list.count() != 0 || !dialogs.messages.isEmpty() || QFileInfo::exists(paths.value(0)))
                    ours = -1;
            };
            const auto runBare = [&] {
                const QStringList paths = makeSongs(root, count);
                std::vector<QByteArray> names;
                names.reserve(size_t(paths.size()));
                for (const QString &p : paths)
                    names.push_back(QFile::encodeName(p));
                QElapsedTimer t;
                t.start();
                for (const QByteArray &name : names)
                    if (::unlink(name.constData()) != 0)
                        return;
                bare = double(t.nsecsElapsed()) / 1e9;
            };
            if (r % 2 == 0) {
                runOurs();
                runBare();
            } else {
                runBare();
                runOurs();
            }
            if (ours < 0 || bare < 0) {
                std::fprintf(stderr, "round %d of %d songs failed: %s\n", r, count,
                             qPrintable(dialogs.messages.join(QLatin1Char('|'))));
                return 1;
            }
            oursSec.push_back(ours);
            bareSec.push_back(bare);
            ratios.push_back(ours / bare);
            std::printf("    %d songs, round %d (%s first): command %.3f s, unlink loop %.3f s\n", count, r,
                        r % 2 == 0 ? "command" : "unlink loop", ours, bare);
        }
        std::printf("%6d songs: command median %.3f s (max %.3f), bare unlink loop median %.3f s (max %.3f); "
                    "command / unlink: median %.2f, worst %.2f (goal: at most 1.3); longest time without window "
                    "events %lld ms; %s\n",
                    count, spread(oursSec).median, spread(oursSec).max, spread(bareSec).median, spread(bareSec).max,
                    spread(ratios).median, spread(ratios).max,
                    static_cast<long long>(widestGap), qPrintable(load()));
    }
    window->close();
    window.reset();
    DialogProvider::install(nullptr);
    Settings::setFilePath(QString());
    return 0;
}
