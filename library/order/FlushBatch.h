#pragma once
#include "library/order/BackgroundFlush.h"
#include "library/FileCopy.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>

// The songs of a transfer that are written but not yet committed. Their data follows them to
// the disk as they are written (WriteBehind); the flush that makes them durable and the renames
// run together on a worker thread while the next songs are written, and the songs written in
// the meantime go to the disk together as soon as it is done, so each row's mark comes soon
// after its song has reached the disk, even on a slow stick.
class FlushBatch
{
public:
    // On the window's thread once the song is flushed and renamed into place, or has failed.
    using Finished = std::function<void(int row, const QString &name, const FileCopy::Result &result)>;

    explicit FlushBatch(Finished finished);

    // A written song and its written lyric files (whose failures are ignored).
    void add(int row, const QString &name, std::shared_ptr<FileCopy> song, QList<std::shared_ptr<FileCopy>> lyrics);
    // Hands what was added to the disk (waiting for the flush before, letting events run).
    void submit();

    // Until every song added is finished, letting events run.
    void finishAll();

private:
    struct Written
    {
        int row;
        QString name;
        std::shared_ptr<FileCopy> song;
        QList<std::shared_ptr<FileCopy>> lyrics;
    };

    Finished m_finished;
    BackgroundFlush m_flush;
    QList<Written> m_batch;
};
