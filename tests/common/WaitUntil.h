#pragma once
#include <QElapsedTimer>
#include <QThread>

// Waits up to ms for done() to hold, without running the event loop.
template <typename F> bool waitUntil(F done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QThread::msleep(5);
    }
    return true;
}
