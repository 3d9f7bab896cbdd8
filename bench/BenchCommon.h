#pragma once
// What the benchmarks share: both sides of a comparison pinned to the same cores, the machine's
// load printed beside each figure (other work may share the machine), spreads of rounds, and the
// program's windows on an X server of the benchmark's own.
#include "XServer.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace Bench {

// The value after the argument name, else fallback.
inline QByteArray argument(int argc, char **argv, const char *name, const QByteArray &fallback = {})
{
    for (int i = 1; i + 1 < argc; ++i)
        if (QByteArray(argv[i]) == name)
            return QByteArray(argv[i + 1]);
    return fallback;
}

// The cores named by --cores LIST ("2,3" or "4-7"; --cpus is the same), else the last count of
// those the caller may use; empty when LIST names none of them.
inline std::vector<int> chooseCores(int argc, char **argv, int count)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    sched_getaffinity(0, sizeof allowed, &allowed);
    std::vector<int> mine;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &allowed))
            mine.push_back(c);
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) != "--cores" && QByteArray(argv[i]) != "--cpus")
            continue;
        std::vector<int> named;
        for (const QByteArray &part : QByteArray(argv[i + 1]).split(',')) {
            const QList<QByteArray> ends = part.split('-');
            const int from = ends.first().toInt(), to = ends.last().toInt();
            for (int c = from; c <= to; ++c)
                if (std::find(mine.begin(), mine.end(), c) != mine.end())
                    named.push_back(c);
        }
        return named;
    }
    if (int(mine.size()) > count)
        mine.erase(mine.begin(), mine.end() - count);
    return mine;
}

// Pins this thread, and every thread and process it starts from now on, to cores; false when
// the system refuses.
inline bool pin(const std::vector<int> &cores)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int c : cores)
        CPU_SET(c, &set);
    return !cores.empty() && sched_setaffinity(0, sizeof set, &set) == 0;
}

// The cores of the arguments (chooseCores), this thread pinned to them; empty, said on stderr,
// when that fails. Called first: the threads and processes started later inherit the cores.
inline std::vector<int> pinAsAsked(int argc, char **argv, int count)
{
    std::vector<int> cores = chooseCores(argc, argv, count);
    if (!pin(cores)) {
        std::fprintf(stderr, "cannot pin to the cores asked for\n");
        cores.clear();
    }
    return cores;
}

// Runs program to its end; false, with its error output on stderr, when it fails.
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

inline QString coreText(const std::vector<int> &cores)
{
    QStringList names;
    for (int c : cores)
        names << QString::number(c);
    return names.join(QLatin1Char(','));
}

// "load 1.23 / 1.10 / 0.98": the load averages over 1, 5 and 15 minutes, as the figure was taken.
inline QString load()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("load unknown");
    const QList<QByteArray> parts = f.readAll().split(' ');
    return QStringLiteral("load %1 / %2 / %3")
        .arg(QString::fromLatin1(parts.value(0)), QString::fromLatin1(parts.value(1)), QString::fromLatin1(parts.value(2)));
}

struct Spread
{
    double min = 0, median = 0, max = 0;
};

inline Spread spread(std::vector<double> v)
{
    if (v.empty())
        return {};
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return {v.front(), n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2, v.back()};
}

// Puts the program's windows on server, an Xvfb of the benchmark's own, through Qt's xcb
// platform; where none can start, on the offscreen platform, and says so. Before the
// application object is made.
inline bool useOwnDisplay(XServer &server)
{
    if (!server.start()) {
        std::printf("NOTE: no X server could start (%s); the windows are offscreen, which paints nothing on "
                    "a display\n",
                    qPrintable(server.failure()));
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return false;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("DISPLAY", server.display().toLatin1());
    return true;
}

} // namespace Bench
