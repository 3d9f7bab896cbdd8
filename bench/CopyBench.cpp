// The transfer as the user meets it: the real main window (offscreen) with every command
// attached, its player chosen at start-up, the songs added and put on the order list; then
// "开始传输" is timed from the trigger to the reloaded player list, against `cp` of the same
// files followed by one sync of the player, to the same disk. The player is a loop-mounted image
// the benchmark makes and removes: ext4, or exFAT through fuse (--fs exfat), optionally slowed
// (--slow-disk B, B bytes a second, through the block I/O controller). The songs (3-8 MB, a real
// MP3 head) lie on /var/tmp. The two sides alternate (--rounds N pairs); the figures are medians
// and extremes.
//
// The sync of the yardstick is the one that makes the copies durable on that disk: `sync -f`
// of the file system; through fuse that writes the data to the device but sends it no cache
// flush, so an fsync of the device follows (`sync /dev/loopN`), as the program's own flush does.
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
#include <memory>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace {

bool run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(-1);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
        return false;
    }
    return true;
}

void write(const QString &path, const QByteArray &data)
{
    QDir().mkpath(path.left(path.lastIndexOf(QLatin1Char('/'))));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(data);
}

// The player disk: a loop-mounted image of 1 GB.
class PlayerDisk
{
public:
    PlayerDisk(const QString &base, bool exfat) : m_image(base + QStringLiteral("/player.img")), m_exfat(exfat)
    {
        m_mountPoint = base + QStringLiteral("/PLAYER");
        QDir().mkpath(m_mountPoint);
        QFile image(m_image);
        if (!image.open(QIODevice::WriteOnly) || !image.resize(qint64(1) << 30))
            return;
        image.close();
        QProcess losetup;
        losetup.start(QStringLiteral("losetup"), {QStringLiteral("-f"), QStringLiteral("--show"), m_image});
        losetup.waitForFinished(-1);
        m_loop = QString::fromLocal8Bit(losetup.readAllStandardOutput()).trimmed();
        if (m_loop.isEmpty())
            return;
        const bool made = exfat ? run(QStringLiteral("mkfs.exfat"), {m_loop})
                                : run(QStringLiteral("mkfs.ext4"), {QStringLiteral("-q"), QStringLiteral("-F"), m_loop});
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

// The system as the program sees it (QUAVERMOOR_SYSROOT): the player disk as the one USB stick,
// mounted where the image really is mounted.
class StickSystem
{
public:
    explicit StickSystem(const QString &mountPoint)
    {
        const QString r = m_root.path();
        const QString parent = QStringLiteral("devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0");
        const QString disk = r + QStringLiteral("/sys/") + parent + QStringLiteral("/block/sdb");
        const QString part = disk + QStringLiteral("/sdb1");
        write(disk + QStringLiteral("/removable"), "1\n");
        write(disk + QStringLiteral("/dev"), "8:16\n");
        write(r + QStringLiteral("/sys/") + parent + QStringLiteral("/vendor"), "Generic \n");
        write(r + QStringLiteral("/sys/") + parent + QStringLiteral("/model"), "Flash Disk      \n");
        QFile::link(QStringLiteral("../.."), disk + QStringLiteral("/device"));
        write(part + QStringLiteral("/partition"), "1\n");
        write(part + QStringLiteral("/dev"), "8:17\n");
        for (const QString &at : {QStringLiteral("/sys/dev/block/8:17"), QStringLiteral("/sys/class/block/sdb1")}) {
            QDir().mkpath(r + at.left(at.lastIndexOf(QLatin1Char('/'))));
            QFile::link(QStringLiteral("../../") + part.mid(r.size() + 5), r + at);
        }
        for (const QString &at : {QStringLiteral("/sys/dev/block/8:16"), QStringLiteral("/sys/class/block/sdb")})
            QFile::link(QStringLiteral("../../") + disk.mid(r.size() + 5), r + at);
        write(r + QStringLiteral("/run/udev/data/b8:17"), "E:ID_FS_LABEL=PLAYER\nE:ID_FS_TYPE=vfat\nE:ID_FS_VERSION=FAT32\n");
        write(r + QStringLiteral("/proc/self/mountinfo"),
              "21 27 0:20 / /proc rw,relatime - proc proc rw\n"
              "22 27 0:21 / /sys rw,relatime - sysfs sysfs rw\n"
              "27 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
              "40 27 8:17 / "
                  + QFile::encodeName(mountPoint).replace(" ", "\\040") + " rw,nosuid,nodev - vfat /dev/sdb1 rw\n");
        qputenv("QUAVERMOOR_SYSROOT", QFile::encodeName(r));
    }
    ~StickSystem() { qunsetenv("QUAVERMOOR_SYSROOT"); }

private:
    QTemporaryDir m_root;
};

// Answers the folder dialog with the song folder; every other dialog is cancelled, and a
// message (a failure) is kept.
struct BenchDialogs : DialogProvider
{
    QString folder;
    QStringList messages;
    QString existingDirectory(QWidget *, const QString &, const QString &) override { return folder; }
    QStringList openFileNames(QWidget *, const QString &, const QString &, const QStringList &) override { return {}; }
    QString openFileName(QWidget *, const QString &, const QString &, const QStringList &) override { return {}; }
    QString saveFileName(QWidget *, const QString &, const QString &, const QStringList &) override { return {}; }
    std::optional<unsigned> color(QWidget *, unsigned) override { return std::nullopt; }
    void message(QWidget *, QMessageBox::Icon, const QString &title, const QString &text) override
    {
        messages << title + QStringLiteral(": ") + text;
    }
    bool confirmDelete(QWidget *, const QString &, const QString &) override { return false; }
};

struct Song
{
    QString path;
    qint64 size;
};

// Songs of 3-8 MB: a real MP3's bytes, then random bytes (nothing on the way compresses them).
std::vector<Song> makeSongs(const QString &folder, int count)
{
    QFile head(QStringLiteral(QM_SOURCE_DIR "/tests/fixtures/song.mp3"));
    if (!head.open(QIODevice::ReadOnly))
        return {};
    const QByteArray mp3 = head.readAll();
    std::vector<Song> songs;
    QRandomGenerator gen(1);
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (int i = 0; i < count; ++i) {
        const qint64 size = 3000000 + qint64(gen.bounded(5000000));
        QFile f(folder + QStringLiteral("/song%1.mp3").arg(i, 2, 10, QLatin1Char('0')));
        if (!f.open(QIODevice::WriteOnly) || f.write(mp3) != mp3.size())
            return {};
        for (qint64 written = mp3.size(); written < size; written += block.size()) {
            gen.fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
            f.write(block.constData(), std::min<qint64>(block.size(), size - written));
        }
        songs.push_back({f.fileName(), size});
    }
    return songs;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("SDL_AUDIODRIVER", "dummy");
    QApplication app(argc, argv);
    bool exfat = false;
    qint64 slowBps = 0;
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
    const std::vector<Song> songs = makeSongs(songFolder, songCount);
    qint64 bytes = 0;
    for (const Song &s : songs)
        bytes += s.size;
    PlayerDisk disk(dir.path(), exfat);
    if (songs.empty() || !disk.ok()) {
        std::fprintf(stderr, "cannot set up the songs or the player disk (needs root and a loop device)\n");
        return 1;
    }
    if (slowBps > 0 && !disk.throttle(slowBps)) {
        std::fprintf(stderr, "cannot limit the player's writes (needs the blkio controller)\n");
        return 1;
    }
    run(QStringLiteral("sync"), {});

    const StickSystem system(disk.mountPoint());
    Settings::setFilePath(dir.filePath(QStringLiteral("QuavermoorSet.ini")));
    Settings::write(QStringLiteral("MusicTrans"), QStringLiteral("RootDir"), QStringLiteral("1"));
    BenchDialogs dialogs;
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
    for (const Song &s : songs)
        cpArgs << s.path;
    cpArgs << disk.root();

    // The longest time the window went without running its events during the transfers.
    qint64 widestGapMs = 0;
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
        window->action(QStringLiteral("gotheorder"))->trigger();
        while (OperationGuard::instance().isHeld())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        widestGapMs = std::max(widestGapMs, clock.elapsed() - last);
        return dialogs.messages.isEmpty() && window->orderModel()->count() == 0;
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
    }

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
    std::sort(ratios.begin(), ratios.end());
    const double mb = double(bytes) / 1e6;
    std::printf("%d songs of 3-8 MB (%.0f MB) onto a loop-mounted %s player", songCount, mb, qPrintable(disk.kind()));
    if (slowBps > 0)
        std::printf(" limited to %.1f MB/s", double(slowBps) / 1e6);
    std::printf(", songs on /var/tmp; %d alternated rounds\n", rounds);
    std::printf("  whole command (trigger to reloaded player list): median %6.2f s  %7.1f MB/s\n", median(oursSec),
                mb / median(oursSec));
    std::printf("  cp + sync of the player (yardstick):              median %6.2f s  %7.1f MB/s\n", median(cpSec),
                mb / median(cpSec));
    std::printf("  longest time without window events during the commands: %lld ms (goal: under 100 ms)\n",
                static_cast<long long>(widestGapMs));
    if (slowBps > 0)
        std::printf("  a cancel two seconds in: the run ended %lld ms after it\n", static_cast<long long>(stopMs));
    std::printf("  speed of the whole command / cp + sync: min %.2f  median %.2f  max %.2f (goal: at least 0.9)\n",
                ratios.front(), median(ratios), ratios.back());
    window->close();
    window.reset();
    DialogProvider::install(nullptr);
    Settings::setFilePath(QString());
    return 0;
}
