#include "library/order/FlushBatch.h"

#include <QVector>

namespace {
// Commits start at most this often: on a fast disk, the songs that reach it meanwhile share one.
// Each commit holds the writer back while it flushes (through fuse, stops it), and costs the disk
// a cache flush or, through fuse, one for every file; the mark, waiting for at most this and one
// commit, still comes within about a second.
constexpr int CommitGapMs = 600;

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
    const qint64 since = m_lastCommit.isValid() ? m_lastCommit.elapsed() : CommitGapMs;
    if (since >= CommitGapMs)
        submit();
    else
        m_due.start(int(CommitGapMs - since));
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
            submitWhenDue();
        });
}

void FlushBatch::finishAll()
{
    submit();
    m_flush.wait();
}
