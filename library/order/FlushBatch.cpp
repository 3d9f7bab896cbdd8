#include "library/order/FlushBatch.h"

#include <QElapsedTimer>
#include <QVector>
#include <algorithm>

namespace {
constexpr double AheadSeconds = 1.0;
constexpr qint64 MinBatchBytes = qint64(4) << 20;
constexpr qint64 MaxBatchBytes = qint64(1) << 30;

struct Outcome
{
    QVector<FileCopy::Result> results; // one a song
    double seconds = 0;
};
} // namespace

FlushBatch::FlushBatch(Finished finished) : m_finished(std::move(finished)), m_limit(MinBatchBytes) {}

void FlushBatch::add(int row, const QString &name, std::shared_ptr<FileCopy> song,
                     QList<std::shared_ptr<FileCopy>> lyrics, qint64 bytes)
{
    m_batch.append({row, name, std::move(song), std::move(lyrics)});
    m_batchBytes += bytes;
    // The disk gets the songs as soon as it is free; the window waits once it is far enough ahead.
    if (!m_flush.busy() || m_batchBytes >= m_limit)
        submit();
}

void FlushBatch::submit()
{
    if (m_batch.isEmpty())
        return;
    auto songs = std::make_shared<QList<Written>>(std::exchange(m_batch, {}));
    auto outcome = std::make_shared<Outcome>();
    const qint64 bytes = std::exchange(m_batchBytes, 0);
    m_flush.start(
        [songs, outcome] {
            QElapsedTimer timer;
            timer.start();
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
            outcome->seconds = double(timer.nsecsElapsed()) / 1e9;
        },
        [this, songs, outcome, bytes] {
            // The next batch is what the disk takes in about a second.
            if (outcome->seconds > 0)
                m_limit = std::clamp(qint64(double(bytes) / outcome->seconds * AheadSeconds), MinBatchBytes,
                                     MaxBatchBytes);
            for (int k = 0; k < songs->size(); ++k)
                m_finished((*songs)[k].row, (*songs)[k].name, outcome->results[k]);
        });
}

void FlushBatch::finishAll()
{
    submit();
    m_flush.wait();
}
