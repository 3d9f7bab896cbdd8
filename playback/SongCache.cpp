#include "playback/SongCache.h"
#include "playback/AudioDecoder.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <sys/resource.h>
#include <unistd.h>

namespace {
constexpr int64_t ChunkFrames = 16384;
} // namespace

SongCache::SongCache(const QString &path, int64_t lengthFrames, int parts)
    : m_path(path), m_frames(std::clamp<int64_t>(lengthFrames, 0, MaxFrames))
{
    // Without the memory the song is sought by its decoder, as any other.
    m_samples.reset(m_frames > 0 ? new (std::nothrow) int16_t[size_t(m_frames) * AudioDecoder::Channels] : nullptr);
    if (!m_samples)
        return;
    parts = int(std::clamp<int64_t>(parts, 1, std::max<int64_t>(1, m_frames / AudioDecoder::Rate)));
    for (int i = 0; i < parts; ++i) {
        auto part = std::make_unique<Part>();
        part->begin = m_frames * i / parts;
        part->end = m_frames * (i + 1) / parts;
        m_parts.push_back(std::move(part));
    }
    for (const auto &part : m_parts)
        m_threads.emplace_back([this, p = part.get()] { decode(*p); });
}

SongCache::~SongCache()
{
    m_stop = true;
    for (std::thread &t : m_threads)
        t.join();
}

void SongCache::decode(Part &part)
{
    // The window and the playing song come first.
    ::setpriority(PRIO_PROCESS, ::gettid(), 5);
    const auto stop = [this] { return m_stop.load(std::memory_order_relaxed); };
    AudioDecoder decoder;
    // A part the decoder cannot reach (a file whose data ends early) stays empty: its frames are
    // left to the playing decoder, which finds the end itself.
    if (!decoder.open(m_path) || (part.begin > 0 && !decoder.seekTo(part.begin, stop))
        || decoder.position() != part.begin) {
        part.done = true;
        return;
    }
    std::vector<int16_t> chunk;
    int64_t at = part.begin;
    while (at < part.end && !stop()) {
        chunk.clear();
        const int64_t got = decoder.read(chunk, std::min(ChunkFrames, part.end - at));
        if (got == 0)
            break;
        std::memcpy(m_samples.get() + at * AudioDecoder::Channels, chunk.data(), size_t(got) * AudioDecoder::FrameBytes);
        at += got;
        part.filled.store(at - part.begin, std::memory_order_release);
    }
    // The last part also asks whether the song ends where its headers say; one that goes on
    // is played on by the decoder.
    chunk.clear();
    if (!stop() && (at < part.end || (&part == m_parts.back().get() && decoder.read(chunk, 1) == 0)))
        part.ended.store(true, std::memory_order_release);
    part.done.store(true, std::memory_order_release);
}

const SongCache::Part *SongCache::partOf(int64_t frame) const
{
    // The song's end, and anything after it, is the last part's.
    for (const auto &part : m_parts)
        if (frame >= part->begin && (frame < part->end || part == m_parts.back()))
            return part.get();
    return nullptr;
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
    return std::all_of(m_parts.begin(), m_parts.end(),
                       [](const auto &part) { return part->done.load(std::memory_order_acquire); });
}
