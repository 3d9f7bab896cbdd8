#pragma once
// What the player-list benchmarks share: the process pinned to the cores given, an X server of
// its own for the real window (xcb), the system as the program sees it with a loop disk as its
// one USB stick, scripted dialogs, and the figures.
#include "XServer.h"
#include "core/DialogProvider.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <sched.h>
#include <vector>

namespace BenchStick {

// Pins this process and every child it starts (cp, sync, the X server) to the cores "2,3"
// names, so both sides of a comparison run on the same ones; false when they cannot be had.
inline bool pinTo(const QByteArray &cores)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    for (const QByteArray &c : cores.split(','))
        if (!c.isEmpty())
            CPU_SET(c.toInt(), &set);
    return CPU_COUNT(&set) > 0 && ::sched_setaffinity(0, sizeof set, &set) == 0;
}

inline QByteArray argument(int argc, char **argv, const char *name, const QByteArray &fallback = {})
{
    for (int i = 1; i + 1 < argc; ++i)
        if (QByteArray(argv[i]) == name)
            return QByteArray(argv[i + 1]);
    return fallback;
}

// Starts the X server and points Qt's xcb platform at it; offscreen, said on stdout, where
// none can start. Before the QApplication.
inline void useOwnDisplay(XServer &server)
{
    if (server.start()) {
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("DISPLAY", server.display().toLatin1());
        std::printf("window on Xvfb %s through xcb\n", qPrintable(server.display()));
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        std::printf("no X server (%s): window offscreen\n", qPrintable(server.failure()));
    }
}

inline bool run(const QString &program, const QStringList &args)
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

inline void write(const QString &path, const QByteArray &data)
{
    QDir().mkpath(path.left(path.lastIndexOf(QLatin1Char('/'))));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(data);
}

// The system as the program sees it (QUAVERMOOR_SYSROOT): the disk mounted at mountPoint as
// the one USB stick.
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

// Answers the folder dialog with folder and every question with yes; a message (a failure) is
// kept.
struct Dialogs : DialogProvider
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
    bool confirmDelete(QWidget *, const QString &, const QString &) override { return true; }
};

// The longest time the window's thread went without running its timers while it was watched.
class EventGaps
{
public:
    EventGaps()
    {
        m_tick.setInterval(2);
        QObject::connect(&m_tick, &QTimer::timeout, [this] { note(); });
    }
    void start()
    {
        m_clock.start();
        m_last = 0;
        m_tick.start();
    }
    void stop()
    {
        note();
        m_tick.stop();
    }
    qint64 widestMs() const { return m_widest; }

private:
    void note()
    {
        m_widest = std::max(m_widest, m_clock.elapsed() - m_last);
        m_last = m_clock.elapsed();
    }
    QTimer m_tick;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_widest = 0;
};

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

inline double worst(const std::vector<double> &ratios)
{
    return ratios.empty() ? 0 : *std::min_element(ratios.begin(), ratios.end());
}

inline QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2)
                                       : QStringLiteral("?");
}

} // namespace BenchStick
