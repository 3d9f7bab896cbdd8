#pragma once
#include "library/order/BackgroundFlush.h"
#include "library/FileCopy.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>

// The songs of a transfer that are written but not yet on the disk. They are handed to the
// disk together (one flush for many songs keeps it streaming) on a worker thread while the
// next songs are written, and the window runs about a second ahead of the disk at most, so a
// cancel or a row's mark is never long in coming, even on a slow stick.
class FlushBatch
{
public:
    // On the window's thread once the song is flushed and renamed into place, or has failed.
    using Finished = std::function<void(int row, const QString &name, const FileCopy::Result &result)>;

    explicit FlushBatch(Finished finished);

    // A written song and its written lyric files (whose failures are ignored).
    void add(int row, const QString &name, std::shared_ptr<FileCopy> song, QList<std::shared_ptr<FileCopy>> lyrics,
             qint64 bytes);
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
    qint64 m_batchBytes = 0;
    qint64 m_limit;
};
