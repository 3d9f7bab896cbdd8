#include "library/order/BackgroundFlush.h"
#include "common/TimeBounds.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// While the window waits for a slow flush, its events (progress, the cancel button) still run
// several times within 100 ms, and the flush's result arrives once, after the flush.
TEST(BackgroundFlush, WaitingForASlowFlushKeepsTheWindowAnswering)
{
    // Scaled together, so the gap a blocking wait would leave stays above the bound.
    const int flushMs = scaledMs(400), gapBoundMs = scaledMs(250);
    BackgroundFlush flush;
    std::atomic<bool> flushed{false};
    int done = 0;
    bool doneAfterFlush = false;
    flush.start(
        [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(flushMs));
            flushed = true;
        },
        [&] {
            ++done;
            doneAfterFlush = flushed;
        });
    EXPECT_TRUE(flush.busy());
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, widestGap = 0;
    int ticks = 0;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        widestGap = std::max(widestGap, clock.elapsed() - last);
        last = clock.elapsed();
        ++ticks;
    });
    tick.start();
    flush.wait();
    tick.stop();
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(doneAfterFlush);
    EXPECT_FALSE(flush.busy());
    EXPECT_GE(clock.elapsed(), flushMs - 50);
    EXPECT_GE(ticks, 4);
    // A wait that blocked would leave one gap of the whole flush; the bound leaves room for a
    // test machine busy with other tests (the benchmark measures the real gaps).
    EXPECT_LT(widestGap, gapBoundMs);
    // Nothing is delivered twice when the queued report arrives late.
    QCoreApplication::processEvents();
    EXPECT_EQ(done, 1);
}

TEST(BackgroundFlush, TheResultArrivesWithTheNextEventsWithoutWaiting)
{
    BackgroundFlush flush;
    int done = 0;
    flush.start([] {}, [&] { ++done; });
    QElapsedTimer clock;
    clock.start();
    while (done == 0 && clock.elapsed() < scaledMs(5000))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(flush.busy());
}

// A second flush starts only after the first is done and reported.
TEST(BackgroundFlush, FlushesRunOneAfterAnotherInOrder)
{
    BackgroundFlush flush;
    QStringList steps;
    std::atomic<int> running{0}, overlaps{0};
    for (int i = 0; i < 3; ++i)
        flush.start(
            [&] {
                if (running.fetch_add(1) != 0)
                    ++overlaps;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                running.fetch_sub(1);
            },
            [&steps, i] { steps << QString::number(i); });
    flush.wait();
    EXPECT_EQ(overlaps, 0);
    EXPECT_EQ(steps, QStringList({"0", "1", "2"}));
}

} // namespace
