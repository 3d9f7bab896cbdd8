#pragma once
// The program's main window in a benchmark: its display, the system as it sees it, with one USB
// stick mounted where a folder of the benchmark's is, and its dialogs answered by script.
#include "bench/BenchCommon.h"
#include "core/DialogProvider.h"
#include "core/Settings.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <optional>

namespace Bench {

// The main window's surroundings, before the application object is made: its own X server
// (useOwnDisplay, whose answer this is) and SDL's dummy audio driver for the engine it starts.
inline bool prepareWindow(XServer &server)
{
    qputenv("SDL_AUDIODRIVER", "dummy");
    return useOwnDisplay(server);
}

// The program's settings as a new installation has them (the row colours among them), at path.
inline void useNewSettings(const QString &path)
{
    QFile::remove(path);
    QFile::copy(QStringLiteral(QM_SOURCE_DIR "/app/QuavermoorSet.default.ini"), path);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    Settings::setFilePath(path);
}

inline void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(path.left(path.lastIndexOf(QLatin1Char('/'))));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(data);
}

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
        writeFile(disk + QStringLiteral("/removable"), "1\n");
        writeFile(disk + QStringLiteral("/dev"), "8:16\n");
        writeFile(r + QStringLiteral("/sys/") + parent + QStringLiteral("/vendor"), "Generic \n");
        writeFile(r + QStringLiteral("/sys/") + parent + QStringLiteral("/model"), "Flash Disk      \n");
        QFile::link(QStringLiteral("../.."), disk + QStringLiteral("/device"));
        writeFile(part + QStringLiteral("/partition"), "1\n");
        writeFile(part + QStringLiteral("/dev"), "8:17\n");
        for (const QString &at : {QStringLiteral("/sys/dev/block/8:17"), QStringLiteral("/sys/class/block/sdb1")}) {
            QDir().mkpath(r + at.left(at.lastIndexOf(QLatin1Char('/'))));
            QFile::link(QStringLiteral("../../") + part.mid(r.size() + 5), r + at);
        }
        for (const QString &at : {QStringLiteral("/sys/dev/block/8:16"), QStringLiteral("/sys/class/block/sdb")})
            QFile::link(QStringLiteral("../../") + disk.mid(r.size() + 5), r + at);
        writeFile(r + QStringLiteral("/run/udev/data/b8:17"), "E:ID_FS_LABEL=PLAYER\nE:ID_FS_TYPE=vfat\nE:ID_FS_VERSION=FAT32\n");
        writeFile(r + QStringLiteral("/proc/self/mountinfo"),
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

// Answers the folder dialog with folder, the files dialog with files and a question to delete
// with confirms; every other dialog is cancelled, and a message (a failure) is kept.
struct BenchDialogs : DialogProvider
{
    QString folder;
    QStringList files;
    bool confirms = false;
    QStringList messages;
    QString existingDirectory(QWidget *, const QString &, const QString &) override { return folder; }
    QStringList openFileNames(QWidget *, const QString &, const QString &, const QStringList &) override { return files; }
    QString openFileName(QWidget *, const QString &, const QString &, const QStringList &) override { return {}; }
    QString saveFileName(QWidget *, const QString &, const QString &, const QStringList &) override { return {}; }
    std::optional<unsigned> color(QWidget *, unsigned) override { return std::nullopt; }
    void message(QWidget *, QMessageBox::Icon, const QString &title, const QString &text) override
    {
        messages << title + QStringLiteral(": ") + text;
    }
    bool confirmDelete(QWidget *, const QString &, const QString &) override { return confirms; }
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

} // namespace Bench
