#pragma once
#include "common/TimeBounds.h"

#include <QElapsedTimer>
#include <QThread>

// Waits up to ms (scaled to this machine) for done() to hold, without running the event loop.
template <typename F> bool waitUntil(F done, int ms)
{
    ms = scaledMs(ms);
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QThread::msleep(5);
    }
    return true;
}
