// The preview decoder on one kind of song (QM_KIND, the file extension): open it, decode a
// bounded number of frames, seek, decode again. FFmpeg picks the demuxer from the content, and
// from the extension where the content names none (zeros, a damaged start).
#include "FuzzSupport.h"
#include "playback/AudioDecoder.h"

#include <QFile>
#include <sys/stat.h>

#ifndef QM_KIND
#error "QM_KIND names the extension, e.g. -DQM_KIND=\"mp3\""
#endif

namespace {

const QString SongName = QStringLiteral("song." QM_KIND);

constexpr int64_t Chunk = 4096;
constexpr int MaxChunks = 64; // about 6 s of sound

void readSome(AudioDecoder &decoder, int chunks)
{
    std::vector<int16_t> out;
    for (int i = 0; i < chunks; ++i) {
        const size_t before = out.size();
        const int64_t position = decoder.position();
        const int64_t got = decoder.read(out, Chunk);
        FuzzSupport::check(got >= 0 && got <= Chunk, "read gave more frames than asked for");
        FuzzSupport::check(out.size() - before == size_t(got) * AudioDecoder::Channels, "read's count and samples differ");
        FuzzSupport::check(decoder.position() == position + got, "the position does not follow the frames read");
        if (got == 0)
            break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    AudioDecoder decoder;
    if (!decoder.open(FuzzSupport::writeScratch(SongName, data, size)))
        return 0;
    FuzzSupport::check(decoder.lengthFrames() >= 0, "a negative length");
    readSome(decoder, MaxChunks);
    // Back to the middle: decoded again from the start.
    const int64_t target = decoder.position() / 2;
    if (decoder.seekTo(target))
        FuzzSupport::check(decoder.position() == target || decoder.atEnd(), "the seek ended elsewhere");
    readSome(decoder, 8);
    return 0;
}

std::vector<FuzzSupport::GeneratedCase> fuzzGeneratedCases()
{
    return {
        // A named pipe named like a song is refused at once, not waited on.
        {"named-pipe", 5, 300,
         [] {
             const QString path = FuzzSupport::scratchFolder() + QStringLiteral("/pipe." QM_KIND);
             FuzzSupport::check(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0, "mkfifo failed");
             AudioDecoder decoder;
             FuzzSupport::check(!decoder.open(path), "a named pipe opened as a song");
         }},
    };
}
