#include "playback/SongCache.h"
#include "playback/AudioDecoder.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <sys/resource.h>
#include <unistd.h>

namespace {
// What a thread decodes between looks at the queue: a few milliseconds even at insane compression.
constexpr int64_t ChunkFrames = 4096;
} // namespace

SongCache::SongCache(const QString &path, int64_t lengthFrames, const std::vector<int64_t> &keyFrames, int threads,
                     int64_t held)
    : m_path(path), m_frames(std::clamp<int64_t>(lengthFrames, 0, std::min(held, MaxFrames)))
{
    // Without the memory the song is sought by its decoder, as any other.
    m_samples.reset(m_frames > 0 ? new (std::nothrow) int16_t[size_t(m_frames) * AudioDecoder::Channels] : nullptr);
    if (!m_samples)
        return;
    std::vector<int64_t> begins{0};
    for (int64_t key : keyFrames)
        if (key > begins.back() && key < m_frames)
            begins.push_back(key);
    for (size_t i = 0; i < begins.size(); ++i) {
        auto part = std::make_unique<Part>();
        part->begin = begins[i];
        part->end = i + 1 < begins.size() ? begins[i + 1] : m_frames;
        m_parts.push_back(std::move(part));
    }
    threads = std::clamp(threads, 1, std::min(MaxDecoders - 1, int(m_parts.size())));
    m_maxSetAside = MaxDecoders - threads;
    for (int i = 0; i < threads; ++i)
        m_threads.emplace_back([this] { work(); });
}

SongCache::~SongCache()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_progress.notify_all();
    for (std::thread &t : m_threads)
        t.join();
}

void SongCache::work()
{
    // The window and the playing song come first.
    ::setpriority(PRIO_PROCESS, ::gettid(), 5);
    std::unique_ptr<AudioDecoder> decoder; // left where the last part ended: the next one may go on
    std::unique_lock lock(m_mutex);
    Part *taken = nullptr; // the wanted part, taken when this thread set its own aside
    while (!m_stop) {
        Part *part = taken ? taken : nextPart();
        if (!part)
            break;
        part->state = State::Running;
        if (part->decoder) {
            decoder = std::move(part->decoder);
            --m_setAside;
        }
        lock.unlock();
        taken = decode(*part, decoder);
        lock.lock();
    }
}

SongCache::Part *SongCache::decode(Part &part, std::unique_ptr<AudioDecoder> &decoder)
{
    const auto stop = [&] {
        return m_stop.load(std::memory_order_relaxed) || m_dataEnd.load(std::memory_order_relaxed) <= part.begin;
    };
    int64_t at = part.begin + part.filled.load(std::memory_order_relaxed);
    if (!decoder || decoder->position() != at) {
        // A fresh decoder, or one left where another part ended.
        if (!decoder) {
            decoder = std::make_unique<AudioDecoder>();
            if (!decoder->open(m_path)) {
                decoder.reset();
                giveUp(part);
                return nullptr;
            }
        }
        // A part the decoder cannot reach (a file whose data ends early) stays empty: its frames
        // are left to the playing decoder, which finds the end itself.
        if (!decoder->seekTo(at, stop) || decoder->position() != at) {
            decoder.reset();
            giveUp(part);
            return nullptr;
        }
    }
    std::vector<int16_t> chunk;
    while (at < part.end && !stop()) {
        if (m_yield.load(std::memory_order_relaxed)) {
            std::lock_guard lock(m_mutex);
            // Asked again under the lock: one thread only sets its part aside.
            Part &wanted = *m_parts[m_wanted];
            if (m_yield && wanted.state == State::Waiting && m_setAside < m_maxSetAside) {
                part.state = State::Waiting;
                part.decoder = std::move(decoder);
                ++m_setAside;
                m_yield = false;
                // Taken at once, so that no one finds it waiting with no thread coming.
                wanted.state = State::Running;
                return &wanted;
            }
            m_yield = false;
        }
        chunk.clear();
        const int64_t got = decoder->read(chunk, std::min(ChunkFrames, part.end - at));
        if (got == 0)
            break;
        std::memcpy(m_samples.get() + at * AudioDecoder::Channels, chunk.data(), size_t(got) * AudioDecoder::FrameBytes);
        at += got;
        part.filled.store(at - part.begin, std::memory_order_release);
        published();
    }
    if (m_stop)
        return nullptr;
    if (m_dataEnd.load() <= part.begin) {
        giveUp(part); // another part found the data to end before this one
        return nullptr;
    }
    if (at < part.end) {
        // The song's data ends here: the parts after it hold nothing.
        m_dataEnd = std::min(m_dataEnd.load(), at);
        part.ended.store(true, std::memory_order_release);
        giveUp(part);
        return nullptr;
    }
    // The last part also asks whether the song ends where its headers say; one that goes on
    // is played on by the decoder.
    chunk.clear();
    if (&part == m_parts.back().get() && decoder->read(chunk, 1) == 0)
        part.ended.store(true, std::memory_order_release);
    {
        std::lock_guard lock(m_mutex);
        part.state = State::Done;
    }
    published();
    return nullptr;
}

void SongCache::giveUp(Part &part)
{
    {
        std::lock_guard lock(m_mutex);
        part.state = State::Done;
        const int64_t dataEnd = m_dataEnd;
        for (const auto &p : m_parts)
            if (p->state == State::Waiting && p->begin >= dataEnd) {
                p->state = State::Done;
                if (p->decoder) {
                    p->decoder.reset();
                    --m_setAside;
                }
            }
    }
    m_progress.notify_all();
}

void SongCache::published()
{
    // Taken once, so that a waiter that has just found the frame missing is waiting by now.
    {
        std::lock_guard lock(m_mutex);
    }
    m_progress.notify_all();
}

SongCache::Part *SongCache::nextPart()
{
    Part *next = nullptr;
    size_t best = m_parts.size();
    for (size_t i = 0; i < m_parts.size(); ++i) {
        const size_t rank = (i + m_parts.size() - m_wanted) % m_parts.size();
        if (m_parts[i]->state == State::Waiting && rank < best) {
            best = rank;
            next = m_parts[i].get();
        }
    }
    return next;
}

void SongCache::want(int64_t frame)
{
    if (m_parts.empty())
        return;
    {
        std::lock_guard lock(m_mutex);
        m_wanted = indexOf(frame);
        const bool running = std::any_of(m_parts.begin(), m_parts.end(),
                                         [](const auto &p) { return p->state == State::Running; });
        if (m_parts[m_wanted]->state == State::Waiting && running && m_setAside < m_maxSetAside)
            m_yield = true;
    }
    m_progress.notify_all(); // also wakes a wait for the frame sought before
}

bool SongCache::waitFor(int64_t frame, const std::function<bool()> &cancelled)
{
    if (m_parts.empty())
        return false;
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (holds(frame))
            return true;
        if (m_stop || (cancelled && cancelled()))
            return false;
        const size_t i = indexOf(frame);
        const Part &part = *m_parts[i];
        if (frame >= part.end)
            return false; // past what the cache holds
        const bool running = std::any_of(m_parts.begin(), m_parts.end(),
                                         [](const auto &p) { return p->state == State::Running; });
        // A wanted part that waits is taken within a chunk: a thread sets its own aside for it,
        // or one is about to take it.
        const bool coming = part.state == State::Running
                            || (part.state == State::Waiting && i == m_wanted && (m_yield || !running));
        if (!coming)
            return false;
        m_progress.wait_for(lock, std::chrono::milliseconds(5));
    }
}

size_t SongCache::indexOf(int64_t frame) const
{
    const auto after = std::upper_bound(m_parts.begin(), m_parts.end(), frame,
                                        [](int64_t f, const auto &part) { return f < part->begin; });
    return after == m_parts.begin() ? 0 : size_t(after - m_parts.begin() - 1);
}

const SongCache::Part *SongCache::partOf(int64_t frame) const
{
    // The song's end, and anything after it, is the last part's.
    if (m_parts.empty() || frame < 0)
        return nullptr;
    return m_parts[indexOf(frame)].get();
}

int64_t SongCache::read(int64_t frame, int64_t maxFrames, std::vector<int16_t> &out, bool &atEnd) const
{
    atEnd = false;
    const Part *part = partOf(frame);
    if (!part || maxFrames <= 0)
        return 0;
    // Read first: once a part has ended, its count is final.
    const bool ended = part->ended.load(std::memory_order_acquire);
    const int64_t filledTo = part->begin + part->filled.load(std::memory_order_acquire);
    if (frame >= filledTo) {
        atEnd = ended;
        return 0;
    }
    const int64_t n = std::min(maxFrames, filledTo - frame);
    const int16_t *from = m_samples.get() + frame * AudioDecoder::Channels;
    out.insert(out.end(), from, from + n * AudioDecoder::Channels);
    return n;
}

bool SongCache::holds(int64_t frame) const
{
    const Part *part = partOf(frame);
    if (!part)
        return false;
    const bool ended = part->ended.load(std::memory_order_acquire);
    return ended || frame < part->begin + part->filled.load(std::memory_order_acquire);
}

bool SongCache::complete() const
{
    std::lock_guard lock(m_mutex);
    return std::all_of(m_parts.begin(), m_parts.end(), [](const auto &part) { return part->state == State::Done; });
}
