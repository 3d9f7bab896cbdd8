#pragma once
#include <QtGlobal>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

// Follows files being written to one disk and tells how much of them has reached it, keeping
// the data written and not yet taken within half a second of the disk's measured speed. A
// thread of its own starts the write-back of each step as soon as it is written (the kernel may
// hold up whoever starts write-back, which must not be the window) and waits for the steps in
// the order they were written; only bytes it has waited for count as on the disk.
// A kernel file system is waited for by the step's range; a fuse file system (whose daemon puts
// the data in its device's cache) by a syncfs, which writes that cache out without holding up
// the daemon, as an fdatasync of the file would. Neither is the durable step: the device's own
// cache is flushed when a copy is committed.
class WriteBehind
{
public:
    WriteBehind();
    ~WriteBehind(); // waits for the steps handed in
    WriteBehind(const WriteBehind &) = delete;
    WriteBehind &operator=(const WriteBehind &) = delete;

    // Starts following the open file fd (duplicated) from offset 0; the file's number.
    int follow(int fd);
    // Before each step of writing: false while a commit holds the writer back (then it waits).
    bool beginStep();
    // The step begun has written the next length bytes of file (0 when it failed or at the end).
    void written(int file, qint64 length);
    // Bytes of file that have reached the disk.
    qint64 onDisk(int file) const;
    // Whether the writer should wait before writing more.
    bool farAhead() const;
    // Whether the disk is within a small lead of the writer (the lead while held back).
    bool closeBehind() const;
    // Until the disk has taken another step or the time has passed.
    void waitForDisk(std::chrono::milliseconds most);
    // Until every step of file is waited for; the errno of its write-back, 0 when it went well.
    // A failed wait has taken the error from the file, so its commit must ask here.
    int settle(int file);
    // The file is no longer followed (after settle, or when its copy is dropped).
    void release(int file);

    // Whether a commit stops the writer (the disk is reached through fuse), known once a file
    // is followed.
    bool commitStopsWriter() const;

    // The disk's speed as measured so far, bytes a second; 0 before it is known.
    qint64 bytesPerSecond() const;

    // Bytes written and not yet waited for that the writer may run ahead: half a second of the
    // disk's speed as measured so far, a tenth of that while held back
    // (at least 256 KiB, but never more than the whole).
    qint64 allowance() const;

    // While a commit flushes the disk, the writer is held back to a small lead, so the flush
    // waits for little more than the files it commits. Through fuse the writer stops: the
    // daemon, single-threaded, would hold up its writes for the whole flush, and the window
    // with them. The constructor waits until the lead is that small (through fuse, none and
    // no step under way); on any thread but the writer's.
    class HoldBack
    {
    public:
        explicit HoldBack(WriteBehind *behind);
        ~HoldBack();
        HoldBack(const HoldBack &) = delete;
        HoldBack &operator=(const HoldBack &) = delete;

    private:
        WriteBehind *m_behind;
    };

private:
    struct File
    {
        int fd = -1;
        bool fuse = false;
        qint64 written = 0;
        qint64 onDisk = 0;
        int error = 0;
        bool released = false;
    };
    struct Step
    {
        int file;
        qint64 begin, end;
        std::chrono::steady_clock::time_point at;
        bool started = false; // its write-back
    };
    using Clock = std::chrono::steady_clock;

    void run();
    void drop(std::map<int, File>::iterator it);
    qint64 allowanceLocked() const;
    qint64 smallLeadLocked() const; // the lead while held back
    qint64 fullAllowanceLocked() const;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<int, File> m_files;
    std::deque<Step> m_steps;
    int m_next = 0;
    int m_heldBack = 0;
    bool m_fuse = false;     // the disk followed is reached through fuse
    bool m_stepping = false; // a step of writing is under way
    quint64 m_waited = 0; // steps waited for so far
    qint64 m_ahead = 0;
    bool m_stop = false;
    // The measured speed: bytes and seconds the disk was busy with them, lately.
    double m_busyBytes = 0;
    double m_busySeconds = 0;
    Clock::time_point m_lastDone;
    std::thread m_thread;
};
