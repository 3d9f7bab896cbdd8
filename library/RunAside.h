#pragma once
#include <QFutureWatcher>
#include <QObject>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <unistd.h>

// Work that may wait on a disk, done on Qt's thread pool while the window answers. A look-up or
// a write on the player may wait long for a slow disk's journal or for a fuse daemon busy
// flushing.

// The pool the work aside runs on: Qt's thread pool, one for the process. A forked child (the
// tests run private disks in one) gets a pool of its own: the threads the parent's pool counts
// as idle do not exist there, and work handed to them would never run.
inline QThreadPool *asidePool()
{
    static std::mutex mutex;
    static QThreadPool *pool = nullptr;
    static pid_t owner = 0;
    const std::lock_guard<std::mutex> lock(mutex);
    if (!pool || owner != ::getpid()) {
        pool = new QThreadPool; // a parent's pool is left as it is: its threads are not here
        owner = ::getpid();
    }
    return pool;
}

// Work done aside on asidePool().
template <class Work> auto runOnPool(Work work)
{
    return QtConcurrent::run(asidePool(), std::move(work));
}

// Runs work aside, calling meanwhile about every step until it is done, and returns its result.
template <class Work>
auto runAside(Work work, const std::function<void()> &meanwhile,
              std::chrono::milliseconds step = std::chrono::milliseconds(20))
{
    using Result = std::invoke_result_t<Work>;
    struct Shared
    {
        std::mutex mutex;
        std::condition_variable changed;
        bool done = false;
        std::conditional_t<std::is_void_v<Result>, bool, std::optional<Result>> result{};
    };
    const auto shared = std::make_shared<Shared>();
    QFuture<void> running = runOnPool([shared, work = std::move(work)]() mutable {
        if constexpr (std::is_void_v<Result>) {
            work();
        } else {
            Result r = work();
            const std::lock_guard<std::mutex> lock(shared->mutex);
            shared->result.emplace(std::move(r));
        }
        {
            const std::lock_guard<std::mutex> lock(shared->mutex);
            shared->done = true;
        }
        shared->changed.notify_all();
    });
    for (;;) {
        std::unique_lock<std::mutex> lock(shared->mutex);
        if (shared->changed.wait_for(lock, step, [&] { return shared->done; }))
            break;
        lock.unlock();
        meanwhile();
    }
    running.waitForFinished();
    if constexpr (!std::is_void_v<Result>)
        return std::move(*shared->result);
}

// Calls then(result) on context's thread once future is done; nothing when context is gone first.
template <class Result, class Then>
void whenDone(QObject *context, const QFuture<Result> &future, Then then)
{
    auto *watcher = new QFutureWatcher<Result>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, then = std::move(then)]() mutable {
        watcher->deleteLater();
        if constexpr (std::is_void_v<Result>)
            then();
        else
            then(watcher->future().takeResult());
    });
    watcher->setFuture(future);
}

// Runs work aside and then(result) on context's thread, without waiting for it here.
template <class Work, class Then>
void runAsideThen(QObject *context, Work work, Then then)
{
    whenDone(context, runOnPool(std::move(work)), std::move(then));
}
