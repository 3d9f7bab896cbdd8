// The transfer as the user meets it: the real main window on an X server of the benchmark's own
// (Xvfb, Qt's xcb platform; offscreen only where none can start, and then it says so) with every
// command attached, its player chosen at start-up, the songs added and put on the order list; then
// "开始传输" is timed from the trigger to the reloaded player list, against `cp` of the same
// files followed by one sync of the player, to the same disk. The player is a loop-mounted image
// the benchmark makes and removes, kept in memory (--image-on-disk puts it on /var/tmp): ext4,
// or exFAT through fuse (--fs exfat), optionally slowed
// (--slow-disk B, B bytes a second, through the block I/O controller). The songs (3-8 MB, a real
// MP3 head) lie on /var/tmp. The two sides alternate (--rounds N pairs); the figures are medians
// and extremes.
//
// Both sides, the X server with them, run on the same cores (--cores LIST, else the last two the
// caller may use). Where the window's time goes is given for the command's rounds: the time its
// thread spends in events (painting apart, for each window) and the number of paints.
//
// The sync of the yardstick is the one that makes the copies durable on that disk: `sync -f`
// of the file system; through fuse that writes the data to the device but sends it no cache
// flush, so an fsync of the device follows (`sync /dev/loopN`), as the program's own flush does.
#include "bench/BenchCommon.h"
#include "bench/BenchSongs.h"
#include "bench/BenchWindow.h"
#include "app/Form1.h"
#include "app/ProgramMain.h"
#include "core/DialogProvider.h"
#include "core/OperationGuard.h"
#include "core/Settings.h"
#include "core/SharedState.h"
#include "core/SongListModel.h"
#include "device/ChosenPlayer.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace {

using Bench::run;

// The player disk: a loop-mounted image of 1 GB.
class PlayerDisk
{
public:
    PlayerDisk(const QString &base, const QString &imageFolder, bool exfat)
        : m_image(imageFolder + QStringLiteral("/player.img")), m_exfat(exfat)
    {
        m_mountPoint = base + QStringLiteral("/PLAYER");
        QDir().mkpath(m_mountPoint);
        // Written through, not sparse: the first round would otherwise also pay for the image's
        // blocks being allocated on the computer's disk, and the side that goes first with it.
        QFile image(m_image);
        if (!image.open(QIODevice::WriteOnly))
            return;
        const QByteArray zeros(1 << 20, '\0');
        for (int i = 0; i < 1024; ++i)
            if (image.write(zeros) != zeros.size())
                return;
        image.close();
        QProcess losetup;
        losetup.start(QStringLiteral("losetup"), {QStringLiteral("-f"), QStringLiteral("--show"), m_image});
        losetup.waitForFinished(-1);
        m_loop = QString::fromLocal8Bit(losetup.readAllStandardOutput()).trimmed();
        if (m_loop.isEmpty())
            return;
        const bool made = exfat ? run(QStringLiteral("mkfs.exfat"), {m_loop})
                                : run(QStringLiteral("mkfs.ext4"),
                                      // Made whole at once: lazily, a kernel thread would write the
                                      // inode tables while the first rounds run.
                                      {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-E"),
                                       QStringLiteral("lazy_itable_init=0,lazy_journal_init=0"), m_loop});
        m_mounted = made
                    && (exfat ? run(QStringLiteral("mount.exfat-fuse"), {m_loop, m_mountPoint})
                              : run(QStringLiteral("mount"), {m_loop, m_mountPoint}));
    }
    ~PlayerDisk()
    {
        throttle(0);
        if (m_mounted)
            run(QStringLiteral("umount"), {m_mountPoint});
        if (!m_loop.isEmpty())
            run(QStringLiteral("losetup"), {QStringLiteral("-d"), m_loop});
        QFile::remove(m_image);
    }
    bool ok() const { return m_mounted; }
    QString kind() const { return m_exfat ? QStringLiteral("exFAT (fuse)") : QStringLiteral("ext4"); }
    QString root() const { return m_mountPoint + QLatin1Char('/'); }
    QString mountPoint() const { return m_mountPoint; }
    // Limits writes to the loop device to bytesPerSecond (0 lifts the limit) through the block
    // I/O controller of the root group, where the kernel's writeback threads run.
    bool throttle(qint64 bytesPerSecond) const
    {
        struct stat st {};
        if (m_loop.isEmpty() || ::stat(QFile::encodeName(m_loop).constData(), &st) != 0)
            return false;
        QFile f(QStringLiteral("/sys/fs/cgroup/blkio/blkio.throttle.write_bps_device"));
        if (!f.open(QIODevice::WriteOnly))
            return false;
        const QByteArray rule = QByteArray::number(major(st.st_rdev)) + ':' + QByteArray::number(minor(st.st_rdev))
                                + ' ' + QByteArray::number(bytesPerSecond) + '\n';
        return f.write(rule) == rule.size() && f.flush();
    }
    // Empties the disk and lets it settle, outside the timing.
    void clear() const
    {
        QDir dir(m_mountPoint);
        for (const QString &name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            if (name != QLatin1String("lost+found"))
                QFile::remove(dir.filePath(name));
        syncAll();
    }
    // The yardstick's sync: what makes the copies durable on this disk.
    bool syncAll() const
    {
        return run(QStringLiteral("sync"), {QStringLiteral("-f"), m_mountPoint})
               && (!m_exfat || run(QStringLiteral("sync"), {m_loop}));
    }

private:
    QString m_image;
    QString m_mountPoint;
    QString m_loop;
    bool m_exfat;
    bool m_mounted = false;
};


// The window thread's time in events while counting: all of it, and the repaints (an update
// request paints a window's changed part and hands it to the display) and paints of each window.
class TimedApplication : public QApplication
{
public:
    using QApplication::QApplication;
    struct Window
    {
        double repaintMs = 0;
        double paintMs = 0; // of that, in the widgets' paint handlers
        int repaints = 0;
        int paints = 0;
    };
    bool counting = false;
    double eventMs = 0;
    int barPaints = 0; // of the copy window's bar
    std::map<QString, Window> windows; // by the window's name

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (!counting)
            return QApplication::notify(receiver, event);
        const QEvent::Type type = event->type();
        QString window;
        bool bar = false;
        if ((type == QEvent::UpdateRequest || type == QEvent::Paint) && receiver->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(receiver);
            window = widget->window()->objectName();
            bar = type == QEvent::Paint && widget->objectName() == QLatin1String("PBar");
        }
        const int paintsBefore = m_paintsSeen;
        const bool outer = m_depth++ == 0;
        QElapsedTimer t;
        t.start();
        const bool result = QApplication::notify(receiver, event);
        const double ms = double(t.nsecsElapsed()) / 1e6;
        --m_depth;
        if (outer)
            eventMs += ms;
        // An update request a window puts off paints nothing; its time still counts.
        if (type == QEvent::UpdateRequest && !window.isNull()) {
            windows[window].repaintMs += ms;
            windows[window].repaints += m_paintsSeen > paintsBefore;
        } else if (type == QEvent::Paint && !window.isNull()) {
            ++m_paintsSeen;
            ++windows[window].paints;
            windows[window].paintMs += ms;
            barPaints += bar && window == QLatin1String("Form6");
        }
        return result;
    }

private:
    int m_depth = 0;
    int m_paintsSeen = 0;
};

} // namespace

int main(int argc, char **argv)
{
    const std::vector<int> cores = Bench::pinAsAsked(argc, argv, 2);
    if (cores.empty())
        return 1;
    XServer server;
    const bool onX = Bench::prepareWindow(server);
    TimedApplication app(argc, argv);
    bool exfat = false;
    qint64 slowBps = 0;
    bool onDiskImage = false;
    for (int i = 1; i < argc; ++i)
        onDiskImage = onDiskImage || QByteArray(argv[i]) == "--image-on-disk";
    int rounds = 0;
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) == "--rounds")
            rounds = QByteArray(argv[i + 1]).toInt();
        if (QByteArray(argv[i]) == "--fs")
            exfat = QByteArray(argv[i + 1]) == "exfat";
        if (QByteArray(argv[i]) == "--slow-disk")
            slowBps = QByteArray(argv[i + 1]).toLongLong();
    }
    if (exfat && (::access("/usr/sbin/mount.exfat-fuse", X_OK) != 0 || ::access("/usr/sbin/mkfs.exfat", X_OK) != 0)) {
        std::printf("exFAT case skipped: exfat-fuse or exfatprogs is not installed (scripts/deps.sh installs them)\n");
        return 0;
    }
    // A slowed disk gets fewer songs, so a round stays within seconds.
    const int songCount = slowBps > 0 ? 16 : 60;
    if (rounds <= 0)
        rounds = slowBps > 0 ? 5 : 11;

    QTemporaryDir dir(QStringLiteral("/var/tmp/copybench-XXXXXX"));
    const QString songFolder = dir.filePath(QStringLiteral("songs"));
    QDir().mkpath(songFolder);
    const std::vector<Bench::Song> songs =
        Bench::makeSongs(songFolder, QStringLiteral("song%1.mp3"), songCount, 3000000, 5000000, 1);
    qint64 bytes = 0;
    for (const Bench::Song &s : songs)
        bytes += s.size;
    // The image lies in memory (--image-on-disk: on /var/tmp): a player is a device of its own,
    // and an image on the computer's disk would make each of its flushes wait on that disk's
    // journal, which the machine's other work fills.
    QTemporaryDir imageDir(onDiskImage ? dir.path() + QStringLiteral("/image-XXXXXX")
                                       : QStringLiteral("/dev/shm/copybench-XXXXXX"));
    PlayerDisk disk(dir.path(), imageDir.path(), exfat);
    if (songs.empty() || !disk.ok()) {
        std::fprintf(stderr, "cannot set up the songs or the player disk (needs root and a loop device)\n");
        return 1;
    }
    if (slowBps > 0 && !disk.throttle(slowBps)) {
        std::fprintf(stderr, "cannot limit the player's writes (needs the blkio controller)\n");
        return 1;
    }
    run(QStringLiteral("sync"), {});

    const Bench::StickSystem system(disk.mountPoint());
    Bench::useNewSettings(dir.filePath(QStringLiteral("QuavermoorSet.ini")));
    Settings::write(QStringLiteral("MusicTrans"), QStringLiteral("RootDir"), QStringLiteral("1"));
    Bench::BenchDialogs dialogs;
    dialogs.folder = songFolder;
    DialogProvider::install(&dialogs);
    std::unique_ptr<Form1> window;
    if (ProgramMain::start(window) != 0 || !ChosenPlayer::instance().isChosen()
        || ChosenPlayer::instance().drive() != disk.root()) {
        std::fprintf(stderr, "the program did not take the disk as its player\n");
        return 1;
    }
    window->show();
    window->action(QStringLiteral("MNU_OPENJia"))->trigger();
    if (window->localModel()->count() != songCount) {
        std::fprintf(stderr, "the song folder gave %d rows\n", window->localModel()->count());
        return 1;
    }

    QStringList cpArgs;
    for (const Bench::Song &s : songs)
        cpArgs << s.path;
    cpArgs << disk.root();

    // The longest time the window went without running its events during the transfers, and
    // when the loop over the songs ended (the player list is emptied for its reload).
    qint64 widestGapMs = 0;
    double loopEndSec = 0;
    std::vector<double> reloadSec;
    const std::function<bool()> ours = [&] {
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0;
        QTimer tick;
        tick.setInterval(2);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            widestGapMs = std::max(widestGapMs, clock.elapsed() - last);
            last = clock.elapsed();
        });
        tick.start();
        loopEndSec = 0;
        const auto emptied = [&] {
            if (loopEndSec == 0 && window->playerModel()->count() == 0)
                loopEndSec = double(clock.nsecsElapsed()) / 1e9;
        };
        const QMetaObject::Connection reset = QObject::connect(window->playerModel(), &QAbstractItemModel::modelReset, emptied);
        const QMetaObject::Connection removed = QObject::connect(window->playerModel(), &QAbstractItemModel::rowsRemoved, emptied);
        app.counting = true;
        window->action(QStringLiteral("gotheorder"))->trigger();
        // The command returns at once; the run goes on from the window's own event loop.
        while (OperationGuard::instance().isHeld())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        app.counting = false;
        QObject::disconnect(reset);
        QObject::disconnect(removed);
        widestGapMs = std::max(widestGapMs, clock.elapsed() - last);
        reloadSec.push_back(double(clock.nsecsElapsed()) / 1e9 - loopEndSec);
        return dialogs.messages.isEmpty() && window->orderModel()->count() == 0 && loopEndSec > 0;
    };
    const std::function<bool()> yardstick = [&] { return run(QStringLiteral("cp"), cpArgs) && disk.syncAll(); };
    // Outside the timing: an empty player, listed again, and the order list as the user made it.
    const auto prepare = [&](bool orders) {
        disk.clear();
        if (!orders)
            return true;
        window->action(QStringLiteral("fresh"))->trigger();
        window->action(QStringLiteral("Addall"))->trigger();
        return window->orderModel()->count() == songCount;
    };
    const auto timed = [&](const std::function<bool()> &copy, bool orders) {
        if (!prepare(orders))
            return -1.0;
        QElapsedTimer t;
        t.start();
        if (!copy())
            return -1.0;
        const double seconds = double(t.nsecsElapsed()) / 1e9;
        // The whole command has ended with the player listed again.
        if (orders && window->playerModel()->count() != songCount)
            return -1.0;
        return seconds;
    };

    std::vector<double> oursSec, cpSec, ratios;
    QStringList roundLines;
    for (int r = 0; r < rounds; ++r) {
        double a = 0, b = 0;
        if (r % 2 == 0) {
            a = timed(ours, true);
            b = timed(yardstick, false);
        } else {
            b = timed(yardstick, false);
            a = timed(ours, true);
        }
        if (a < 0 || b < 0) {
            std::fprintf(stderr, "round %d failed: %s\n", r, qPrintable(dialogs.messages.join(QLatin1Char('|'))));
            return 1;
        }
        oursSec.push_back(a);
        cpSec.push_back(b);
        ratios.push_back(b / a); // speed of ours relative to cp + sync
        roundLines << QStringLiteral("    round %1: command %2 s (reload %3 s), cp + sync %4 s, ratio %5  (%6)")
                          .arg(r + 1)
                          .arg(a, 0, 'f', 2)
                          .arg(reloadSec.back(), 0, 'f', 2)
                          .arg(b, 0, 'f', 2)
                          .arg(b / a, 0, 'f', 2)
                          .arg(Bench::load());
    }
    // The window's work over the rounds, taken before the cancel's round.
    const double eventMs = app.eventMs;
    const auto windows = app.windows;
    const int barPaints = app.barPaints;

    // On a slowed disk: a cancel two seconds in, as the button does; the run ends after the song
    // being written.
    qint64 stopMs = -1;
    if (slowBps > 0) {
        QElapsedTimer sinceCancel;
        QTimer::singleShot(2000, [&] {
            SharedState::instance().CancelSync = true;
            sinceCancel.start();
        });
        if (timed(ours, true) < 0 && window->orderModel()->count() != 0)
            return 1;
        stopMs = sinceCancel.isValid() ? sinceCancel.elapsed() : -1;
    }
    const double mb = double(bytes) / 1e6;
    std::printf("%d songs of 3-8 MB (%.0f MB) onto a loop-mounted %s player", songCount, mb, qPrintable(disk.kind()));
    if (slowBps > 0)
        std::printf(" limited to %.1f MB/s", double(slowBps) / 1e6);
    std::printf(", its image %s, songs on /var/tmp; %d alternated rounds on cores %s; %s\n",
                onDiskImage ? "on /var/tmp" : "in memory (/dev/shm)", rounds, qPrintable(Bench::coreText(cores)),
                onX ? qPrintable(QStringLiteral("windows on Xvfb ") + server.display() + QStringLiteral(" (xcb)"))
                    : "windows OFFSCREEN (no X server)");
    for (const QString &line : roundLines)
        std::printf("%s\n", qPrintable(line));
    const Bench::Spread o = Bench::spread(oursSec), y = Bench::spread(cpSec), q = Bench::spread(ratios),
                        later = Bench::spread(std::vector<double>(ratios.begin() + (ratios.size() > 1), ratios.end()));
    std::printf("  whole command (trigger to reloaded player list): %.2f / %.2f / %.2f s (min / median / max), %.1f MB/s at the median\n",
                o.min, o.median, o.max, mb / o.median);
    std::printf("  cp + sync of the player (yardstick):              %.2f / %.2f / %.2f s, %.1f MB/s at the median\n", y.min,
                y.median, y.max, mb / y.median);
    std::printf("  speed of the whole command / cp + sync: median %.2f (goal >= 0.95), worst %.2f, worst after the first round %.2f (goal >= 0.85), best %.2f\n",
                q.median, q.min, later.min, q.max);
    std::printf("  the window thread in events: %.0f ms a command; ", eventMs / rounds);
    for (const auto &[name, w] : windows)
        std::printf("%s %d repaints (%.0f ms) %d paints (%.0f ms); ",
                    qPrintable(name.isEmpty() ? QStringLiteral("(unnamed)") : name), w.repaints / rounds,
                    w.repaintMs / rounds, w.paints / rounds, w.paintMs / rounds);
    std::printf("copy window's bar %d paints (a command)\n", barPaints / rounds);
    std::printf("  longest time without window events during the commands: %lld ms (goal: under 100 ms)\n",
                static_cast<long long>(widestGapMs));
    if (slowBps > 0)
        std::printf("  a cancel two seconds in: the run ended %lld ms after it\n", static_cast<long long>(stopMs));
    std::printf("  %s at the end\n", qPrintable(Bench::load()));
    window->close();
    window.reset();
    DialogProvider::install(nullptr);
    Settings::setFilePath(QString());
    return 0;
}
