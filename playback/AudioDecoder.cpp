#include "playback/AudioDecoder.h"


extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>
#include <numeric>

namespace {

// What a song can have; a header beyond these is damaged. Too high a rate makes the resampler
// build gigantic tables, too low a one makes every source sample tens of thousands of output
// frames (a damaged APE header of 1 Hz asked for gigabytes).
constexpr int MinRate = 1000;
constexpr int MaxRate = 768000;
constexpr int MaxChannels = 8;

// Lossy decoders give exact samples only some frames after a seek (overlapping transforms,
// the MP3 bit reservoir): this much of the source is decoded and dropped first.
constexpr int64_t LossyPreroll = 16384;
// The resampler's filter reaches this far back; its first outputs after a restart differ.
constexpr int64_t FilterPreroll = 256;
// Forward jumps this short are decoded through.
constexpr int64_t DecodeThrough = AudioDecoder::Rate / 4;
// AAC fills some bands with noise from one generator that runs through the whole song, so
// only decoding through repeats those samples exactly; it is done where it is quick.
constexpr int64_t NoiseReach = 3 * AudioDecoder::Rate;
// A seek that decodes more than this from its key frame is not heard at once.
constexpr double SlowSeekSeconds = 2.0;
// One seek point for this much packet time (seconds): fine enough, and FFmpeg's index of a
// long file stays far below the size at which it starts thinning it out.
constexpr double SeekPointSpacing = 0.25;

bool formIsPlayable(int rate, int channels)
{
    return rate >= MinRate && rate <= MaxRate && channels >= 1 && channels <= MaxChannels;
}

bool isLossless(AVCodecID id)
{
    switch (id) {
    case AV_CODEC_ID_FLAC:
    case AV_CODEC_ID_APE:
    case AV_CODEC_ID_ALAC:
    case AV_CODEC_ID_WAVPACK:
    case AV_CODEC_ID_TTA:
        return true;
    default: {
        const AVCodecDescriptor *d = avcodec_descriptor_get(id);
        return d && (d->props & AV_CODEC_PROP_LOSSLESS) && !(d->props & AV_CODEC_PROP_LOSSY);
    }
    }
}

// Raw frame streams, whose only seek is FFmpeg's index of packets already read.
bool isRawFrameStream(const AVFormatContext *format)
{
    const char *name = format->iformat->name;
    return std::strcmp(name, "mp3") == 0 || std::strcmp(name, "aac") == 0;
}

int64_t framePts(const AVFrame *frame)
{
    return frame->pts != AV_NOPTS_VALUE ? frame->pts : frame->best_effort_timestamp;
}

} // namespace

AudioDecoder::~AudioDecoder()
{
    close();
}

void AudioDecoder::close()
{
    stopScan();
    m_seekPoints.clear();
    m_countLength = false;
    swr_free(&m_swr);
    m_form = {};
    avcodec_free_context(&m_codec);
    m_input.close();
    m_format = nullptr;
    av_packet_free(&m_packet);
    av_frame_free(&m_frame);
    m_stream = -1;
    m_flushing = false;
    m_ended = false;
    m_haveBase = false;
    m_position = 0;
    m_pending.clear();
    m_pendingStart = 0;
}

bool AudioDecoder::open(const QString &path)
{
    // FFmpeg's notes on every odd file are of no use to the user.
    static const bool quiet = (av_log_set_level(AV_LOG_ERROR), true);
    (void)quiet;
    close();
    m_path = path;
    if (!openCodec()) {
        close();
        return false;
    }
    const AVStream *stream = m_format->streams[m_stream];
    m_length = 0;
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        m_length = av_rescale_q(stream->duration, stream->time_base, AVRational{1, Rate});
    if (m_length <= 0 && m_format->duration > 0)
        m_length = av_rescale(m_format->duration, Rate, AV_TIME_BASE);
    // A length guessed from the bit rate, or one from headers of a file whose data ends
    // early (an unfinished download), is counted exactly later, on the decoder's thread.
    m_countLength = m_format->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE || m_input.endsEarly();
    if (m_countLength || isRawFrameStream(m_format))
        startScan();
    return true;
}

bool AudioDecoder::slowSeeks() const
{
    return keyFrameSeconds() > SlowSeekSeconds;
}

double AudioDecoder::keyFrameSeconds() const
{
    if (!m_codec || m_codec->codec_id != AV_CODEC_ID_APE)
        return 0;
    // The demuxer lists every frame as a key frame; a song shorter than one frame (insane
    // compression puts 27 s in one) has a single one.
    AVStream *stream = m_format->streams[m_stream];
    const int entries = avformat_index_get_entries_count(stream);
    if (entries < 1)
        return 0;
    const int64_t first = avformat_index_get_entry(stream, 0)->timestamp;
    return entries > 1 ? double(avformat_index_get_entry(stream, 1)->timestamp - first) * av_q2d(stream->time_base)
                       : double(m_length) / Rate;
}

std::vector<int64_t> AudioDecoder::keyFramePlaces() const
{
    std::vector<int64_t> places;
    if (!m_codec || m_codec->codec_id != AV_CODEC_ID_APE)
        return places;
    AVStream *stream = m_format->streams[m_stream];
    const int entries = avformat_index_get_entries_count(stream);
    if (entries < 1)
        return places;
    // The least target that keyFrameSeek serves from the key frame at source sample key.
    const Preroll p = preroll();
    const int64_t first = avformat_index_get_entry(stream, 0)->timestamp;
    for (int i = 0; i < entries; ++i) {
        const int64_t key = av_rescale_q(avformat_index_get_entry(stream, i)->timestamp - first, stream->time_base,
                                         AVRational{1, m_sourceRate});
        const int64_t start = (key + p.codec + p.inPeriod - 1) / p.inPeriod * p.inPeriod;
        const int64_t source = std::max(key + p.codec + p.filter + 1, start + p.filter);
        // One more for the rounding of the target to the source rate.
        const int64_t place = i == 0 ? 0 : av_rescale_rnd(source, Rate, m_sourceRate, AV_ROUND_UP) + 1;
        if (places.empty() || place > places.back())
            places.push_back(place);
    }
    return places;
}

AudioDecoder::Preroll AudioDecoder::preroll() const
{
    // The resampler gives the same samples as when played through only when it starts where
    // the two rates line up: every inPeriod source samples, outPeriod output frames.
    const int64_t g = std::gcd(int64_t(m_sourceRate), int64_t(Rate));
    Preroll p;
    p.inPeriod = m_sourceRate / g;
    p.outPeriod = Rate / g;
    p.codec = m_lossless ? 0 : LossyPreroll;
    p.filter = m_sourceRate != Rate ? FilterPreroll + p.inPeriod : 0;
    return p;
}

bool AudioDecoder::openCodec()
{
    if (!m_input.open(m_path))
        return false;
    m_format = m_input.format();
    const AVCodec *decoder = nullptr;
    m_stream = av_find_best_stream(m_format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (m_stream < 0 || !decoder)
        return false;
    const AVCodecParameters *par = m_format->streams[m_stream]->codecpar;
    if (!formIsPlayable(par->sample_rate, par->ch_layout.nb_channels))
        return false;
    for (unsigned i = 0; i < m_format->nb_streams; ++i)
        if (int(i) != m_stream)
            m_format->streams[i]->discard = AVDISCARD_ALL;
    m_codec = avcodec_alloc_context3(decoder);
    if (!m_codec || avcodec_parameters_to_context(m_codec, par) < 0)
        return false;
    m_codec->pkt_timebase = m_format->streams[m_stream]->time_base;
    if (avcodec_open2(m_codec, decoder, nullptr) < 0) {
        avcodec_free_context(&m_codec);
        return false;
    }
    if (!formIsPlayable(m_codec->sample_rate, m_codec->ch_layout.nb_channels)) {
        avcodec_free_context(&m_codec);
        return false;
    }
    m_sourceRate = m_codec->sample_rate;
    m_lossless = isLossless(m_codec->codec_id);
    for (const SeekPoint &p : m_seekPoints)
        av_add_index_entry(m_format->streams[m_stream], p.pos, p.dts, 0, 0, AVINDEX_KEYFRAME);
    m_packet = av_packet_alloc();
    m_frame = av_frame_alloc();
    return m_packet && m_frame;
}

void AudioDecoder::startScan()
{
    m_scan = std::make_unique<SongInput>();
    m_scanPacket = av_packet_alloc();
    if (!m_scanPacket || !m_scan->open(m_path) || m_stream >= int(m_scan->format()->nb_streams)) {
        stopScan();
        return;
    }
    AVFormatContext *scan = m_scan->format();
    for (unsigned i = 0; i < scan->nb_streams; ++i)
        if (int(i) != m_stream)
            scan->streams[i]->discard = AVDISCARD_ALL;
    m_scanned = 0;
    m_scanStep = 0;
    m_scannedDts = INT64_MIN;
}

void AudioDecoder::stopScan()
{
    m_scan.reset();
    av_packet_free(&m_scanPacket);
}

bool AudioDecoder::scanStep(int packets)
{
    if (!m_scan)
        return false;
    AVFormatContext *scan = m_scan->format();
    const AVRational tb = scan->streams[m_stream]->time_base;
    const int64_t spacing = std::max<int64_t>(1, int64_t(SeekPointSpacing * tb.den / std::max(1, tb.num)));
    const bool index = isRawFrameStream(scan);
    for (int i = 0; i < packets; ++i) {
        if (av_read_frame(scan, m_scanPacket) < 0) {
            // Packets without a duration (APE) are counted by the steps between them, the
            // last taken as long as the one before.
            m_scanned += m_scanStep;
            if (m_countLength && m_scanned > 0)
                m_length = av_rescale_q(m_scanned, tb, AVRational{1, Rate});
            stopScan();
            return false;
        }
        const AVPacket *p = m_scanPacket;
        if (p->stream_index == m_stream) {
            if (p->duration > 0) {
                m_scanned += p->duration;
            } else if (p->dts != AV_NOPTS_VALUE && m_scannedDts != INT64_MIN && p->dts > m_scannedDts) {
                m_scanStep = p->dts - m_scannedDts;
                m_scanned += m_scanStep;
            }
            if (index && p->pos >= 0 && p->dts != AV_NOPTS_VALUE && (p->flags & AV_PKT_FLAG_KEY)
                && (m_seekPoints.empty() || p->dts >= m_seekPoints.back().dts + spacing)) {
                m_seekPoints.push_back({p->pos, p->dts});
                av_add_index_entry(m_format->streams[m_stream], p->pos, p->dts, 0, 0, AVINDEX_KEYFRAME);
            }
            if (p->dts != AV_NOPTS_VALUE)
                m_scannedDts = p->dts;
        }
        av_packet_unref(m_scanPacket);
    }
    return true;
}

bool AudioDecoder::resamplerFor(const AVFrame *frame)
{
    const int channels = frame->ch_layout.nb_channels;
    Form form{frame->sample_rate, frame->format,
              frame->ch_layout.order == AV_CHANNEL_ORDER_NATIVE ? frame->ch_layout.u.mask : 0, channels};
    if (m_swr && form == m_form)
        return true;
    // The song changes its form part-way (joined files, chained links): what the old
    // resampler still holds goes out first.
    if (m_swr)
        drainResampler();
    swr_free(&m_swr);
    m_form = {};
    if (!formIsPlayable(form.rate, channels) || frame->format < 0)
        return false;
    AVChannelLayout inLayout{};
    if (form.layoutMask == 0)
        av_channel_layout_default(&inLayout, channels);
    else
        av_channel_layout_copy(&inLayout, &frame->ch_layout);
    AVChannelLayout outLayout = AV_CHANNEL_LAYOUT_STEREO;
    const int made = swr_alloc_set_opts2(&m_swr, &outLayout, AV_SAMPLE_FMT_S16, Rate, &inLayout,
                                         AVSampleFormat(frame->format), form.rate, 0, nullptr);
    av_channel_layout_uninit(&inLayout);
    if (made < 0 || swr_init(m_swr) < 0) {
        swr_free(&m_swr);
        return false;
    }
    m_form = form;
    return true;
}

bool AudioDecoder::convert(const AVFrame *frame, int skip)
{
    const uint8_t *planes[MaxChannels] = {};
    int count = 0;
    if (frame) {
        if (!resamplerFor(frame))
            return true; // a frame that cannot be converted is left out
        const auto format = AVSampleFormat(frame->format);
        const int channels = frame->ch_layout.nb_channels;
        const int bytes = av_get_bytes_per_sample(format);
        const bool planar = av_sample_fmt_is_planar(format);
        count = frame->nb_samples - skip;
        if (count <= 0 || !frame->extended_data)
            return true;
        for (int c = 0; c < (planar ? channels : 1); ++c) {
            if (!frame->extended_data[c])
                return true;
            planes[c] = frame->extended_data[c] + size_t(skip) * bytes * (planar ? 1 : channels);
        }
    } else if (!m_swr) {
        return true;
    }
    const int room = swr_get_out_samples(m_swr, count);
    if (room <= 0)
        return true;
    const size_t old = m_pending.size();
    m_pending.resize(old + size_t(room) * Channels);
    uint8_t *out = reinterpret_cast<uint8_t *>(m_pending.data() + old);
    const int got = swr_convert(m_swr, &out, room, frame ? planes : nullptr, count);
    m_pending.resize(old + size_t(std::max(got, 0)) * Channels);
    return got >= 0;
}

void AudioDecoder::drainResampler()
{
    convert(nullptr);
}

bool AudioDecoder::receiveFrame()
{
    if (m_ended)
        return false;
    for (;;) {
        const int received = avcodec_receive_frame(m_codec, m_frame);
        if (received == 0)
            return true;
        if (received == AVERROR_EOF) {
            m_ended = true;
            return false;
        }
        if (received != AVERROR(EAGAIN) && m_flushing) {
            // A damaged frame ends nothing, but the end of the file does.
            m_ended = true;
            return false;
        }
        if (m_flushing)
            continue;
        const int read = av_read_frame(m_format, m_packet);
        if (read < 0) {
            m_flushing = true;
            avcodec_send_packet(m_codec, nullptr);
            continue;
        }
        if (m_packet->stream_index == m_stream)
            avcodec_send_packet(m_codec, m_packet); // a packet the decoder refuses is skipped
        av_packet_unref(m_packet);
    }
}

bool AudioDecoder::decodeMore()
{
    if (!receiveFrame()) {
        if (m_ended)
            drainResampler();
        return !m_pending.empty();
    }
    if (!m_haveBase) {
        m_basePts = framePts(m_frame);
        m_baseSamples = m_frame->nb_samples;
        m_haveBase = true;
    }
    const bool ok = convert(m_frame);
    av_frame_unref(m_frame);
    if (!ok)
        m_ended = true;
    return ok;
}

int64_t AudioDecoder::read(std::vector<int16_t> &out, int64_t maxFrames)
{
    int64_t given = 0;
    while (given < maxFrames && m_codec) {
        const int64_t ready = int64_t(m_pending.size() - m_pendingStart) / Channels;
        if (ready == 0) {
            m_pending.clear();
            m_pendingStart = 0;
            if (!decodeMore())
                break;
            continue;
        }
        const int64_t take = std::min(ready, maxFrames - given);
        const auto first = m_pending.begin() + std::ptrdiff_t(m_pendingStart);
        out.insert(out.end(), first, first + std::ptrdiff_t(take * Channels));
        m_pendingStart += size_t(take * Channels);
        given += take;
        m_position += take;
    }
    if (m_ended && m_pendingStart >= m_pending.size())
        m_length = m_position; // now the exact count
    return given;
}

bool AudioDecoder::reopen()
{
    const int64_t length = m_length;
    const QString path = m_path;
    const bool countLength = m_countLength;
    std::unique_ptr<SongInput> scan = std::move(m_scan);
    AVPacket *scanPacket = std::exchange(m_scanPacket, nullptr);
    std::vector<SeekPoint> points = std::move(m_seekPoints);
    close();
    m_path = path;
    m_length = length;
    m_countLength = countLength;
    m_scan = std::move(scan);
    m_scanPacket = scanPacket;
    m_seekPoints = std::move(points);
    if (!openCodec()) {
        close();
        return false;
    }
    return true;
}

bool AudioDecoder::decodeForward(int64_t target, const std::function<bool()> &cancelled)
{
    std::vector<int16_t> dropped;
    while (m_position < target) {
        if (cancelled && cancelled())
            return false;
        dropped.clear();
        if (read(dropped, std::min<int64_t>(target - m_position, 65536)) == 0)
            break;
    }
    return true;
}

int64_t AudioDecoder::sourceIndex(const AVFrame *frame) const
{
    const int64_t pts = framePts(frame);
    if (pts == AV_NOPTS_VALUE)
        return INT64_MIN;
    const AVRational tb = m_format->streams[m_stream]->time_base;
    const int64_t index = av_rescale_q_rnd(pts - m_basePts, tb, AVRational{1, m_sourceRate},
                                           AVRounding(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
    // Time stamps coarser than a sample (ASF counts milliseconds) only name the frame: the
    // decoder's frames all have one size, so the index is the nearest whole frame.
    const int step = m_codec->frame_size > 0 ? m_codec->frame_size : m_baseSamples;
    if (int64_t(tb.num) * m_sourceRate > tb.den && step > 0)
        return (index + step / 2) / step * step;
    return index;
}

bool AudioDecoder::keyFrameSeek(int64_t target, const std::function<bool()> &cancelled)
{
    const Preroll p = preroll();
    const int64_t inPeriod = p.inPeriod;
    const int64_t outPeriod = p.outPeriod;
    const int64_t codecPreroll = p.codec;
    const int64_t filterPreroll = p.filter;
    const int64_t sourceTarget = av_rescale(target, m_sourceRate, Rate);
    if (m_basePts == AV_NOPTS_VALUE)
        return false;
    AVStream *stream = m_format->streams[m_stream];

    for (int64_t back = codecPreroll + filterPreroll + 1; ; back *= 4) {
        if (cancelled && cancelled())
            return false;
        const int64_t want = sourceTarget - back;
        if (want <= 0)
            return false; // so near the start that decoding from there is as quick
        const int64_t ts = m_basePts + av_rescale_q(want, AVRational{1, m_sourceRate}, stream->time_base);
        while (m_scan && isRawFrameStream(m_format) && m_scannedDts < ts)
            scanStep(256); // raw streams seek on the points read so far
        if (av_seek_frame(m_format, m_stream, ts, AVSEEK_FLAG_BACKWARD) < 0)
            return false;
        avcodec_flush_buffers(m_codec);
        swr_free(&m_swr);
        m_form = {};
        m_pending.clear();
        m_pendingStart = 0;
        m_flushing = false;
        m_ended = false;
        if (!receiveFrame())
            return false;
        const int64_t first = sourceIndex(m_frame);
        if (first == INT64_MIN) {
            av_frame_unref(m_frame);
            return false;
        }
        const int64_t exactFrom = first + codecPreroll;
        // The first source sample fed to a fresh resampler: a whole period, late enough.
        const int64_t start = (exactFrom + inPeriod - 1) / inPeriod * inPeriod;
        // A container that seeks to packets may land a little after the time asked for (an
        // ASF packet starts with the end of a frame that began in the one before): what
        // counts is that the preroll fits before the target.
        if (start + filterPreroll > sourceTarget) {
            av_frame_unref(m_frame);
            continue; // landed too late: further back
        }
        // Source samples before start are dropped undecoded into the resampler. A frame's
        // place is the one before it plus its length, as playing through counts; time stamps
        // only anchor the count. Vorbis stamps the frame where long blocks turn short 448
        // samples late and the next one rightly, so the earlier place of the first two counts.
        int64_t at = first;
        for (bool second = true;; second = false) {
            const int64_t skip = start - at;
            if (skip < m_frame->nb_samples) {
                const bool ok = convert(m_frame, int(std::max<int64_t>(skip, 0)));
                av_frame_unref(m_frame);
                if (!ok)
                    return false;
                break;
            }
            at += m_frame->nb_samples;
            av_frame_unref(m_frame);
            if (!receiveFrame())
                return false;
            const int64_t stamped = second ? sourceIndex(m_frame) : INT64_MIN;
            if (stamped != INT64_MIN)
                at = std::min(at, stamped);
        }
        m_position = start / inPeriod * outPeriod;
        return decodeForward(target, cancelled);
    }
}

bool AudioDecoder::seekTo(int64_t target, const std::function<bool()> &cancelled)
{
    if (!m_codec)
        return false;
    target = std::max<int64_t>(target, 0);
    if (target >= m_position && target - m_position <= DecodeThrough)
        return decodeForward(target, cancelled);
    if (m_codec->codec_id == AV_CODEC_ID_AAC) {
        if (target >= m_position && target - m_position <= NoiseReach)
            return decodeForward(target, cancelled);
        if (target < m_position && target <= NoiseReach)
            return reopen() && decodeForward(target, cancelled);
    }
    if (!m_haveBase && m_position == 0 && !decodeMore() && !m_haveBase)
        return decodeForward(target, cancelled); // nothing decodes: nothing to seek in
    if (keyFrameSeek(target, cancelled))
        return true;
    if (cancelled && cancelled())
        return false;
    // Near the start, or a file whose seek fails: decoded from the start as it plays.
    if (!reopen())
        return false;
    return decodeForward(target, cancelled);
}
