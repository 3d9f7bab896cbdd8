#pragma once
#include <QObject>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// Runs one slow step (the flush and rename of the songs written so far) on a thread of its own while the window goes
// on with the next song, and hands its result back on the window's thread: as soon as window
// events run after it is done, or at the latest in wait(). One step at a time, so the work
// never runs more than one step ahead of the disk.
class BackgroundFlush : public QObject
{
    Q_OBJECT
public:
    using Job = std::function<void()>;  // on the worker thread
    using Done = std::function<void()>; // on the window's thread, after the job

    explicit BackgroundFlush(QObject *parent = nullptr);
    ~BackgroundFlush() override; // waits for a running job; its done is then not called

    // Waits for the job before (letting events run), then starts this one.
    void start(Job job, Done done);
    bool busy() const { return bool(m_done); }
    // Until the current job is done and its done has run, letting window events run.
    void wait();

private:
    void deliver();

    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_finishedChanged;
    bool m_finished = false;
    Done m_done;
};
