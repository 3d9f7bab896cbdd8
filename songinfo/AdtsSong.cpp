#include "AdtsSong.h"
#include "TagFields.h"
#include "platform/SafeFile.h"
#include <QFile>
#include <memory>
#include <mutex>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2header.h>
#include <taglib/id3v2tag.h>
#include <taglib/tfile.h>
#include <taglib/tfilestream.h>
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

// TagLib's tag readers need a File; this one only lends them the stream.
class PlainFile : public TagLib::File
{
public:
    explicit PlainFile(TagLib::IOStream *stream) : TagLib::File(stream) {}
    TagLib::Tag *tag() const override { return nullptr; }
    TagLib::AudioProperties *audioProperties() const override { return nullptr; }
    bool save() override { return false; }
};

constexpr long Id3v1Size = 128;

long id3v2Size(TagLib::IOStream *stream)
{
    stream->seek(0);
    const TagLib::ByteVector head = stream->readBlock(TagLib::ID3v2::Header::size());
    if (!head.startsWith("ID3") || head.size() < TagLib::ID3v2::Header::size())
        return 0;
    TagLib::ID3v2::Header header(head);
    return long(header.completeTagSize());
}

bool hasId3v1(TagLib::IOStream *stream)
{
    if (stream->length() < Id3v1Size)
        return false;
    stream->seek(-Id3v1Size, TagLib::IOStream::End);
    return stream->readBlock(3) == "TAG";
}

bool isAdtsHeader(const TagLib::ByteVector &h)
{
    if (h.size() < 7)
        return false;
    const auto b = [&](int i) { return uchar(h[i]); };
    const int rateIndex = (b(2) >> 2) & 0x0F;
    const int frameLength = ((b(3) & 0x03) << 11) | (b(4) << 3) | (b(5) >> 5);
    return b(0) == 0xFF && (b(1) & 0xF6) == 0xF0 && rateIndex < 13 && frameLength >= 7;
}

// libavformat reads the frames through the same open stream, without the tags around them,
// which it would otherwise parse once more.
struct Window
{
    TagLib::IOStream *stream;
    long long begin, end;
};

int readPacket(void *opaque, uint8_t *buf, int size)
{
    const auto *w = static_cast<Window *>(opaque);
    const long long left = w->end - w->stream->tell();
    if (left <= 0)
        return AVERROR_EOF;
    const TagLib::ByteVector data = w->stream->readBlock(ulong(qMin<long long>(size, left)));
    if (data.isEmpty())
        return AVERROR_EOF;
    memcpy(buf, data.data(), data.size());
    return int(data.size());
}

int64_t seekPacket(void *opaque, int64_t offset, int whence)
{
    const auto *w = static_cast<Window *>(opaque);
    const long long size = w->end - w->begin;
    if (whence & AVSEEK_SIZE)
        return size;
    long long to = offset;
    switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET: break;
    case SEEK_CUR: to += w->stream->tell() - w->begin; break;
    case SEEK_END: to += size; break;
    default: return -1;
    }
    if (to < 0)
        return -1;
    w->stream->seek(long(w->begin + qMin(to, size)));
    return w->stream->tell() - w->begin;
}

// The figures of the first frames that libavformat hands out, as its own stream analysis
// would give them but without opening a decoder: the length is exact for a short file and
// estimated from the bit rate of those frames otherwise, as ADTS keeps no length.
void measure(AVFormatContext *format, long long audioBytes, SongInfo *info)
{
    constexpr int MeasuredFrames = 64;
    AVCodecParserContext *parser = av_parser_init(AV_CODEC_ID_AAC);
    AVCodecContext *codec = avcodec_alloc_context3(nullptr);
    AVPacket *packet = av_packet_alloc();
    if (parser && codec && packet) {
        parser->flags |= PARSER_FLAG_COMPLETE_FRAMES;
        long long bytes = 0, samples = 0;
        bool whole = false;
        for (int frames = 0; frames < MeasuredFrames;) {
            if (av_read_frame(format, packet) < 0) {
                whole = true;
                break;
            }
            uint8_t *out = nullptr;
            int outSize = 0;
            av_parser_parse2(parser, codec, &out, &outSize, packet->data, packet->size, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
            if (outSize > 0 && parser->duration > 0) {
                bytes += outSize;
                samples += parser->duration;
                ++frames;
            }
            av_packet_unref(packet);
        }
        const int rate = codec->sample_rate;
        if (rate > 0 && samples > 0 && bytes > 0) {
            const long long bitsPerSecond = bytes * 8 * rate / samples;
            info->sampleRate = rate;
            info->channels = codec->ch_layout.nb_channels;
            info->bitRate = int(bitsPerSecond / 1000);
            info->durationMs = int(whole ? samples * 1000 / rate : audioBytes * 8000 / qMax(bitsPerSecond, 1LL));
        }
    }
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    av_parser_close(parser);
}

void readFigures(Window window, SongInfo *info)
{
    // Every ADTS file without a length table draws a warning; a list pass reads thousands.
    static std::once_flag quiet;
    std::call_once(quiet, [] {
        if (av_log_get_level() == AV_LOG_INFO)
            av_log_set_level(AV_LOG_ERROR);
    });
    constexpr int BufferSize = 32768;
    auto *buffer = static_cast<unsigned char *>(av_malloc(BufferSize));
    AVIOContext *io = avio_alloc_context(buffer, BufferSize, 0, &window, readPacket, nullptr, seekPacket);
    AVFormatContext *format = avformat_alloc_context();
    if (!io || !format) {
        av_free(io ? io->buffer : buffer);
        avio_context_free(&io);
        avformat_free_context(format);
        return;
    }
    format->pb = io;
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    window.stream->seek(long(window.begin));
    if (avformat_open_input(&format, nullptr, av_find_input_format("aac"), nullptr) == 0) {
        if (format->nb_streams > 0)
            measure(format, window.end - window.begin, info);
        avformat_close_input(&format);
    }
    av_freep(&io->buffer);
    avio_context_free(&io);
}

} // namespace

long long AdtsSong::audioStart(TagLib::IOStream *stream)
{
    const long offset = id3v2Size(stream);
    stream->seek(offset);
    const TagLib::ByteVector head = stream->readBlock(7);
    if (head.size() < 7 || head[0] != 0)
        return isAdtsHeader(head) ? offset : -1;
    // Some taggers leave zero padding behind the tag.
    stream->seek(offset);
    const TagLib::ByteVector block = stream->readBlock(65536);
    uint skip = 0;
    while (skip < block.size() && block[skip] == 0)
        ++skip;
    return isAdtsHeader(block.mid(skip, 7)) ? offset + long(skip) : -1;
}

void AdtsSong::read(TagLib::IOStream *stream, SongInfo *info)
{
    PlainFile file(stream);
    if (id3v2Size(stream) > 0) {
        TagLib::ID3v2::Tag tag(&file, 0, TagLib::ID3v2::FrameFactory::instance());
        TagFields::readMissing(&tag, info);
    }
    if (hasId3v1(stream)) {
        TagLib::ID3v1::Tag tag(&file, long(stream->length() - Id3v1Size));
        TagFields::readMissing(&tag, info);
    }
    const long long start = audioStart(stream);
    readFigures({stream, start, stream->length() - (hasId3v1(stream) ? Id3v1Size : 0)}, info);
}

bool AdtsSong::write(const QString &source, SafeFile &out, const TagEdits &edits)
{
    TagLib::FileStream in(QFile::encodeName(source).constData(), true);
    if (!in.isOpen())
        return false;
    const long long start = audioStart(&in);
    if (start < 0)
        return false;
    PlainFile file(&in);
    const bool hadId3v2 = id3v2Size(&in) > 0;
    std::unique_ptr<TagLib::ID3v2::Tag> tag(hadId3v2
        ? new TagLib::ID3v2::Tag(&file, 0, TagLib::ID3v2::FrameFactory::instance())
        : new TagLib::ID3v2::Tag);
    long long end = in.length();
    TagLib::ByteVector tail;
    if (hasId3v1(&in)) {
        end -= Id3v1Size;
        TagLib::ID3v1::Tag old(&file, long(end));
        if (!hadId3v2) { // the new tag starts with what the old one showed
            SongInfo shown;
            TagFields::read(&old, &shown);
            TagFields::write(tag.get(), TagFields::allOf(shown), true);
        }
        TagFields::write(&old, edits, true);
        tail = old.render();
    }
    TagFields::write(tag.get(), edits, true);

    const TagLib::ByteVector head = tag->isEmpty() ? TagLib::ByteVector() : tag->render(TagLib::ID3v2::v3);
    bool ok = out.write(head.data(), head.size());
    in.seek(long(start));
    for (long long left = end - start; ok && left > 0;) {
        const TagLib::ByteVector chunk = in.readBlock(ulong(qMin<long long>(left, 1 << 20)));
        ok = !chunk.isEmpty() && out.write(chunk.data(), chunk.size());
        left -= chunk.size();
    }
    return ok && out.write(tail.data(), tail.size());
}
