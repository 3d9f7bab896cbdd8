#pragma once
#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class AudioDecoder;

// A song decoded ahead into memory, for songs whose seeks must decode seconds of audio from a key
// frame (Monkey's Audio at its highest compressions: a frame holds up to 27 s): a seek into what
// is decoded is heard at once. The song is cut into parts that begin on key frames, one key frame
// each, so no part decodes audio before its start; a few threads, each with a decoder of its own,
// take them from a queue, the part holding the latest wanted frame first and then the parts after
// it. Frames are those of AudioDecoder's output form, exactly as playing through gives them.
class SongCache
{
public:
    // The most that is held (about 24 minutes); a longer song is sought by its decoder alone.
    static constexpr int64_t MaxFrames = int64_t(64) << 20;
    // Decoders at work or set aside at once, the threads' included.
    static constexpr int MaxDecoders = 4;

    // Starts decoding the song at path, lengthFrames long by its headers, on up to threads threads
    // (at most MaxDecoders - 1). keyFrames are where parts may begin (AudioDecoder::keyFramePlaces);
    // held caps what is held (MaxFrames; less only to try a song longer than the cache).
    SongCache(const QString &path, int64_t lengthFrames, const std::vector<int64_t> &keyFrames, int threads,
              int64_t held = MaxFrames);
    ~SongCache(); // stops the decoding
    SongCache(const SongCache &) = delete;
    SongCache &operator=(const SongCache &) = delete;

    // Whether frame is decoded, or is where the song ends.
    bool holds(int64_t frame) const;
    // Appends up to maxFrames decoded frames from frame on to out and returns how many; 0 when
    // frame is not decoded yet. atEnd tells that the song ends at frame.
    int64_t read(int64_t frame, int64_t maxFrames, std::vector<int16_t> &out, bool &atEnd) const;
    // Whether every part is decoded (or has given up).
    bool complete() const;

    // A seek to frame: its part is decoded next, before any other not begun, by a thread that
    // sets its own part aside for it if none is free; then the parts after it.
    void want(int64_t frame);
    // Waits while frame's part is being decoded, or is about to be, until frame is decoded: true
    // then. False at once where the cache will not have it soon, and once cancelled says so.
    bool waitFor(int64_t frame, const std::function<bool()> &cancelled);

private:
    enum class State { Waiting, Running, Done };
    struct Part
    {
        int64_t begin = 0;
        int64_t end = 0;
        std::atomic<int64_t> filled{0}; // frames from begin on
        std::atomic<bool> ended{false}; // the song ends at begin + filled
        State state = State::Waiting;
        std::unique_ptr<AudioDecoder> decoder; // of a part set aside part-way
    };

    void work();
    // Decodes part on from where it stands; when it sets the part aside for the wanted one,
    // returns that one, taken.
    Part *decode(Part &part, std::unique_ptr<AudioDecoder> &decoder);
    // The waiting part to take next: the wanted one, then those after it, then from the start.
    Part *nextPart();
    size_t indexOf(int64_t frame) const;
    const Part *partOf(int64_t frame) const;
    // The part gives up: the song's data ends before it, or its decoder fails.
    void giveUp(Part &part);
    void published();

    QString m_path;
    int64_t m_frames;
    std::unique_ptr<int16_t[]> m_samples; // uninitialised: only what is filled is read
    std::vector<std::unique_ptr<Part>> m_parts;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_yield{false}; // the wanted part waits for a thread to set its own aside
    std::atomic<int64_t> m_dataEnd{INT64_MAX}; // where a part found the song's data to end
    mutable std::mutex m_mutex; // the parts' states and decoders, the queue
    std::condition_variable m_progress;
    size_t m_wanted = 0;
    int m_setAside = 0;
    int m_maxSetAside = 0;
    std::vector<std::thread> m_threads;
};
