#include "platform/WriteBehind.h"
#include "platform/DurableStep.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {
constexpr double AheadSeconds = 0.5;
// Before the first figures nothing runs ahead: each step is waited for, so the first song on a
// slow disk is followed step by step too. The least that is let run ahead of a very slow disk
// is a few steps, so its songs are followed as finely.
constexpr qint64 FirstAllowance = 0;
constexpr qint64 LeastAllowance = qint64(64) << 10;
constexpr qint64 MostAllowance = qint64(1) << 30;
constexpr qint64 HeldBackAllowance = qint64(256) << 10;
// The speed follows the last seconds of the disk's work, so a disk that slows down is seen soon.
constexpr double MeasuredSeconds = 2.0;
} // namespace

WriteBehind::WriteBehind() : m_thread([this] { run(); }) {}

WriteBehind::~WriteBehind()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
    for (auto &[number, file] : m_files)
        ::close(file.fd);
}

int WriteBehind::follow(int fd)
{
    File file;
    file.fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    file.fuse = file.fd >= 0 && DurableStep::of(file.fd) == DurableStep::SyncEachFile;
    if (file.fd < 0)
        file.error = errno;
    std::lock_guard<std::mutex> lock(m_mutex);
    const int number = m_next++;
    m_fuse = m_fuse || file.fuse;
    m_files.emplace(number, file);
    return number;
}

bool WriteBehind::beginStep()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_heldBack > 0 && m_fuse)
        return false;
    m_stepping = true;
    return true;
}

void WriteBehind::written(int number, qint64 length)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stepping = false;
        const auto it = m_files.find(number);
        if (length > 0 && it != m_files.end()) {
            File &file = it->second;
            const qint64 from = std::exchange(file.written, file.written + length);
            if (file.fd < 0) {
                // Nothing to wait with: counted as taken, and the commit hears of the error.
                file.onDisk = file.written;
            } else {
                m_ahead += length;
                m_steps.push_back({number, from, file.written, Clock::now()});
            }
        }
    }
    m_changed.notify_all();
}

qint64 WriteBehind::onDisk(int number) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_files.find(number);
    return it == m_files.end() ? 0 : it->second.onDisk;
}

qint64 WriteBehind::fullAllowanceLocked() const
{
    return m_busySeconds < 0.05
               ? FirstAllowance
               : std::clamp(qint64(m_busyBytes / m_busySeconds * AheadSeconds), LeastAllowance, MostAllowance);
}

qint64 WriteBehind::smallLeadLocked() const
{
    // Never more than the whole allowance: on a slow disk a fixed least lead would be seconds
    // of its writing, taken in one request that no step of it is counted before.
    const qint64 full = fullAllowanceLocked();
    return std::min(full, std::max(full / 10, HeldBackAllowance));
}

qint64 WriteBehind::allowanceLocked() const
{
    if (m_heldBack == 0)
        return fullAllowanceLocked();
    return m_fuse ? 0 : smallLeadLocked();
}

bool WriteBehind::closeBehind() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_ahead <= smallLeadLocked();
}

WriteBehind::HoldBack::HoldBack(WriteBehind *behind) : m_behind(behind)
{
    if (!m_behind)
        return;
    std::unique_lock<std::mutex> lock(m_behind->m_mutex);
    ++m_behind->m_heldBack;
    m_behind->m_changed.wait(lock, [this] {
        return m_behind->m_ahead <= m_behind->allowanceLocked() && !(m_behind->m_fuse && m_behind->m_stepping);
    });
}

WriteBehind::HoldBack::~HoldBack()
{
    if (!m_behind)
        return;
    {
        std::lock_guard<std::mutex> lock(m_behind->m_mutex);
        --m_behind->m_heldBack;
    }
    m_behind->m_changed.notify_all();
}

bool WriteBehind::commitStopsWriter() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_fuse;
}

qint64 WriteBehind::bytesPerSecond() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_busySeconds < 0.05 ? 0 : qint64(m_busyBytes / m_busySeconds);
}

qint64 WriteBehind::allowance() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return allowanceLocked();
}

bool WriteBehind::farAhead() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_ahead > allowanceLocked();
}

void WriteBehind::waitForDisk(std::chrono::milliseconds most)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const quint64 before = m_waited;
    m_changed.wait_for(lock, most, [&] { return m_waited != before || m_steps.empty(); });
}

int WriteBehind::settle(int number)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto it = m_files.find(number);
    if (it == m_files.end())
        return 0;
    m_changed.wait(lock, [&] { return it->second.onDisk >= it->second.written; });
    return it->second.error;
}

void WriteBehind::release(int number)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_files.find(number);
    if (it == m_files.end())
        return;
    it->second.released = true;
    if (it->second.onDisk >= it->second.written)
        drop(it);
}

void WriteBehind::drop(std::map<int, File>::iterator it)
{
    if (it->second.fd >= 0)
        ::close(it->second.fd);
    m_files.erase(it);
}

void WriteBehind::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stop || !m_steps.empty(); });
        if (m_steps.empty())
            return;
        // The disk gets every step written so far before the wait for the first.
        std::vector<std::pair<int, Step>> starts;
        for (Step &step : m_steps)
            if (!std::exchange(step.started, true) && !m_files.at(step.file).fuse)
                starts.emplace_back(m_files.at(step.file).fd, step);
        if (!starts.empty()) {
            lock.unlock();
            for (const auto &[fd, step] : starts)
                ::sync_file_range(fd, step.begin, step.end - step.begin, SYNC_FILE_RANGE_WRITE);
            lock.lock();
        }
        const Step first = m_steps.front();
        const File &file = m_files.at(first.file);
        const int fd = file.fd;
        const bool fuse = file.fuse;
        const qint64 from = file.onDisk;
        // One syncfs takes every step written before it; a range wait takes one step.
        const size_t count = fuse ? m_steps.size() : 1;
        const Clock::time_point busyFrom = std::max(m_lastDone, first.at);
        lock.unlock();
        const int rc = fuse ? ::syncfs(fd)
                            : ::sync_file_range(fd, from, first.end - from,
                                                SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE
                                                    | SYNC_FILE_RANGE_WAIT_AFTER);
        const int err = rc == 0 ? 0 : errno;
        const Clock::time_point now = Clock::now();
        lock.lock();
        qint64 bytes = 0;
        for (size_t k = 0; k < count; ++k) {
            const Step step = m_steps.front();
            m_steps.pop_front();
            const auto it = m_files.find(step.file);
            File &done = it->second;
            bytes += step.end - done.onDisk;
            done.onDisk = step.end;
            if (err && !done.error)
                done.error = err;
            if (done.released && done.onDisk >= done.written)
                drop(it);
        }
        m_ahead -= bytes;
        m_waited += count;
        m_lastDone = now;
        m_busyBytes += double(bytes);
        m_busySeconds += std::chrono::duration<double>(now - busyFrom).count();
        if (m_busySeconds > MeasuredSeconds) {
            m_busyBytes /= 2;
            m_busySeconds /= 2;
        }
        lock.unlock();
        m_changed.notify_all();
        lock.lock();
    }
}
