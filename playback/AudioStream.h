#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class AudioDecoder;
class SongCache;

// One playing song: a decoder thread fills a ring of samples that the device's callback
// drains. Positions and lengths are frames at 44100 Hz. Every call but mixInto comes from
// the interface thread and only ever waits for the short ring lock.
class AudioStream
{
public:
    // The channel states as the engine reports them.
    enum State { Stopped = 0, Playing = 1, Paused = 3 };

    // A song whose seeks decode long from a key frame is also decoded ahead into a cache,
    // which plays and seeks wherever it holds the song.
    explicit AudioStream(std::unique_ptr<AudioDecoder> decoder);
    ~AudioStream();
    AudioStream(const AudioStream &) = delete;
    AudioStream &operator=(const AudioStream &) = delete;

    // restart, or a song that has ended, plays from the start.
    void play(bool restart);
    // Only a playing stream pauses; false otherwise.
    bool pause();
    void stop();
    State state() const;

    // Whether the song is decoded ahead, all of it (only a song whose seeks are slow is).
    bool decodedAhead() const;

    int64_t lengthFrames() const;
    int64_t positionFrames() const;
    void setPositionFrames(int64_t frame);

    // The device's callback: adds this stream's next frames to out (interleaved stereo).
    // Returns the frames it gave.
    int mixInto(int16_t *out, int frames);

private:
    void decodeLoop();
    // Appends the next frames from frame next on to chunk, from the cache where it holds them;
    // ended at the song's end, with its length.
    int64_t readFrom(int64_t next, std::vector<int16_t> &chunk, bool &ended, int64_t &length, uint64_t generation);
    // Whether the cache holds frame, or will before the decoder could seek there: then it is
    // waited for (until cancelled).
    bool cacheServes(int64_t frame, const std::function<bool()> &cancelled);
    void seekLocked(int64_t frame);

    std::unique_ptr<AudioDecoder> m_decoder; // the decoder thread's alone once it runs
    std::unique_ptr<SongCache> m_cache;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<int16_t> m_ring;
    size_t m_head = 0; // next sample to play
    size_t m_fill = 0; // samples waiting
    int64_t m_position = 0;
    int64_t m_length = 0;
    int64_t m_seekTarget = -1;
    bool m_decodeEnded = false;
    bool m_playing = false;
    bool m_paused = false;
    bool m_quit = false;
    std::atomic<uint64_t> m_generation{0}; // changes with every seek; older samples are dropped
    std::thread m_thread;
};
