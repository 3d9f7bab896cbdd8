/*
 * Runs the copies of a copy back off the window's thread: each song is written by a FileCopy on a
 * pool thread while a 50 ms timer reads its progress from shared atomics, then waits for a batched
 * commit that FileCopy::finishTogether runs on another pool thread. QFutureWatchers bring each
 * finished write or commit back to the window's thread as wrote or committed, which call the
 * caller's callbacks and decide when the next commit starts.
 */
#include "library/player/CopyBackWriter.h"
#include "platform/WriteBehind.h"

#include <QFile>
#include <QPromise>
#include <atomic>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// How often the bar follows the disk while a song is written.
constexpr int TickMs = 50;

// work on a thread of pool; its result comes through the future.
template <class Work> auto runIn(QThreadPool &pool, Work work)
{
    using Result = decltype(work());
    // The promise is shared with the task so it outlives this call, and it is started here so the
    // watcher sees a running future; finish after addResult lets finished find the result.
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    pool.start([promise, work = std::move(work)]() mutable {
        promise->addResult(work());
        promise->finish();
    });
    return future;
}
} // namespace

struct CopyBackWriter::Shown
{
    std::atomic<qint64> done{0};
    std::atomic<qint64> total{-1}; // until the first report
};

CopyBackWriter::CopyBackWriter(Progress progress)
    : m_progress(std::move(progress)), m_behind(std::make_shared<WriteBehind>())
{
    m_pool.setMaxThreadCount(3);
    m_tick.setInterval(TickMs);
    QObject::connect(&m_tick, &QTimer::timeout, &m_write, [this] { showProgress(); });
    QObject::connect(&m_write, &QFutureWatcherBase::finished, [this] { wrote(); });
    QObject::connect(&m_commit, &QFutureWatcherBase::finished, [this] { committed(); });
    m_due.setSingleShot(true);
    QObject::connect(&m_due, &QTimer::timeout, &m_commit, [this] { commitWhenDue(); });
    m_sinceCommit.start();
}

CopyBackWriter::~CopyBackWriter()
{
    m_write.disconnect();
    m_commit.disconnect();
    m_write.waitForFinished();
    m_commit.waitForFinished();
}

void CopyBackWriter::start(const QString &from, const QString &to, Done written, Done settled)
{
    m_writing = std::make_shared<FileCopy>(from, to);
    m_writing->followBy(m_behind);
    m_written = std::move(written);
    m_writingSettled = std::move(settled);
    m_shown = std::make_shared<Shown>();
    // -1 never equals a real count, so the showProgress below always reports: the bar starts at 0
    // with total -1 until the write's first report.
    m_shownDone = -1;
    showProgress();
    m_tick.start();
    // The task keeps its own shared_ptrs to the copy and the report, so both stay alive after the
    // writer moves on; the callback runs on the pool thread and only stores into the atomics.
    m_write.setFuture(runIn(m_pool, [copy = m_writing, shown = m_shown] {
        return copy->write([&shown](qint64 done, qint64 total) {
            shown->total = total;
            shown->done = done;
        });
    }));
}

void CopyBackWriter::readAhead(const QString &from)
{
    m_pool.start([path = QFile::encodeName(from)] {
        // O_NONBLOCK keeps open from waiting on a special file such as a FIFO, which the S_ISREG
        // check then skips; any failure just drops the hint.
        const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
            ::posix_fadvise(fd, 0, 0, POSIX_FADV_WILLNEED);
        ::close(fd);
    });
}

void CopyBackWriter::showProgress()
{
    const qint64 done = m_shown->done;
    // Nothing is shown while the byte count stands still between ticks.
    if (done == m_shownDone || !m_progress)
        return;
    m_shownDone = done;
    m_progress(done, m_shown->total);
}

void CopyBackWriter::wrote()
{
    m_tick.stop();
    showProgress();
    const FileCopy::Result result = m_write.result();
    // The callback is taken and m_writing cleared before written is called, because written may
    // start the next song at once and set both anew.
    const Done written = std::exchange(m_written, {});
    if (result.ok) {
        m_waiting.append({std::exchange(m_writing, {}), std::exchange(m_writingSettled, {})});
        commitWhenDue();
    } else {
        m_writing.reset();
        m_writingSettled = {};
    }
    written(result.ok ? QString() : result.message);
}

void CopyBackWriter::commitWhenDue()
{
    if (m_waiting.isEmpty() || m_commit.isRunning() || !m_committing.isEmpty())
        return;
    const qint64 since = m_sinceCommit.elapsed();
    // Example: one song waiting 300 ms after the last commit, with no settleAll: the timer is set
    // for the remaining 700 ms.
    if (m_allSettled || m_waiting.size() >= MostWaiting || since >= CommitGapMs)
        commit();
    else if (!m_due.isActive())
        m_due.start(int(CommitGapMs - since));
}

void CopyBackWriter::commit()
{
    m_due.stop();
    m_sinceCommit.start();
    m_committing = std::exchange(m_waiting, {});
    QVector<std::shared_ptr<FileCopy>> copies;
    for (const Written &w : m_committing)
        copies << w.copy;
    m_commit.setFuture(runIn(m_pool, [copies] {
        QVector<FileCopy *> songs;
        for (const std::shared_ptr<FileCopy> &c : copies)
            songs << c.get();
        return FileCopy::finishTogether(songs);
    }));
}

void CopyBackWriter::committed()
{
    const QVector<FileCopy::Result> results = m_commit.result();
    const QList<Written> done = std::exchange(m_committing, {});
    for (int i = 0; i < done.size(); ++i)
        done[i].settled(results.value(i).ok ? QString() : results.value(i).message);
    commitWhenDue();
    // Cleared before it is called, so the end callback fires once.
    if (m_allSettled && m_waiting.isEmpty() && m_committing.isEmpty() && !m_writing)
        std::exchange(m_allSettled, {})();
}

void CopyBackWriter::settleAll(std::function<void()> done)
{
    m_allSettled = std::move(done);
    // Otherwise commitWhenDue commits at once because m_allSettled is set; a write or commit still
    // under way reaches the end check in committed.
    if (m_waiting.isEmpty() && m_committing.isEmpty() && !m_writing) {
        std::exchange(m_allSettled, {})();
        return;
    }
    commitWhenDue();
}
