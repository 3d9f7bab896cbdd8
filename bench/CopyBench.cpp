// Copying many songs of 3-8 MB to a player on another file system than the songs: the program's
// real transfer run (progress window, events after each step, every song flushed and renamed
// before its row is marked) against `cp` of the same files followed by one `sync` of the
// player's file system. The player is a loop-mounted ext4 image the benchmark makes and removes
// (a tmpfs when no loop device can be had); the songs lie on /var/tmp. The two sides alternate
// and the figures are medians.
#include "core/ListColumns.h"
#include "core/Settings.h"
#include "core/SharedState.h"
#include "core/SongListModel.h"
#include "controls/ProgressBar.h"
#include "device/ChosenPlayer.h"
#include "library/FileCopy.h"
#include "library/order/OrderCapacity.h"
#include "library/order/OrderList.h"
#include "library/order/TransferRun.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <vector>

namespace {

int Songs = 60;
constexpr int Rounds = 7;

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

// The player disk: a loop-mounted ext4 image when possible, else a tmpfs.
class PlayerDisk
{
public:
    explicit PlayerDisk(const QString &base) : m_image(base + QStringLiteral("/player.img"))
    {
        m_mountPoint = base + QStringLiteral("/PLAYER");
        QDir().mkpath(m_mountPoint);
        QFile image(m_image);
        if (image.open(QIODevice::WriteOnly) && image.resize(qint64(1) << 30)) {
            image.close();
            QProcess losetup;
            losetup.start(QStringLiteral("losetup"), {QStringLiteral("-f"), QStringLiteral("--show"), m_image});
            losetup.waitForFinished(-1);
            m_loop = QString::fromLocal8Bit(losetup.readAllStandardOutput()).trimmed();
            if (!m_loop.isEmpty() && run(QStringLiteral("mkfs.ext4"), {QStringLiteral("-q"), QStringLiteral("-F"), m_loop})
                && run(QStringLiteral("mount"), {m_loop, m_mountPoint})) {
                m_kind = QStringLiteral("loop-mounted ext4 image");
                return;
            }
            if (!m_loop.isEmpty())
                run(QStringLiteral("losetup"), {QStringLiteral("-d"), m_loop});
            m_loop.clear();
        }
        if (run(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                          QStringLiteral("size=1g"), QStringLiteral("tmpfs"), m_mountPoint}))
            m_kind = QStringLiteral("tmpfs (no loop device)");
    }
    ~PlayerDisk()
    {
        if (!m_kind.isEmpty())
            run(QStringLiteral("umount"), {m_mountPoint});
        if (!m_loop.isEmpty())
            run(QStringLiteral("losetup"), {QStringLiteral("-d"), m_loop});
        QFile::remove(m_image);
    }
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
    bool ok() const { return !m_kind.isEmpty(); }
    QString kind() const { return m_kind; }
    QString root() const { return m_mountPoint + QLatin1Char('/'); }
    // Empties the disk and lets it settle, outside the timing.
    void clear() const
    {
        QDir dir(m_mountPoint);
        for (const QString &name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            if (name != QLatin1String("lost+found"))
                QFile::remove(dir.filePath(name));
        run(QStringLiteral("sync"), {QStringLiteral("-f"), m_mountPoint});
    }

private:
    QString m_image;
    QString m_mountPoint;
    QString m_loop;
    QString m_kind;
};

struct Song
{
    QString path;
    QString name;
    qint64 size;
};

std::vector<Song> makeSongs(const QString &folder)
{
    std::vector<Song> songs;
    QRandomGenerator gen(1);
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (int i = 0; i < Songs; ++i) {
        const qint64 size = 3000000 + qint64(gen.bounded(5000000));
        const QString name = QStringLiteral("song%1.mp3").arg(i, 2, 10, QLatin1Char('0'));
        QFile f(folder + QLatin1Char('/') + name);
        if (!f.open(QIODevice::WriteOnly))
            return {};
        for (qint64 written = 0; written < size; written += block.size()) {
            gen.fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
            f.write(block.constData(), std::min<qint64>(block.size(), size - written));
        }
        songs.push_back({f.fileName(), name, size});
    }
    return songs;
}

// The order list of the window, filled with the songs, and the run that carries it out.
class Transfer
{
public:
    explicit Transfer(const std::vector<Song> &songs) : m_songs(songs)
    {
        m_capacity = std::make_unique<OrderCapacity>(m_orders, OrderDisplays{&m_bar, &m_ready, &m_files, &m_size});
        m_list = std::make_unique<OrderList>(m_orders, *m_capacity);
        TransferHooks hooks;
        hooks.playerChosen = [] { return true; };
        hooks.reportFailures = [this](const QStringList &f) { m_failures = f; };
        m_run = std::make_unique<TransferRun>(m_orders, *m_list, *m_capacity, hooks);
        for (const Song &s : songs) {
            SongRow cells(ListColumns::LocalCount);
            cells[ListColumns::LDirAndFile] = s.name;
            cells[ListColumns::LMusicName] = s.name;
            cells.set(ListColumns::LSize, QString::number(s.size) + QStringLiteral(" Bytes"), s.size);
            cells[ListColumns::LDirTemp] = s.path;
            cells.set(ListColumns::LSizeOri, QString::number(s.size), s.size);
            m_local.appendRows(QVector<SongRow>{cells});
        }
    }
    // Outside the timing: the order list as the user made it before pressing the button.
    bool fill()
    {
        ChosenPlayer::instance().setFigures(1e12, 9e11);
        m_list->addAll(m_local);
        return m_orders.count() == int(m_songs.size());
    }
    bool go()
    {
        m_run->gotheorder();
        if (!m_failures.isEmpty()) {
            std::fprintf(stderr, "transfer failed: %s\n", qPrintable(m_failures.first()));
            return false;
        }
        return true;
    }

private:
    const std::vector<Song> &m_songs;
    SongListModel m_local{ListColumns::localColumns()};
    SongListModel m_orders{ListColumns::orderColumns()};
    ProgressBar m_bar;
    QLabel m_ready, m_files, m_size;
    std::unique_ptr<OrderCapacity> m_capacity;
    std::unique_ptr<OrderList> m_list;
    std::unique_ptr<TransferRun> m_run;
    QStringList m_failures;
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // --slow-disk B: the player takes B bytes a second (a USB 2 stick is about 4 MB/s); only the
    // window's answer is measured, on a few songs, once through and once cancelled.
    const qint64 slowBps = argc > 2 && QByteArray(argv[1]) == "--slow-disk" ? QByteArray(argv[2]).toLongLong() : 0;
    if (slowBps > 0)
        Songs = 6;
    QTemporaryDir dir(QStringLiteral("/var/tmp/copybench-XXXXXX"));
    QDir().mkpath(dir.filePath(QStringLiteral("songs")));
    const std::vector<Song> songs = makeSongs(dir.filePath(QStringLiteral("songs")));
    qint64 bytes = 0;
    for (const Song &s : songs)
        bytes += s.size;
    PlayerDisk disk(dir.path());
    if (songs.empty() || !disk.ok()) {
        std::fprintf(stderr, "cannot set up the songs or the player disk\n");
        return 1;
    }
    run(QStringLiteral("sync"), {});

    Settings::setFilePath(dir.filePath(QStringLiteral("QuavermoorSet.ini")));
    Settings::write(QStringLiteral("MusicTrans"), QStringLiteral("RootDir"), QStringLiteral("1"));
    ChosenPlayer::instance().take(disk.root());
    Transfer transfer(songs);

    QStringList cpArgs;
    for (const Song &s : songs)
        cpArgs << s.path;
    cpArgs << disk.root();

    const auto timed = [&](const std::function<bool()> &copy, bool fillOrders) {
        disk.clear();
        if (fillOrders && !transfer.fill())
            return -1.0;
        QElapsedTimer t;
        t.start();
        if (!copy())
            return -1.0;
        return double(t.nsecsElapsed()) / 1e9;
    };
    // The longest time the window went without running its events during the transfer runs
    // (from the press of the button to the end of the run).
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
        const bool ok = transfer.go();
        widestGapMs = std::max(widestGapMs, clock.elapsed() - last);
        return ok;
    };
    const std::function<bool()> yardstick = [&] {
        return run(QStringLiteral("cp"), cpArgs) && run(QStringLiteral("sync"), {QStringLiteral("-f"), disk.root()});
    };
    const std::function<bool()> oneByOne = [&] {
        for (const Song &s : songs)
            if (!FileCopy::copy(s.path, disk.root() + s.name).ok)
                return false;
        return true;
    };

    if (slowBps > 0) {
        if (!disk.throttle(slowBps)) {
            std::fprintf(stderr, "cannot limit the player's writes (needs a loop device and the blkio controller)\n");
            return 1;
        }
        const double whole = timed(ours, true);
        const qint64 wholeGap = std::exchange(widestGapMs, 0);
        // Cancel as the button does, two seconds in; the run ends after the songs already written.
        QElapsedTimer sinceCancel;
        QTimer::singleShot(2000, [&] {
            SharedState::instance().CancelSync = true;
            sinceCancel.start();
        });
        const double cancelled = timed(ours, true);
        const qint64 stopMs = sinceCancel.isValid() ? sinceCancel.elapsed() : -1;
        disk.throttle(0);
        std::printf("%d songs (%.0f MB) onto a %s limited to %.1f MB/s\n", Songs, double(bytes) / 1e6,
                    qPrintable(disk.kind()), double(slowBps) / 1e6);
        std::printf("  whole run: %.1f s, longest time without window events: %lld ms\n", whole,
                    static_cast<long long>(wholeGap));
        std::printf("  cancelled run: %.1f s, longest time without window events: %lld ms, run over %lld ms after the cancel\n",
                    cancelled, static_cast<long long>(widestGapMs), static_cast<long long>(stopMs));
        disk.clear();
        Settings::setFilePath(QString());
        return 0;
    }

    std::vector<double> oursSec, cpSec, plainSec, ratios;
    for (int r = 0; r < Rounds; ++r) {
        double a = 0, b = 0;
        if (r % 2 == 0) {
            a = timed(ours, true);
            b = timed(yardstick, false);
        } else {
            b = timed(yardstick, false);
            a = timed(ours, true);
        }
        const double c = timed(oneByOne, false);
        if (a < 0 || b < 0 || c < 0)
            return 1;
        oursSec.push_back(a);
        cpSec.push_back(b);
        plainSec.push_back(c);
        ratios.push_back(b / a); // speed of ours relative to cp + sync
    }
    std::sort(ratios.begin(), ratios.end());
    const double mb = double(bytes) / 1e6;
    std::printf("%d songs of 3-8 MB (%.0f MB) onto a %s, songs on /var/tmp; %d alternated rounds, medians\n", Songs,
                mb, qPrintable(disk.kind()), Rounds);
    std::printf("  transfer run (songs flushed while more are written):%7.1f MB/s\n", mb / median(oursSec));
    std::printf("  cp + one sync -f of the player (yardstick):         %7.1f MB/s\n", mb / median(cpSec));
    std::printf("  FileCopy::copy one song after another:              %7.1f MB/s\n", mb / median(plainSec));
    std::printf("  longest time without window events during a transfer run: %lld ms\n",
                static_cast<long long>(widestGapMs));
    std::printf("  speed of the transfer run / cp + sync: min %.2f  median %.2f  max %.2f\n", ratios.front(),
                median(ratios), ratios.back());
    Settings::setFilePath(QString());
    return 0;
}
