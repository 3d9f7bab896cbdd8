#pragma once
#include "library/order/BackgroundFlush.h"
#include "library/FileCopy.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

// The songs of a transfer that are on the disk but not yet committed. The flush that makes
// them durable and the renames run on a worker thread while the next songs are written. A
// commit costs the disk a flush of its cache, so commits start at most ten times a second
// (through fuse, where a commit stops the writer, about twice) and the songs that reach the disk
// meanwhile share one: each row's mark still comes within about a second of its song being on the
// disk, and a fast disk is not held up by a flush for every song.
class FlushBatch
{
public:
    // On the window's thread once the song is flushed and renamed into place, or has failed.
    using Finished = std::function<void(int row, const QString &name, const FileCopy::Result &result)>;

    // afterCommit, when given, runs on the worker thread after each commit, before its songs are
    // finished: look-ups on the disk that would hold up the window while the disk is busy.
    explicit FlushBatch(Finished finished, std::function<void()> afterCommit = {});

    // A written song and its written lyric files (whose failures are ignored).
    void add(int row, const QString &name, std::shared_ptr<FileCopy> song, QList<std::shared_ptr<FileCopy>> lyrics);
    // Hands what was added to the disk (waiting for the flush before, letting events run).
    void submit();

    // Until every song added is finished, letting events run.
    void finishAll();
    // Nothing added is waiting or being flushed.
    bool isIdle() const { return m_batch.isEmpty() && !m_flush.busy(); }
    // Hands what was added to the disk at once and calls then, on the window's thread, once
    // every song added is finished (at once when it is idle). Waits for nothing itself.
    void whenFinished(std::function<void()> then);

private:
    struct Written
    {
        int row;
        QString name;
        std::shared_ptr<FileCopy> song;
        QList<std::shared_ptr<FileCopy>> lyrics;
    };

    // Submits once the oldest song has waited long enough and the disk is free.
    void submitWhenDue();
    // After a flush, or when asked to finish: the next submit, or the call of m_then.
    void settle();

    Finished m_finished;
    std::function<void()> m_afterCommit;
    BackgroundFlush m_flush;
    QList<Written> m_batch;
    QElapsedTimer m_lastCommit; // since the last commit started
    QTimer m_due;
    std::function<void()> m_then; // once everything added is finished
};
