#include "common/TimeBounds.h"

#include <QThread>
#include <algorithm>
#include <cstdio>

namespace {
constexpr double SanitizerFactor = 5;
// Beyond these the machine is too busy for any bound; more would only let a hang run into
// CTest's time-out.
constexpr double MostLoad = 4, MostScale = 8;

// Runnable work per core over the last minute, from /proc/loadavg; 0 when unknown.
double loadPerCore()
{
    double load = 0;
    if (FILE *f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1)
            load = 0;
        std::fclose(f);
    }
    return load / std::max(1, QThread::idealThreadCount());
}
} // namespace

double timeScale()
{
    return std::min(MostScale, (UnderSanitizers ? SanitizerFactor : 1.0) * std::clamp(loadPerCore(), 1.0, MostLoad));
}

int scaledMs(int plainMs)
{
    return int(plainMs * timeScale());
}
