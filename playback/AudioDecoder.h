#pragma once
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

struct AVFormatContext;
struct AVCodecContext;
struct AVPacket;
struct AVFrame;
struct SwrContext;

// One song file decoded by FFmpeg into the engine's output form: 44100 Hz, two channels,
// signed 16-bit samples, interleaved. Positions count frames (one sample per channel).
class AudioDecoder
{
public:
    static constexpr int Rate = 44100;
    static constexpr int Channels = 2;
    static constexpr int FrameBytes = Channels * 2;

    AudioDecoder() = default;
    ~AudioDecoder();
    AudioDecoder(const AudioDecoder &) = delete;
    AudioDecoder &operator=(const AudioDecoder &) = delete;

    // False when no demuxer or audio decoder accepts the file.
    bool open(const QString &path);
    void close();
    bool isOpen() const { return m_codec != nullptr; }

    // Frames the file holds, from its headers; once the end has been decoded, the exact count.
    int64_t lengthFrames() const { return m_length; }
    // Frames handed out since the start of the song.
    int64_t position() const { return m_position; }
    bool atEnd() const { return m_ended && m_pending.empty(); }

    // Appends up to maxFrames decoded frames to out; returns how many (0 only at the end).
    int64_t read(std::vector<int16_t> &out, int64_t maxFrames);
    // Continues from frame target: decodes and drops up to it (from the start again when it
    // lies behind), so the samples are the same as when played through. False on a failure.
    // cancelled, asked now and then, gives up a long seek that is no longer wanted.
    bool seekTo(int64_t target, const std::function<bool()> &cancelled = {});

private:
    bool openCodec();
    // Decodes the next packet into m_pending; false at the end or on a failure.
    bool decodeMore();
    bool convert(const AVFrame *frame);
    void drainResampler();

    QString m_path;
    AVFormatContext *m_format = nullptr;
    AVCodecContext *m_codec = nullptr;
    SwrContext *m_swr = nullptr;
    AVPacket *m_packet = nullptr;
    AVFrame *m_frame = nullptr;
    int m_stream = -1;
    bool m_flushing = false;
    bool m_ended = false;
    int64_t m_length = 0;
    int64_t m_position = 0;
    std::vector<int16_t> m_pending; // decoded, not yet handed out
    size_t m_pendingStart = 0;      // in samples
};
