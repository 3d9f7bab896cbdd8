#pragma once
#include "platform/PlayerRoot.h"

#include <QString>
#include <QVector>
#include <QtGlobal>
#include <atomic>
#include <functional>
#include <memory>

class SafeFile;
class WriteBehind;

// Copies one file in steps, reporting after each. The data goes to a hidden ".part" file beside
// the target (made, renamed and removed relative to the target folder opened once), is flushed
// to the disk and then renamed over the target, so a failed copy leaves neither a partial file
// nor a damaged older target, and never touches the source. Writing the data and making it
// durable are two steps, so the flush of one song can run while the next one is written.
class FileCopy
{
public:
    // Bytes done so far (on the disk, for a copy followed by a WriteBehind) and the file's size.
    using Progress = std::function<void(qint64 done, qint64 total)>;

    struct Result
    {
        bool ok = false;
        int error = 0;   // errno of the failing step
        QString message; // for the user, empty on success
        bool diskFull() const;
    };

    // Small enough that a report comes well within 100 ms even on a 4 MB/s stick.
    static constexpr qint64 ChunkBytes = qint64(256) << 10;
    // Steps shrink towards this on a disk that takes long for each.
    static constexpr qint64 SmallestStep = qint64(32) << 10;

    FileCopy(const QString &from, const QString &to);
    ~FileCopy(); // an unfinished copy leaves no temporary file
    FileCopy(const FileCopy &) = delete;
    FileCopy &operator=(const FileCopy &) = delete;

    // The target folder must lie on this file system; a folder elsewhere (a player unmounted
    // under its mount point) is refused with PlayerRoot::GoneText before anything is made, and a
    // copy whose disk is no longer mounted once it is committed fails with that text too. An
    // empty record is a player gone: nothing is written.
    void requireDisk(const PlayerRoot &disk)
    {
        m_disk = disk;
        m_diskRequired = true;
    }
    // The written data is followed to the disk: write() runs no more than about a second of the
    // disk's speed ahead of it, reports the bytes that have reached it, and ends once all have.
    void followBy(std::shared_ptr<WriteBehind> behind) { m_behind = std::move(behind); }
    const WriteBehind *follower() const { return m_behind.get(); }
    // Bytes written so far that have reached the disk, for a copy followed by a WriteBehind;
    // on any thread, while write() runs on another.
    qint64 onDisk() const;
    // Opens the source and makes the temporary file, the first part of write(): on a thread of
    // its own while an earlier copy is written, so the next song is ready when that one ends.
    // Nothing may use the copy meanwhile.
    void prepare();
    // Writes the data into the temporary file (made first, unless prepare() has made it).
    Result write(const Progress &progress = {});
    // Flushes the written data and renames it over the target. May run on another thread.
    Result finish();

    // finish() for many written copies on one file system at once: one syncfs makes all their
    // data durable, the renames follow, and one more makes the renames durable. Far fewer disk
    // flushes than one finish() each; a result for each copy, in order. Where a syncfs does not
    // reach the device (fuse), each file is flushed itself and each folder once after the renames.
    static QVector<Result> finishTogether(const QVector<FileCopy *> &copies);
    // Both steps in one call.
    static Result copy(const QString &from, const QString &to, const Progress &progress = {});
    // The user's text for a failure of errno err; reading tells the source from the target.
    static QString errorText(int err, bool reading);

private:
    QString m_from;
    QString m_to;
    PlayerRoot m_disk;
    bool m_diskRequired = false;
    // The follower's word on the written data, after it has been flushed: an error it took
    // from the file is lost to the flush.
    bool settled(SafeFile &file);
    void unfollow();
    Result writeHere(const Progress &progress);
    Result prepareHere();
    bool diskGone() const;
    static QVector<Result> commitTogether(const QVector<FileCopy *> &copies);

    std::unique_ptr<SafeFile> m_file; // null before write and when there is nothing to finish
    // What prepare() made, until write() takes it: its outcome, the open source and its size.
    bool m_prepared = false;
    Result m_preparedResult;
    int m_in = -1;
    qint64 m_size = 0;
    bool m_sameFile = false; // source and target are one file
    std::shared_ptr<WriteBehind> m_behind;
    std::atomic<int> m_followed{-1}; // set while the copy is written aside
};
