#pragma once
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

// A song decoded ahead into memory, for songs whose seeks must decode seconds of audio from a key
// frame (Monkey's Audio at its highest compressions: a frame holds almost seven seconds): a seek
// into what is decoded is heard at once. A few threads, each with a decoder of its own, decode a
// part of the song each, from its start exactly as playing through gives it. Frames are those of
// AudioDecoder's output form.
class SongCache
{
public:
    // The most that is held (about 24 minutes); a longer song is sought by its decoder alone.
    static constexpr int64_t MaxFrames = int64_t(64) << 20;

    // Starts decoding the song at path, lengthFrames long by its headers.
    SongCache(const QString &path, int64_t lengthFrames, int parts);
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

private:
    struct Part
    {
        int64_t begin = 0;
        int64_t end = 0;
        std::atomic<int64_t> filled{0}; // frames from begin on
        std::atomic<bool> ended{false}; // the song ends at begin + filled
        std::atomic<bool> done{false};
    };

    void decode(Part &part);
    const Part *partOf(int64_t frame) const;

    QString m_path;
    int64_t m_frames;
    std::unique_ptr<int16_t[]> m_samples; // uninitialised: only what is filled is read
    std::vector<std::unique_ptr<Part>> m_parts;
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};
