#include "playback/AudioStream.h"
#include "playback/AudioDecoder.h"
#include "playback/SongCache.h"
#include "platform/UsableCores.h"

#include <algorithm>
#include <thread>

namespace {
constexpr size_t RingSamples = size_t(AudioDecoder::Rate) * AudioDecoder::Channels; // one second
constexpr int64_t ChunkFrames = 4096;
// A song whose seeks decode more than this from a key frame (Monkey's Audio from its normal
// compression up: 1.7 s and more) is decoded ahead: on a busy core such a seek takes most of a
// device period and is heard a period later than any other kind's.
constexpr double DecodeAheadSeconds = 1.0;
} // namespace

AudioStream::AudioStream(std::unique_ptr<AudioDecoder> decoder)
    : m_decoder(std::move(decoder)), m_ring(RingSamples)
{
    m_length = m_decoder->lengthFrames();
    if (m_decoder->keyFrameSeconds() > DecodeAheadSeconds && m_length > 0 && m_length <= SongCache::MaxFrames)
        m_cache = std::make_unique<SongCache>(m_decoder->path(), m_length, m_decoder->keyFramePlaces(), usableCores());
    m_thread = std::thread([this] { decodeLoop(); });
}

AudioStream::~AudioStream()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
        ++m_generation; // also ends a seek in progress
    }
    m_wake.notify_all();
    m_thread.join();
}

int64_t AudioStream::readFrom(int64_t next, std::vector<int16_t> &chunk, bool &ended, int64_t &length,
                              uint64_t generation)
{
    if (m_cache) {
        const int64_t got = m_cache->read(next, ChunkFrames, chunk, ended);
        if (got > 0 || ended) {
            length = next + got;
            return got;
        }
        // Where the cache does not reach yet, the decoder goes on from there.
        const auto cancelled = [&] { return m_generation != generation; };
        if (m_decoder->position() != next) {
            if (cacheServes(next, cancelled))
                return readFrom(next, chunk, ended, length, generation);
            if (cancelled())
                return 0;
            m_decoder->seekTo(next, cancelled);
        }
    }
    const int64_t got = m_decoder->read(chunk, ChunkFrames);
    ended = got == 0 || m_decoder->atEnd();
    length = m_decoder->lengthFrames();
    return got;
}

bool AudioStream::cacheServes(int64_t frame, const std::function<bool()> &cancelled)
{
    // Where the cache is decoding, it is waited for: a seek of the decoder would decode the same
    // key frame from its start, no sooner, on the same cores.
    return m_cache && m_cache->waitFor(frame, cancelled);
}

void AudioStream::decodeLoop()
{
    std::vector<int16_t> chunk;
    int64_t next = 0; // the frame the ring takes next
    std::unique_lock lock(m_mutex);
    while (!m_quit) {
        if (m_seekTarget >= 0) {
            const int64_t target = m_seekTarget;
            m_seekTarget = -1;
            const uint64_t generation = m_generation;
            lock.unlock();
            next = target;
            const auto cancelled = [&] { return m_generation != generation; };
            if (m_decoder->position() != target && !cacheServes(target, cancelled) && !cancelled())
                m_decoder->seekTo(target, cancelled);
            lock.lock();
            continue;
        }
        if (m_decodeEnded || m_ring.size() - m_fill < size_t(ChunkFrames) * AudioDecoder::Channels) {
            if (m_decoder->scanPending()) {
                // The ring is full: time to read on for the exact length and the seek index.
                lock.unlock();
                const bool more = m_decoder->scanStep(256);
                const int64_t length = m_decoder->lengthFrames();
                lock.lock();
                if (!more && !m_decodeEnded)
                    m_length = length;
                continue;
            }
            m_wake.wait(lock);
            continue;
        }
        const uint64_t generation = m_generation;
        lock.unlock();
        chunk.clear();
        bool ended = false;
        int64_t length = 0;
        const int64_t got = readFrom(next, chunk, ended, length, generation);
        lock.lock();
        if (generation != m_generation || m_seekTarget >= 0)
            continue; // decoded before a seek: not wanted
        next += got;
        for (int16_t sample : chunk) {
            m_ring[(m_head + m_fill) % m_ring.size()] = sample;
            ++m_fill;
        }
        if (ended) {
            m_decodeEnded = true;
            m_length = length;
        }
    }
}

int AudioStream::mixInto(int16_t *out, int frames)
{
    std::lock_guard lock(m_mutex);
    if (!m_playing || m_paused)
        return 0;
    const size_t wanted = size_t(frames) * AudioDecoder::Channels;
    const size_t take = std::min(wanted, m_fill);
    for (size_t i = 0; i < take; ++i) {
        const int mixed = int(out[i]) + int(m_ring[m_head]);
        out[i] = int16_t(std::clamp(mixed, -32768, 32767));
        m_head = (m_head + 1) % m_ring.size();
    }
    m_fill -= take;
    m_position += int64_t(take / AudioDecoder::Channels);
    if (m_fill == 0 && m_decodeEnded) {
        m_playing = false; // the song has ended
        m_position = m_length;
    }
    m_wake.notify_one();
    return int(take / AudioDecoder::Channels);
}

void AudioStream::seekLocked(int64_t frame)
{
    frame = std::max<int64_t>(frame, 0);
    ++m_generation;
    m_seekTarget = frame;
    m_head = 0;
    m_fill = 0;
    m_position = frame;
    m_decodeEnded = false;
    if (m_cache)
        m_cache->want(frame);
    m_wake.notify_one();
}

void AudioStream::play(bool restart)
{
    std::lock_guard lock(m_mutex);
    if (restart || (!m_playing && m_decodeEnded && m_fill == 0))
        seekLocked(0);
    m_playing = true;
    m_paused = false;
}

bool AudioStream::pause()
{
    std::lock_guard lock(m_mutex);
    if (!m_playing || m_paused)
        return false;
    m_paused = true;
    return true;
}

void AudioStream::stop()
{
    std::lock_guard lock(m_mutex);
    m_playing = false;
    m_paused = false;
}

AudioStream::State AudioStream::state() const
{
    std::lock_guard lock(m_mutex);
    if (m_paused)
        return Paused;
    return m_playing ? Playing : Stopped;
}

bool AudioStream::decodedAhead() const
{
    return m_cache && m_cache->complete();
}

int64_t AudioStream::lengthFrames() const
{
    std::lock_guard lock(m_mutex);
    return m_length;
}

int64_t AudioStream::positionFrames() const
{
    std::lock_guard lock(m_mutex);
    return m_position;
}

void AudioStream::setPositionFrames(int64_t frame)
{
    std::lock_guard lock(m_mutex);
    // A song whose headers give no length can still be sought; its end is found by decoding.
    seekLocked(m_length > 0 ? std::min(frame, m_length) : frame);
}
