// Times the local list with 20,000 songs: adding the folder against a bare walk and TagLib read of
// the same files on as many threads as the tag pass uses, on all cores and on one core (one of
// the cores the caller may use, --cores LIST names others), the two sides alternated; then adding
// one more file, sorting, searching; and the memory the main window holds with all three lists
// full of the 20,000 songs (in a process of its own: the player is a bind mount of the song
// folder, which needs root). The windows are on an X server of the benchmark's own.
#include "bench/BenchCommon.h"
#include "bench/BenchWindow.h"
#include "app/Form1.h"
#include "app/ProgramMain.h"
#include "core/DialogProvider.h"
#include "core/ListColumns.h"
#include "core/Settings.h"
#include "core/SongListModel.h"
#include "controls/CheckMark.h"
#include "library/LibraryHost.h"
#include "library/local/LocalSongLibrary.h"
#include "core/RowSelection.h"
#include "library/SongInfoFill.h"
#include "library/local/frmSearch.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTreeView>

#include <taglib/fileref.h>
#include <taglib/tag.h>

#include <dirent.h>
#include <sched.h>
#include <strings.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {
constexpr int kSongs = 20000;

struct BenchHost : LibraryHost
{
    Bench::BenchDialogs d;
    QString count;
    QWidget *dialogParent() override { return nullptr; }
    DialogProvider &dialogs() override { return d; }
    QString browseForFolder(const QString &, const QString &) override { return d.folder; }
    bool confirmDelete(const QString &, const QString &) override { return false; }
    void showSplash(const QString &) override {}
    void closeSplash() override {}
    double inEvents = 0;
    int eventRuns = 0;
    void letEventsRun() override
    {
        QElapsedTimer t;
        t.start();
        QCoreApplication::processEvents();
        inEvents += double(t.nsecsElapsed()) / 1e9;
        ++eventRuns;
    }
    void setCountText(const QString &text) override { count = text; }
};

double residentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

// 20,000 copies of the fixtures in artist and album folders, under varied names.
bool makeSongs(const QString &fixtures, const QString &root)
{
    const QStringList kinds = {"mp3", "wma", "wav", "ape", "aac", "ogg", "flac", "aiff"};
    QStringList sources;
    for (const QString &k : kinds) {
        const QString p = fixtures + QStringLiteral("/song.") + k;
        if (!QFile::exists(p)) {
            std::fprintf(stderr, "missing fixture %s\n", qPrintable(p));
            return false;
        }
        sources << p;
    }
    for (int i = 0; i < kSongs; ++i) {
        const int artist = i / 400, album = (i / 100) % 4;
        const QString folder = root + QStringLiteral("/歌手%1 Artist/Album %2").arg(artist, 2, 10, QLatin1Char('0')).arg(album);
        if (i % 100 == 0)
            QDir().mkpath(folder);
        const QString name = (i % 3 ? QStringLiteral("Track %1 第%2首").arg(i % 100).arg(i)
                                    : QStringLiteral("Song-%1 Mix").arg(i)) + QLatin1Char('.') + kinds[i % kinds.size()];
        if (!QFile::copy(sources[i % sources.size()], folder + QLatin1Char('/') + name))
            return false;
    }
    return true;
}

// Raw ADTS ".aac" is read by libavformat, which FileRef cannot stand in for; the runs without it
// show the other seven kinds against a yardstick doing the same work.
bool withAac = true;

// The yardstick's walk: every folder once, the files named like one of the kinds.
void bareWalk(const std::string &folder, std::vector<std::string> &out)
{
    static const char *const tails[] = {".mp3", ".wma", ".wav", ".ape", ".aac", ".ogg", ".flac", ".aiff"};
    DIR *dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent *e = ::readdir(dir)) {
        const char *name = e->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        const std::string path = folder + '/' + name;
        if (e->d_type == DT_DIR) {
            bareWalk(path, out);
            continue;
        }
        const size_t len = std::strlen(name);
        for (const char *tail : tails) {
            if (!withAac && std::strcmp(tail, ".aac") == 0)
                continue;
            const size_t n = std::strlen(tail);
            if (len > n && ::strcasecmp(name + len - n, tail) == 0) {
                out.push_back(path);
                break;
            }
        }
    }
    ::closedir(dir);
}

// The yardstick: one walk, then one TagLib read of each file on the given number of threads.
int bareLoop(const QString &root, int threads)
{
    std::vector<std::string> paths;
    bareWalk(QFile::encodeName(root).toStdString(), paths);
    std::atomic<size_t> next{0};
    std::atomic<unsigned> sum{0};
    const auto loop = [&] {
        unsigned mine = 0;
        for (size_t i = next++; i < paths.size(); i = next++) {
            TagLib::FileRef f(paths[i].c_str());
            if (!f.isNull() && f.tag()) {
                mine += f.tag()->title().size() + f.tag()->artist().size() + f.tag()->album().size() + f.tag()->year();
                if (f.audioProperties())
                    mine += f.audioProperties()->bitrate() + f.audioProperties()->sampleRate()
                          + f.audioProperties()->lengthInMilliseconds();
            }
        }
        sum += mine;
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(loop);
    loop();
    for (std::thread &t : pool)
        t.join();
    return sum == 0xFFFFFFFF ? -1 : int(paths.size());
}

double seconds(QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

// The local list as the main window has it: a model shown in a view, with the library's commands.
struct LocalList
{
    SongListModel model{ListColumns::localColumns()};
    QItemSelectionModel selection{&model};
    QTreeView view;
    BenchHost host;
    LocalSongLibrary library{model, selection, host};

    explicit LocalList(const QString &folder)
    {
        view.setUniformRowHeights(true);
        view.setModel(&model);
        view.setSelectionModel(&selection);
        view.resize(1200, 700);
        if (!qEnvironmentVariableIsSet("BENCH_NO_VIEW"))
            view.show();
        host.d.folder = folder;
        QCoreApplication::processEvents();
    }
};

// The command "添加文件夹" into an empty list, as the user starts it.
double programAdd(const QString &root, int *rows)
{
    LocalList list(root);
    QElapsedTimer t;
    t.start();
    list.library.MNU_OPENJia();
    const double s = seconds(t);
    *rows = list.model.count();
    return s;
}

// Alternated runs of both sides, the side that goes first changing every round.
void compare(const char *title, const QString &root, int threads, int rounds)
{
    std::vector<double> program, bare;
    int rows = 0, files = 0;
    QElapsedTimer t;
    for (int r = 0; r < rounds; ++r) {
        for (int side = 0; side < 2; ++side) {
            if ((side ^ (r & 1)) == 0) {
                t.start();
                files = bareLoop(root, threads);
                bare.push_back(seconds(t));
            } else {
                program.push_back(programAdd(root, &rows));
            }
        }
    }
    const Bench::Spread p = Bench::spread(program), b = Bench::spread(bare);
    std::printf("%s, %d rounds (min / median / max):\n", title, rounds);
    std::printf("  add folder:                %.3f / %.3f / %.3f s  (%d rows)\n", p.min, p.median, p.max, rows);
    std::printf("  bare walk + TagLib read:   %.3f / %.3f / %.3f s  (%d files, %d threads)\n", b.min, b.median, b.max,
                files, threads);
    std::printf("  ratio of medians:          %.2f x  (goal <= 1.20)  (%s)\n", p.median / b.median, qPrintable(Bench::load()));
}
bool run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The main window with its three lists full: the player's songs listed from a bind mount of the
// song folder standing in for the player, the same songs added to the local list, and all of
// them put on the order list. Prints the memory then in use.
int windowMemory(const QString &root, const QString &work)
{
    const QString point = work + QStringLiteral("/PLAYER");
    QDir().mkpath(point);
    if (!run(QStringLiteral("mount"), {QStringLiteral("--bind"), root, point})) {
        std::printf("memory with all three lists: skipped (the stand-in player is a bind mount, which needs root)\n");
        return 0;
    }
    int result = 1;
    {
        const Bench::StickSystem system(point);
        Settings::write(QStringLiteral("MusicTrans"), QStringLiteral("RootDir"), QStringLiteral("1"));
        Bench::BenchDialogs dialogs;
        dialogs.folder = root;
        DialogProvider::install(&dialogs);
        std::unique_ptr<Form1> window;
        if (ProgramMain::start(window) == 0) {
            window->show();
            window->action(QStringLiteral("fresh"))->trigger();
            window->action(QStringLiteral("MNU_OPENJia"))->trigger();
            window->action(QStringLiteral("Addall"))->trigger();
            QCoreApplication::processEvents();
            const int local = window->localModel()->count(), order = window->orderModel()->count(),
                      player = window->playerModel()->count();
            std::printf("resident memory:         %.1f MiB with all three lists full: %d local, %d order, %d player rows "
                        "(goal <= 200)  (%s)\n",
                        residentMiB(), local, order, player, qPrintable(Bench::load()));
            result = local == kSongs && order == kSongs && player == kSongs ? 0 : 1;
        } else {
            std::printf("memory with all three lists: the program did not start\n");
        }
        window.reset();
        DialogProvider::install(nullptr);
    }
    run(QStringLiteral("umount"), {point});
    return result;
}
} // namespace

int main(int argc, char **argv)
{
    QString fixtures = QString::fromLocal8Bit(QM_SOURCE_DIR "/tests/fixtures");
    QStringList memoryArgs; // --window-memory ROOT WORK: the child that measures the window
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "--cores" || a == "--cpus")
            ++i;
        else if (a == "--window-memory" && i + 2 < argc)
            memoryArgs = {QString::fromLocal8Bit(argv[i + 1]), QString::fromLocal8Bit(argv[i + 2])}, i += 2;
        else
            fixtures = QString::fromLocal8Bit(a);
    }
    XServer server;
    const bool onX = Bench::prepareWindow(server);
    QApplication app(argc, argv);
    if (!memoryArgs.isEmpty()) {
        // A settings file of its own: the runs above turn kinds off in theirs.
        Settings::setFilePath(memoryArgs[1] + QStringLiteral("/WindowMemory.ini"));
        return windowMemory(memoryArgs[0], memoryArgs[1]);
    }
    if (onX)
        std::printf("windows on Xvfb %s (xcb)\n", qPrintable(server.display()));
    QTemporaryDir tmp;
    // BENCH_SONGS names a folder to keep the songs in: made when it does not exist yet, so later
    // runs time again without making them.
    const QString kept = qEnvironmentVariable("BENCH_SONGS");
    const QString root = kept.isEmpty() ? tmp.filePath(QStringLiteral("songs")) : kept;
    const int rounds = qMax(5, qEnvironmentVariableIntValue("BENCH_ROUNDS"));
    Bench::useNewSettings(tmp.filePath(QStringLiteral("QuavermoorSet.ini")));
    QElapsedTimer t;
    t.start();
    if (!QFileInfo::exists(root)) {
        if (!makeSongs(fixtures, root))
            return 1;
        std::printf("made %d songs in %.1f s\n", kSongs, seconds(t));
    }

    // Both sides read warm files; the first list stays for the measures after the add.
    const int threads = SongInfoFill::threadCount();
    bareLoop(root, threads);
    auto first = std::make_unique<LocalList>(root);
    t.restart();
    first->library.MNU_OPENJia();
    const double firstAdd = seconds(t);
    QCoreApplication::processEvents();
    const double rss = residentMiB();
    SongListModel &model = first->model;
    BenchHost &host = first->host;
    LocalSongLibrary &library = first->library;
    QItemSelectionModel &selection = first->selection;
    const int eventRuns = host.eventRuns;
    const double inEvents = host.inEvents;

    host.d.files = {tmp.filePath(QStringLiteral("one more.mp3"))};
    QFile::copy(fixtures + QStringLiteral("/song.mp3"), host.d.files[0]);
    t.restart();
    library.MNU_OPEN();
    const double oneMore = seconds(t);

    t.restart();
    model.sortByColumn(ListColumns::LMusicName, Qt::DescendingOrder);
    const double sortTitle = seconds(t);
    t.restart();
    model.sortByColumn(ListColumns::LDirAndFile, Qt::AscendingOrder);
    const double sortName = seconds(t);
    QCoreApplication::processEvents();

    double search = 0;
    int found = 0;
    {
        frmSearch dialog(model, selection);
        dialog.findChild<QLineEdit *>(QStringLiteral("TextSearch"))->setText(QStringLiteral("第1"));
        t.restart();
        dialog.search();
        search = seconds(t);
        found = int(RowSelection::selectedRows(selection).size());
    }
    t.restart();
    library.selopsite();
    const double invert = seconds(t);
    const int rowsInList = model.count();
    const QString countText = host.count;
    first.reset();

    for (const bool aac : {true, false}) {
        withAac = aac;
        Settings::write(QStringLiteral("TypeSelect"), QStringLiteral("TypeAAC"), aac ? QStringLiteral("1") : QStringLiteral("0"));
        const char *kinds = aac ? "eight kinds" : "seven kinds, no .aac";
        compare(qPrintable(QStringLiteral("%1, all cores").arg(QLatin1String(kinds))), root, threads, rounds);
        // One core of the caller's: the threads the pass starts inherit this thread's affinity,
        // and so do the yardstick's.
        cpu_set_t all;
        sched_getaffinity(0, sizeof all, &all);
        const std::vector<int> one = Bench::chooseCores(argc, argv, 1);
        if (one.size() == 1 && Bench::pin(one)) {
            // As many threads as the pass takes on that one core.
            compare(qPrintable(QStringLiteral("%1, one core (cpu %2)").arg(QLatin1String(kinds), Bench::coreText(one))), root,
                    SongInfoFill::threadCount(), rounds);
            sched_setaffinity(0, sizeof all, &all);
        } else {
            std::printf("one core: affinity could not be set (--cores names one core the caller may use)\n");
        }
    }

    std::printf("first add folder:        %.3f s, letting events run %.3f s in %d runs\n", firstAdd, inEvents, eventRuns);
    std::printf("rows in list:            %d (%s)\n", rowsInList, qPrintable(countText));
    std::printf("add one more file:       %.3f s  (goal <= 0.30)\n", oneMore);
    std::printf("sort by title:           %.3f s  (goal <= 0.20)\n", sortTitle);
    std::printf("sort by file name:       %.3f s  (goal <= 0.20)\n", sortName);
    std::printf("keyword search:          %.3f s  (goal <= 0.20), %d rows selected\n", search, found);
    std::printf("invert selection:        %.3f s\n", invert);
    std::printf("resident memory:         %.1f MiB with the local list alone\n", rss);
    std::fflush(stdout);
    // A process of its own, so nothing the runs above left behind counts.
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--window-memory"), root, tmp.path()});
    child.waitForFinished(-1);
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : 1;
}
