#include "playback/SongInput.h"

#include <QFile>

extern "C" {
#include <libavformat/avformat.h>
#include <libavformat/avio.h>
#include <libavutil/mem.h>
}

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

constexpr int BufferSize = 64 * 1024;
// The file's end is looked at in blocks of this size.
constexpr int64_t Block = 64 * 1024;
// What the analysis at open may read and how much sound it may take: FFmpeg's defaults (5 MB,
// 5 s) are far more than any song's first frames need.
constexpr int64_t ProbeBytes = 1 << 20;
constexpr int64_t AnalyzeMicroseconds = 2 * AV_TIME_BASE;

bool isPlainSamples(AVCodecID id)
{
    return id >= AV_CODEC_ID_PCM_S16LE && id < AV_CODEC_ID_ADPCM_IMA_QT;
}

// Containers that mostly hold plain samples, whose sizes in the header are read before the
// codec is known.
bool holdsPlainSamples(const AVInputFormat *format)
{
    for (const char *name : {"wav", "w64", "aiff", "caf", "au"})
        if (std::strcmp(format->name, name) == 0)
            return true;
    return false;
}

} // namespace

struct SongInput::Reader
{
    int fd = -1;
    AVIOContext *io = nullptr;
    int64_t size = 0;  // of the file
    int64_t end = 0;   // where reading stops
    int64_t pos = 0;
    int64_t zeros = 0;     // zero bytes just before pos
    int64_t zerosFrom = 0; // where a long run of zeros ends the file

    ~Reader()
    {
        if (io)
            av_freep(&io->buffer);
        avio_context_free(&io);
        if (fd >= 0)
            ::close(fd);
    }

    // Plain samples up to limit, where zeros are silence.
    void allowZerosUpTo(int64_t limit)
    {
        zerosFrom = limit;
        end = size;
    }

    // The index of the last non-zero byte of [from, from + count), -1 for none; a block that
    // cannot be read counts as data.
    int64_t lastData(int64_t from, int64_t count, std::vector<uint8_t> &buffer) const
    {
        for (int64_t stop = from + count; stop > from;) {
            const int64_t start = std::max(from, stop - Block);
            buffer.resize(size_t(stop - start));
            if (::pread(fd, buffer.data(), buffer.size(), start) != ssize_t(buffer.size()))
                return stop - 1;
            for (size_t i = buffer.size(); i > 0; --i)
                if (buffer[i - 1] != 0)
                    return start + int64_t(i) - 1;
            stop = start;
        }
        return -1;
    }

    // Where the file's data ends: before the zeros it ends in when they are a long run.
    // Downloads fill their files from the start, so the start of that run is found by halving.
    int64_t dataEnd() const
    {
        std::vector<uint8_t> buffer;
        if (size < ZeroRun || lastData(size - Block, Block, buffer) >= 0
            || lastData(size - ZeroRun, ZeroRun - Block, buffer) >= 0)
            return size;
        int64_t data = -1;                             // a block holding data, or none
        int64_t zero = (size - ZeroRun + Block - 1) / Block; // a block from which all is zero
        while (zero - data > 1) {
            const int64_t mid = data + (zero - data) / 2;
            if (lastData(mid * Block, std::min(Block, size - mid * Block), buffer) >= 0)
                data = mid;
            else
                zero = mid;
        }
        return data < 0 ? 0 : lastData(data * Block, Block, buffer) + 1;
    }

    static int read(void *opaque, uint8_t *buf, int want)
    {
        auto *r = static_cast<Reader *>(opaque);
        if (r->pos >= r->end)
            return AVERROR_EOF;
        ssize_t got;
        do
            got = ::pread(r->fd, buf, size_t(std::min<int64_t>(want, r->end - r->pos)), r->pos);
        while (got < 0 && errno == EINTR);
        if (got < 0)
            return AVERROR(errno);
        if (got == 0)
            return AVERROR_EOF;
        const int64_t from = std::max<int64_t>(0, r->zerosFrom - r->pos);
        r->pos += got;
        if (from < got) {
            ssize_t data = got;
            while (data > from && buf[data - 1] == 0)
                --data;
            r->zeros = data == from ? r->zeros + (got - from) : got - data;
            if (r->zeros >= ZeroRun)
                r->end = std::min(r->end, r->pos - r->zeros); // what follows is not read
        }
        return int(got);
    }

    static int64_t seek(void *opaque, int64_t offset, int whence)
    {
        auto *r = static_cast<Reader *>(opaque);
        if (whence & AVSEEK_SIZE)
            return r->end;
        int64_t to;
        switch (whence & ~AVSEEK_FORCE) {
        case SEEK_SET:
            to = offset;
            break;
        case SEEK_CUR:
            to = r->pos + offset;
            break;
        case SEEK_END:
            to = r->end + offset;
            break;
        default:
            return AVERROR(EINVAL);
        }
        if (to < 0)
            return AVERROR(EINVAL);
        if (to != r->pos)
            r->zeros = 0;
        r->pos = to;
        return to;
    }
};

SongInput::SongInput() = default;

SongInput::~SongInput()
{
    close();
}

void SongInput::close()
{
    // The format context leaves the reader's context to its owner.
    avformat_close_input(&m_format);
    m_reader.reset();
    m_endsEarly = false;
}

int64_t SongInput::samplesEnd() const
{
    // The header has been read and the file stands at the first sample.
    const int64_t start = avio_tell(m_format->pb);
    for (unsigned i = 0; i < m_format->nb_streams; ++i) {
        const AVStream *st = m_format->streams[i];
        const AVCodecParameters *par = st->codecpar;
        if (par->codec_type != AVMEDIA_TYPE_AUDIO || !isPlainSamples(par->codec_id) || par->block_align <= 0
            || par->sample_rate <= 0 || st->duration == AV_NOPTS_VALUE || st->duration <= 0 || start < 0)
            continue;
        const int64_t frames = av_rescale_q(st->duration, st->time_base, AVRational{1, par->sample_rate});
        return start + frames * par->block_align;
    }
    return m_reader->size;
}

bool SongInput::open(const QString &path)
{
    close();
    const QByteArray name = QFile::encodeName(path);
    auto reader = std::make_unique<Reader>();
    // Not blocking: a named pipe would wait for a writer forever; only plain files are songs.
    reader->fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    if (reader->fd < 0 || ::fstat(reader->fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    reader->size = st.st_size;
    reader->end = reader->dataEnd();
    auto *buffer = static_cast<unsigned char *>(av_malloc(BufferSize));
    if (!buffer)
        return false;
    reader->io = avio_alloc_context(buffer, BufferSize, 0, reader.get(), &Reader::read, nullptr, &Reader::seek);
    if (!reader->io) {
        av_free(buffer);
        return false;
    }
    const AVInputFormat *input = nullptr;
    if (av_probe_input_buffer2(reader->io, &input, name.constData(), nullptr, 0, 0) < 0 || !input)
        return false;
    // Their header sizes are the true ones; the walk over the chunks that follow the samples
    // (FFmpeg looks there for more of them, eight bytes at a time) still stops at a long run
    // of zeros.
    const bool plain = holdsPlainSamples(input);
    if (plain)
        reader->end = reader->size;
    m_format = avformat_alloc_context();
    if (!m_format)
        return false;
    m_format->pb = reader->io;
    m_format->flags |= AVFMT_FLAG_CUSTOM_IO;
    m_format->probesize = ProbeBytes;
    m_format->max_analyze_duration = AnalyzeMicroseconds;
    m_reader = std::move(reader);
    if (avformat_open_input(&m_format, name.constData(), input, nullptr) != 0) {
        close(); // the context is freed by the failed open
        return false;
    }
    if (plain)
        m_reader->allowZerosUpTo(samplesEnd());
    if (avformat_find_stream_info(m_format, nullptr) < 0) {
        close();
        return false;
    }
    if (!plain)
        for (unsigned i = 0; i < m_format->nb_streams; ++i) {
            const AVCodecParameters *par = m_format->streams[i]->codecpar;
            if (par->codec_type == AVMEDIA_TYPE_AUDIO && isPlainSamples(par->codec_id))
                m_reader->allowZerosUpTo(m_reader->size);
        }
    m_endsEarly = m_reader->end < m_reader->size;
    return true;
}
