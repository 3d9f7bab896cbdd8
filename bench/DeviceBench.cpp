// One device change on a mount table of 200 entries (20 of them USB sticks). Without a window:
// list the drives, tell which are removable, and measure every removable one (space, label,
// file system). Through the real main window on an X server of the benchmark's own: the open
// chooser's refill after the change, painted, against a bare read of the mount table and a
// statvfs of each stick; and the disk figures of a chosen stick on the main window, painted,
// against a bare read of the mount table and one statvfs. The sides alternate on the same cores
// (--cores LIST, else the last two the caller may use); median and worst.
#include "bench/BenchCommon.h"
#include "bench/BenchWindow.h"
#include "app/Form1.h"
#include "app/ProgramMain.h"
#include "core/Settings.h"
#include "core/Subclasser.h"
#include "device/Form5.h"
#include "device/PlayerControls.h"
#include "device/PlayerDiskFinder.h"
#include "device/PlayerDiskService.h"
#include "device/PlayerInfo.h"
#include "platform/DiskSpace.h"
#include "platform/VolumeInfo.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <sys/statvfs.h>
#include <vector>

static void write(const QString &path, const QByteArray &data)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(data);
}

// A block disk under the USB or SATA controller, with one partition and its udev data.
static void addDisk(const QString &sys, const QString &udevData, int index, bool usb)
{
    const QString name = QStringLiteral("sd%1").arg(index);
    const int major = 8 + index / 16, minor = (index % 16) * 16;
    const QString parent = usb ? QStringLiteral("devices/pci0000:00/0000:00:14.0/usb2/2-%1/2-%1:1.0/host%1/target%1:0:0/%1:0:0:0").arg(index)
                               : QStringLiteral("devices/pci0000:00/0000:00:17.0/ata%1/host%1/target%1:0:0/%1:0:0:0").arg(index);
    const QString disk = sys + parent + QStringLiteral("/block/") + name;
    const QString part = disk + QLatin1Char('/') + name + QLatin1Char('1');
    QDir().mkpath(part);
    write(disk + QStringLiteral("/removable"), usb ? "1\n" : "0\n");
    write(sys + parent + QStringLiteral("/vendor"), "Generic \n");
    write(sys + parent + QStringLiteral("/model"), "Flash Disk      \n");
    QFile::link(QStringLiteral("../.."), disk + QStringLiteral("/device"));
    write(part + QStringLiteral("/partition"), "1\n");
    write(part + QStringLiteral("/dev"), QStringLiteral("%1:%2\n").arg(major).arg(minor + 1).toUtf8());
    QFile::link(QStringLiteral("../../") + part.mid(sys.size()), sys + QStringLiteral("dev/block/%1:%2").arg(major).arg(minor + 1));
    QFile::link(QStringLiteral("../../") + part.mid(sys.size()), sys + QStringLiteral("class/block/") + name + QLatin1Char('1'));
    write(udevData + QStringLiteral("/b%1:%2").arg(major).arg(minor + 1),
          "E:ID_FS_LABEL_ENC=MY\\x20PLAYER\nE:ID_FS_TYPE=vfat\nE:ID_FS_VERSION=FAT32\n");
}

// The yardstick: the mount table read and split into its mount points, then a statvfs of each
// of points (all of them when points is empty, else those named).
int bareChange(const QByteArray &table, const std::vector<QByteArray> &points)
{
    QFile f(QString::fromLocal8Bit(table));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    int answered = 0;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 5)
            continue;
        const QByteArray point = QByteArray(fields[4]).replace("\\040", " ");
        if (std::find(points.begin(), points.end(), point) == points.end())
            continue;
        struct statvfs st {};
        answered += ::statvfs(point.constData(), &st) == 0;
    }
    return answered;
}

double ms(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// Both sides in turns, the one that goes first changing every round.
void alternate(int rounds, const std::function<void()> &ours, const std::function<void()> &bare,
               std::vector<double> &oursMs, std::vector<double> &bareMs)
{
    for (int r = 0; r < rounds; ++r) {
        for (int side = 0; side < 2; ++side) {
            QElapsedTimer t;
            t.start();
            if ((side ^ (r & 1)) == 0) {
                ours();
                oursMs.push_back(ms(t));
            } else {
                bare();
                bareMs.push_back(ms(t));
            }
        }
    }
}

void report(const char *what, const std::vector<double> &ours, const char *yardstick, const std::vector<double> &bare)
{
    const Bench::Spread o = Bench::spread(ours), b = Bench::spread(bare);
    std::printf("  %s: median %.3f ms, worst %.3f ms\n", what, o.median, o.max);
    std::printf("  %s: median %.3f ms, worst %.3f ms\n", yardstick, b.median, b.max);
    std::printf("  ratio of medians %.1f x (goal: the whole change under 5 ms)  (%s)\n", o.median / b.median,
                qPrintable(Bench::load()));
}

int main(int argc, char **argv)
{
    const std::vector<int> cores = Bench::pinAsAsked(argc, argv, 2);
    if (cores.empty())
        return 1;
    XServer server;
    const bool onX = Bench::prepareWindow(server);
    QApplication app(argc, argv);
    QTemporaryDir root, media;
    const QString sys = root.path() + QStringLiteral("/sys/");
    const QString udevData = root.path() + QStringLiteral("/run/udev/data");
    for (const char *d : {"proc/self", "run/udev/data", "sys/dev/block", "sys/class/block"})
        QDir(root.path()).mkpath(QString::fromLatin1(d));

    // 200 entries: 40 kernel file systems, 140 fixed partitions (snaps, containers), 20 sticks.
    QByteArray table;
    int id = 20;
    for (int i = 0; i < 40; ++i)
        table += QStringLiteral("%1 1 0:%2 / /run/k%2 rw - tmpfs tmpfs rw\n").arg(id++).arg(i + 100).toUtf8();
    for (int i = 0; i < 160; ++i) {
        const bool usb = i >= 140;
        addDisk(sys, udevData, i, usb);
        const QString point = media.path() + QStringLiteral("/盘 %1").arg(i);
        QDir().mkpath(point);
        const int major = 8 + i / 16, minor = (i % 16) * 16 + 1;
        table += QStringLiteral("%1 1 %2:%3 / %4 rw,relatime - %5 /dev/sd%6 rw\n")
                     .arg(id++).arg(major).arg(minor)
                     .arg(QString(point).replace(QLatin1Char(' '), QLatin1String("\\040")),
                          usb ? QStringLiteral("vfat") : QStringLiteral("ext4"))
                     .arg(i)
                     .toUtf8();
    }
    write(root.path() + QStringLiteral("/proc/self/mountinfo"), table);
    qputenv("QUAVERMOOR_SYSROOT", root.path().toUtf8());

    // The median of many rounds: the machine may be busy with other work meanwhile.
    auto median = [](QList<double> times) {
        std::sort(times.begin(), times.end());
        return times.at(times.size() / 2);
    };
    const int rounds = 101;
    int offered = 0;
    QList<double> whole, listing;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer clock;
        clock.start();
        const QList<Drive> drives = DriveList::read();
        const QStringList roots = PlayerDiskFinder::removableRoots(drives);
        listing << double(clock.nsecsElapsed()) / 1e6;
        offered = int(roots.size());
        for (const QString &rootPath : roots) {
            const Drive drive = *DriveList::find(drives, rootPath);
            const DiskSpace space = DiskSpace::query(drive);
            const VolumeInfo volume = VolumeInfo::query(drive);
            if (!space.ok || volume.fileSystem != QLatin1String("FAT32"))
                return 1;
        }
        whole << double(clock.nsecsElapsed()) / 1e6;
    }
    std::printf("mount table of 200 entries, %d removable drives offered; cores %s; %s\n", offered,
                qPrintable(Bench::coreText(cores)), onX ? "windows on Xvfb (xcb)" : "windows OFFSCREEN (no X server)");
    std::printf("without the window (median of %d changes):\n", rounds);
    std::printf("  listing the removable drives: %.3f ms per change\n", median(listing));
    std::printf("  listing and measuring each of them: %.3f ms per change (goal: under 5 ms)  (%s)\n", median(whole),
                qPrintable(Bench::load()));

    // The main window, no player chosen: more sticks than start-up chooses from.
    QTemporaryDir work;
    Bench::useNewSettings(work.filePath(QStringLiteral("QuavermoorSet.ini")));
    std::unique_ptr<Form1> window;
    if (ProgramMain::start(window) != 0) {
        std::fprintf(stderr, "the program did not start\n");
        return 1;
    }
    window->show();
    auto *service = window->findChild<PlayerDiskService *>(QStringLiteral("PlayerDiskService"));
    const QByteArray tablePath = root.path().toLocal8Bit() + "/proc/self/mountinfo";
    const QStringList sticks = PlayerDiskFinder::removableRoots();
    std::vector<QByteArray> stickPoints;
    for (const QString &stick : sticks)
        stickPoints.push_back(QFile::encodeName(stick.chopped(1)));
    std::vector<double> refill, refillBare, figures, figuresBare;
    int refilled = 0;
    // Inside the chooser's own loop, as a user meets it: the change, then the painting.
    QTimer::singleShot(0, [&] {
        Form5 *chooser = service ? service->chooser() : nullptr;
        if (!chooser)
            return;
        alternate(
            rounds,
            [&] {
                window->subclasser()->deliver();
                QCoreApplication::processEvents();
                refilled = int(chooser->roots().size());
            },
            [&] { bareChange(tablePath, stickPoints); }, refill, refillBare);
        chooser->reject();
    });
    window->action(QStringLiteral("Search"))->trigger();
    if (refilled != offered) {
        std::fprintf(stderr, "the chooser offered %d drives\n", refilled);
        return 1;
    }
    // The main window's own labels and bars, as a device change fills them.
    const PlayerControls controls = PlayerControls::main();
    const QString stick = sticks.value(0);
    alternate(
        rounds,
        [&] {
            PlayerInfo::showDiskInfo(controls, stick);
            QCoreApplication::processEvents();
        },
        [&] { bareChange(tablePath, {stickPoints.front()}); }, figures, figuresBare);
    std::printf("through the main window (%d changes each, alternated):\n", rounds);
    report("the open chooser refilled and painted", refill, "mount table read + statvfs of each stick", refillBare);
    report("the disk figures of one stick shown and painted", figures, "mount table read + statvfs of the stick",
           figuresBare);
    window->close();
    window.reset();
    Settings::setFilePath(QString());
    return 0;
}
