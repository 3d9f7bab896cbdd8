#pragma once
#include "library/FileCopy.h"

#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QList>
#include <QThreadPool>
#include <QTimer>
#include <functional>
#include <memory>

class WriteBehind;

// The copies of a copy back, written one at a time on a thread aside and followed to the disk,
// so the bar shows what reached it; written songs wait in a batch that one commit makes durable
// and renames into place (FileCopy::finishTogether: one flush of the disk for many songs, each
// file flushed itself where that does not reach the device). Everything it reports comes on the
// window's thread from its event loop; it waits for nothing there and runs no loop of its own.
class CopyBackWriter
{
public:
    // The bytes of the song being written that reached the disk, and its size.
    using Progress = std::function<void(qint64 done, qint64 total)>;
    // Empty, or the reason for the user.
    using Done = std::function<void(const QString &error)>;

    explicit CopyBackWriter(Progress progress);
    ~CopyBackWriter(); // waits for the work under way; a song not yet committed leaves no file

    // Starts writing from into a hidden file for to, one song at a time: written once its data is
    // on the disk (a failure ends the song there), settled once it is durable under its name.
    void start(const QString &from, const QString &to, Done written, Done settled);
    // Asks the disk for the bytes of from on a thread aside, so the song after the one being
    // written is read while this one's last bytes go to the disk.
    void readAhead(const QString &from);
    // Commits what is written without waiting for the gap; done once every song has settled.
    void settleAll(std::function<void()> done);

    // Commits start at most this often, a disk flush for the songs written meanwhile, or sooner
    // when this many songs wait (each holds its open files).
    static constexpr int CommitGapMs = 1000;
    static constexpr int MostWaiting = 64;

private:
    struct Written
    {
        std::shared_ptr<FileCopy> copy;
        Done settled;
    };
    struct Shown; // the write's last report, from its thread

    void showProgress();
    void wrote();
    void commitWhenDue();
    void commit();
    void committed();

    Progress m_progress;
    std::shared_ptr<WriteBehind> m_behind;
    // The writer, the commit and the read-ahead, each on a thread of its own: none waits for
    // another's turn.
    QThreadPool m_pool;
    std::shared_ptr<FileCopy> m_writing;
    Done m_written;
    Done m_writingSettled;
    std::shared_ptr<Shown> m_shown;
    qint64 m_shownDone = -1;
    QFutureWatcher<FileCopy::Result> m_write;
    QList<Written> m_waiting;    // written, not yet handed to a commit
    QList<Written> m_committing; // in the commit under way
    QFutureWatcher<QVector<FileCopy::Result>> m_commit;
    QElapsedTimer m_sinceCommit;
    QTimer m_tick; // the bar, while a song is written
    QTimer m_due;  // the next commit
    std::function<void()> m_allSettled;
};
