#pragma once
#include "playback/SongInput.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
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

    // False when the path is no regular file, no demuxer or audio decoder accepts it, or its
    // rate or channel count is beyond what a song has. Reads only the file's headers.
    bool open(const QString &path);
    void close();
    bool isOpen() const { return m_codec != nullptr; }
    QString path() const { return m_path; }

    // Frames the file holds, from its headers; refined by scanStep, and once the end has been
    // decoded, the exact count.
    int64_t lengthFrames() const { return m_length; }
    // Whether a seek decodes seconds of audio from its key frame: Monkey's Audio at its highest
    // compressions puts almost seven seconds in a frame, and a frame decodes only from its start.
    bool slowSeeks() const;
    // The audio a seek may decode from its key frame before the target, in seconds: the length
    // of a Monkey's Audio frame (1.7 s at normal compression); 0 where key frames lie close.
    double keyFrameSeconds() const;
    // For each key frame of a Monkey's Audio song, in order, the first frame a seek reaches by
    // decoding from that key frame alone (a few frames in, for the resampler's start); empty
    // for other kinds.
    std::vector<int64_t> keyFramePlaces() const;
    // Frames handed out since the start of the song.
    int64_t position() const { return m_position; }
    bool atEnd() const { return m_ended && m_pending.empty(); }

    // Appends up to maxFrames decoded frames to out; returns how many (0 only at the end).
    int64_t read(std::vector<int16_t> &out, int64_t maxFrames);
    // Continues from frame target with the very samples that playing through gives there:
    // a key-frame seek before it, then decoding and dropping up to it. False on a failure.
    // cancelled, asked now and then, gives up a long seek that is no longer wanted.
    bool seekTo(int64_t target, const std::function<bool()> &cancelled = {});

    // Raw frame streams (MP3, ADTS) carry no index and often only a guessed length: a second
    // handle reads their packets without decoding, a slice at a time, for the exact length
    // and the seek index. True while there is more to read.
    bool scanPending() const { return bool(m_scan); }
    bool scanStep(int packets);

private:
    struct Form
    {
        int rate = 0;
        int format = -1;
        uint64_t layoutMask = 0;
        int channels = 0;
        bool operator==(const Form &) const = default;
    };

    // What a key-frame seek decodes before its target, in source samples.
    struct Preroll
    {
        int64_t inPeriod = 1;  // source samples in one period where the two rates line up
        int64_t outPeriod = 1; // output frames in it
        int64_t codec = 0;     // before the decoder's samples are exact
        int64_t filter = 0;    // before the resampler's are
    };
    Preroll preroll() const;
    bool openCodec();
    void startScan();
    void stopScan();
    // Decodes the next packet's frame into m_frame; false at the end or on a failure.
    bool receiveFrame();
    // Decodes the next packet into m_pending; false at the end or on a failure.
    bool decodeMore();
    // Converts frame from its sample skip on; a frame whose form the resampler cannot take
    // is left out. False when the resampler fails.
    bool convert(const AVFrame *frame, int skip = 0);
    bool resamplerFor(const AVFrame *frame);
    void drainResampler();
    bool reopen();
    bool decodeForward(int64_t target, const std::function<bool()> &cancelled);
    bool keyFrameSeek(int64_t target, const std::function<bool()> &cancelled);
    int64_t sourceIndex(const AVFrame *frame) const;

    QString m_path;
    SongInput m_input;
    AVFormatContext *m_format = nullptr; // m_input's
    AVCodecContext *m_codec = nullptr;
    SwrContext *m_swr = nullptr;
    Form m_form;
    AVPacket *m_packet = nullptr;
    AVFrame *m_frame = nullptr;
    int m_stream = -1;
    int m_sourceRate = 0;
    bool m_lossless = false;
    bool m_flushing = false;
    bool m_ended = false;
    bool m_haveBase = false;
    int64_t m_basePts = 0; // of the first frame decoded from the start
    int m_baseSamples = 0; // and its size
    int64_t m_length = 0;
    int64_t m_position = 0;
    std::vector<int16_t> m_pending; // decoded, not yet handed out
    size_t m_pendingStart = 0;      // in samples

    // The packet scan: its own handle, the packet time counted so far, and seek points.
    struct SeekPoint
    {
        int64_t pos;
        int64_t dts;
    };
    std::unique_ptr<SongInput> m_scan;
    AVPacket *m_scanPacket = nullptr;
    bool m_countLength = false;
    int64_t m_scanned = 0; // packet time read, in the stream's time base
    int64_t m_scanStep = 0; // between the last two packets that carry no duration
    int64_t m_scannedDts = INT64_MIN;
    std::vector<SeekPoint> m_seekPoints;
};
