#include "library/order/FlushBatch.h"

#include <QVector>

namespace {
struct Outcome
{
    QVector<FileCopy::Result> results; // one a song
};
} // namespace

FlushBatch::FlushBatch(Finished finished) : m_finished(std::move(finished)) {}

void FlushBatch::add(int row, const QString &name, std::shared_ptr<FileCopy> song,
                     QList<std::shared_ptr<FileCopy>> lyrics)
{
    m_batch.append({row, name, std::move(song), std::move(lyrics)});
    // The disk gets the songs as soon as it is free; those written meanwhile follow together.
    if (!m_flush.busy())
        submit();
}

void FlushBatch::submit()
{
    if (m_batch.isEmpty())
        return;
    auto songs = std::make_shared<QList<Written>>(std::exchange(m_batch, {}));
    auto outcome = std::make_shared<Outcome>();
    m_flush.start(
        [songs, outcome] {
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
        },
        [this, songs, outcome] {
            for (int k = 0; k < songs->size(); ++k)
                m_finished((*songs)[k].row, (*songs)[k].name, outcome->results[k]);
            submit();
        });
}

void FlushBatch::finishAll()
{
    submit();
    m_flush.wait();
}
