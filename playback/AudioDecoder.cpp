#include "playback/AudioDecoder.h"

#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>

namespace {

// Headers that only guess the length from the bit rate (raw ADTS, some MP3s): count the
// packets instead, which reads the file without decoding it.
int64_t countedFrames(const QByteArray &name, int streamIndex)
{
    AVFormatContext *format = nullptr;
    if (avformat_open_input(&format, name.constData(), nullptr, nullptr) != 0)
        return 0;
    int64_t total = 0;
    if (avformat_find_stream_info(format, nullptr) >= 0 && streamIndex < int(format->nb_streams)) {
        const AVRational tb = format->streams[streamIndex]->time_base;
        AVPacket *packet = av_packet_alloc();
        while (av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == streamIndex && packet->duration > 0)
                total += packet->duration;
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
        total = av_rescale_q(total, tb, AVRational{1, AudioDecoder::Rate});
    }
    avformat_close_input(&format);
    return total;
}

} // namespace

AudioDecoder::~AudioDecoder()
{
    close();
}

void AudioDecoder::close()
{
    swr_free(&m_swr);
    avcodec_free_context(&m_codec);
    avformat_close_input(&m_format);
    av_packet_free(&m_packet);
    av_frame_free(&m_frame);
    m_stream = -1;
    m_flushing = false;
    m_ended = false;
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
    if (m_format->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE)
        m_length = countedFrames(QFile::encodeName(path), m_stream);
    if (m_length <= 0 && stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        m_length = av_rescale_q(stream->duration, stream->time_base, AVRational{1, Rate});
    if (m_length <= 0 && m_format->duration > 0)
        m_length = av_rescale(m_format->duration, Rate, AV_TIME_BASE);
    return true;
}

bool AudioDecoder::openCodec()
{
    const QByteArray name = QFile::encodeName(m_path);
    if (avformat_open_input(&m_format, name.constData(), nullptr, nullptr) != 0)
        return false;
    if (avformat_find_stream_info(m_format, nullptr) < 0)
        return false;
    const AVCodec *decoder = nullptr;
    m_stream = av_find_best_stream(m_format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (m_stream < 0 || !decoder)
        return false;
    for (unsigned i = 0; i < m_format->nb_streams; ++i)
        if (int(i) != m_stream)
            m_format->streams[i]->discard = AVDISCARD_ALL;
    m_codec = avcodec_alloc_context3(decoder);
    if (!m_codec || avcodec_parameters_to_context(m_codec, m_format->streams[m_stream]->codecpar) < 0)
        return false;
    if (avcodec_open2(m_codec, decoder, nullptr) < 0) {
        avcodec_free_context(&m_codec);
        return false;
    }
    if (m_codec->sample_rate <= 0)
        return false;
    AVChannelLayout inLayout{};
    if (m_codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || m_codec->ch_layout.nb_channels <= 0)
        av_channel_layout_default(&inLayout, std::max(1, m_codec->ch_layout.nb_channels));
    else
        av_channel_layout_copy(&inLayout, &m_codec->ch_layout);
    AVChannelLayout outLayout = AV_CHANNEL_LAYOUT_STEREO;
    const int made = swr_alloc_set_opts2(&m_swr, &outLayout, AV_SAMPLE_FMT_S16, Rate, &inLayout,
                                         m_codec->sample_fmt, m_codec->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&inLayout);
    if (made < 0 || swr_init(m_swr) < 0)
        return false;
    m_packet = av_packet_alloc();
    m_frame = av_frame_alloc();
    return m_packet && m_frame;
}

bool AudioDecoder::convert(const AVFrame *frame)
{
    const int room = swr_get_out_samples(m_swr, frame ? frame->nb_samples : 0);
    if (room <= 0)
        return true;
    const size_t old = m_pending.size();
    m_pending.resize(old + size_t(room) * Channels);
    uint8_t *out = reinterpret_cast<uint8_t *>(m_pending.data() + old);
    const int got = swr_convert(m_swr, &out, room, frame ? const_cast<const uint8_t **>(frame->extended_data) : nullptr,
                                frame ? frame->nb_samples : 0);
    m_pending.resize(old + size_t(std::max(got, 0)) * Channels);
    return got >= 0;
}

void AudioDecoder::drainResampler()
{
    convert(nullptr);
}

bool AudioDecoder::decodeMore()
{
    if (m_ended)
        return false;
    for (;;) {
        const int received = avcodec_receive_frame(m_codec, m_frame);
        if (received == 0) {
            const bool ok = convert(m_frame);
            av_frame_unref(m_frame);
            if (!ok) {
                m_ended = true;
                return false;
            }
            return true;
        }
        if (received == AVERROR_EOF) {
            drainResampler();
            m_ended = true;
            return !m_pending.empty();
        }
        if (received != AVERROR(EAGAIN)) {
            // A damaged frame ends nothing: the next packet is tried.
            if (m_flushing) {
                drainResampler();
                m_ended = true;
                return !m_pending.empty();
            }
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

bool AudioDecoder::seekTo(int64_t target, const std::function<bool()> &cancelled)
{
    target = std::max<int64_t>(target, 0);
    if (target < m_position) {
        const int64_t length = m_length;
        const QString path = m_path;
        close();
        m_path = path;
        if (!openCodec()) {
            close();
            return false;
        }
        m_length = length;
    }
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
