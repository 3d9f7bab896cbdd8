/*
 * Runs one job at a time on a worker thread and hands its done callback back on the object's own
 * thread. The callback comes either through a queued call when events run or from wait, whichever
 * comes first.
 */
#include "library/order/BackgroundFlush.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <chrono>

namespace {
// How long the window waits between event runs while a flush finishes.
constexpr std::chrono::milliseconds EventStep{20};
} // namespace

BackgroundFlush::BackgroundFlush(QObject *parent) : QObject(parent) {}

BackgroundFlush::~BackgroundFlush()
{
    if (m_thread.joinable())
        m_thread.join();
}

void BackgroundFlush::start(Job job, Done done)
{
    wait();
    m_finished = false;
    m_done = std::move(done);
    m_thread = std::thread([this, job = std::move(job)] {
        job();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_finished = true;
        }
        m_finishedChanged.notify_all();
        QMetaObject::invokeMethod(this, &BackgroundFlush::deliver, Qt::QueuedConnection);
    });
}

void BackgroundFlush::deliver()
{
    // Empty when wait already delivered this job. A queued call from an earlier job finds
    // m_finished false while a new one runs, and is dropped.
    if (!m_done)
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_finished)
            return;
    }
    m_thread.join();
    // Cleared first: done may let events run and start the next job.
    const Done done = std::exchange(m_done, Done());
    done();
}

void BackgroundFlush::wait()
{
    while (m_done) {
        bool finished = false;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // Woken when the worker finishes, or after 20 ms so window events can run.
            finished = m_finishedChanged.wait_for(lock, EventStep, [this] { return m_finished; });
        }
        if (finished)
            deliver();
        else
            QCoreApplication::processEvents();
    }
}
