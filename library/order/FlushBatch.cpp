#include "library/order/FlushBatch.h"

#include <QVector>

#include "platform/WriteBehind.h"

namespace {
// Commits start at most this often; the songs that reach the disk meanwhile share one. On a
// kernel file system the writer goes on during a commit, held to a small lead, so a commit may
// follow the one before at once: the disk's flush runs beside the writing and each mark comes
// soon. Through fuse a commit stops the writer (its daemon is single-threaded) and costs the disk
// a flush for every file, so commits there are rare; the mark, waiting for at most that gap and
// one commit, still comes within about a second.
constexpr int CommitGapMs = 100;
constexpr int StoppingCommitGapMs = 600;

struct Outcome
{
    QVector<FileCopy::Result> results; // one a song
};
} // namespace

FlushBatch::FlushBatch(Finished finished, std::function<void()> afterCommit)
    : m_finished(std::move(finished)), m_afterCommit(std::move(afterCommit))
{
    m_due.setSingleShot(true);
    QObject::connect(&m_due, &QTimer::timeout, [this] { submitWhenDue(); });
}

void FlushBatch::add(int row, const QString &name, std::shared_ptr<FileCopy> song,
                     QList<std::shared_ptr<FileCopy>> lyrics)
{
    m_batch.append({row, name, std::move(song), std::move(lyrics)});
    submitWhenDue();
}

void FlushBatch::submitWhenDue()
{
    if (m_batch.isEmpty() || m_flush.busy())
        return; // the end of the flush running looks again
    const WriteBehind *behind = m_batch.first().song->follower();
    const int gap = behind && behind->commitStopsWriter() ? StoppingCommitGapMs : CommitGapMs;
    const qint64 since = m_lastCommit.isValid() ? m_lastCommit.elapsed() : gap;
    if (since >= gap)
        submit();
    else
        m_due.start(int(gap - since));
}

void FlushBatch::submit()
{
    m_due.stop();
    if (m_batch.isEmpty())
        return;
    m_lastCommit.start();
    auto songs = std::make_shared<QList<Written>>(std::exchange(m_batch, {}));
    auto outcome = std::make_shared<Outcome>();
    m_flush.start(
        [songs, outcome, afterCommit = m_afterCommit] {
            QVector<FileCopy *> copies;
            for (const Written &w : *songs) {
                copies << w.song.get();
                for (const std::shared_ptr<FileCopy> &lyric : w.lyrics)
                    copies << lyric.get();
            }
            const QVector<FileCopy::Result> all = FileCopy::finishTogether(copies);
            int at = 0;
            for (const Written &w : *songs) {
                outcome->results.append(all[at]);
                at += 1 + int(w.lyrics.size());
            }
            if (afterCommit)
                afterCommit();
        },
        [this, songs, outcome] {
            for (int k = 0; k < songs->size(); ++k)
                m_finished((*songs)[k].row, (*songs)[k].name, outcome->results[k]);
            settle();
        });
}

void FlushBatch::whenFinished(std::function<void()> then)
{
    m_then = std::move(then);
    settle();
}

void FlushBatch::settle()
{
    if (m_flush.busy())
        return; // the end of the flush running comes back here
    if (!m_batch.isEmpty()) {
        if (m_then)
            submit();
        else
            submitWhenDue();
        return;
    }
    if (m_then)
        std::exchange(m_then, {})();
}

void FlushBatch::finishAll()
{
    submit();
    m_flush.wait();
}
