#include "SongMaker.h"
#include "common/PeakMemory.h"
#include "common/TestPaths.h"
#include "common/TimeBounds.h"
#include "playback/AudioDecoder.h"

#include <QDataStream>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <future>
#include <malloc.h>

namespace {

int peakOf(const std::vector<int16_t> &samples, size_t from, size_t to)
{
    int peak = 0;
    for (size_t i = from; i < std::min(to, samples.size()); ++i)
        peak = std::max(peak, std::abs(int(samples[i])));
    return peak;
}

struct Joined
{
    const char *name;
    QStringList first;  // encoder arguments of the stereo part
    QStringList second; // and of the mono one
};

// A WAV header claiming rate and channels, with a little data: what a damaged file gives.
QByteArray wavClaiming(quint32 rate, quint16 channels)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    const quint32 data = 420;
    out.writeRawData("RIFF", 4);
    out << quint32(36 + data);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << channels << rate << quint32(rate * channels * 2) << quint16(channels * 2)
        << quint16(16);
    out.writeRawData("data", 4);
    out << data;
    bytes.append(QByteArray(int(data), '\x11'));
    return bytes;
}

} // namespace

// Songs whose channel count and rate change part-way (files joined with cat, a chained Ogg)
// play through both parts: the resampler follows each frame's form.
TEST(DamagedSong, FormChangingPartWayPlaysThrough)
{
    const QStringList mono = {QStringLiteral("-ac"), QStringLiteral("1"), QStringLiteral("-ar"), QStringLiteral("22050")};
    const QStringList stereo = {QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-ar"), QStringLiteral("44100")};
    const Joined cases[] = {
        {"joined.mp3", stereo + QStringList{"-c:a", "libmp3lame"}, mono + QStringList{"-c:a", "libmp3lame"}},
        {"chained.ogg", stereo + QStringList{"-c:a", "libvorbis"}, mono + QStringList{"-c:a", "libvorbis"}},
        {"joined.aac", stereo + QStringList{"-c:a", "aac", "-f", "adts"}, mono + QStringList{"-c:a", "aac", "-f", "adts"}},
    };
    QTemporaryDir dir;
    for (const Joined &c : cases) {
        const QString a = dir.filePath(QStringLiteral("a-") + QLatin1String(c.name));
        const QString b = dir.filePath(QStringLiteral("b-") + QLatin1String(c.name));
        ASSERT_TRUE(ffmpegSong(QStringLiteral("sine=440:d=1"), c.first + QStringList{a}));
        ASSERT_TRUE(ffmpegSong(QStringLiteral("sine=660:d=1"), c.second + QStringList{b}));
        const QString joined = dir.filePath(QLatin1String(c.name));
        ASSERT_TRUE(writeAll(joined, readAll(a) + readAll(b)));

        const std::vector<int16_t> all = decodeWhole(joined);
        const size_t frames = all.size() / 2;
        EXPECT_NEAR(double(frames), 2.0 * 44100, 0.15 * 44100) << c.name << ": both parts, each at its own rate";
        EXPECT_GT(peakOf(all, 2 * 1000, 2 * 40000), 1000) << c.name;
        EXPECT_GT(peakOf(all, 2 * 50000, 2 * 85000), 1000) << c.name << ": the mono part is heard";
    }
}

// Rates and channel counts no song has are refused at open, at once; the limits themselves open.
TEST(DamagedSong, ImpossibleRatesAndChannelCountsAreRefusedAtOnce)
{
    struct Claim
    {
        quint32 rate;
        quint16 channels;
        bool opens;
    };
    const Claim claims[] = {
        {1308666948, 2, false}, {687887906, 2, false}, {768001, 2, false}, {768000, 2, true},
        {8000, 9, false},       {8000, 8, true},       {8000, 1, true},       {1, 2, false},
        {999, 2, false},        {1000, 2, true},
    };
    QTemporaryDir dir;
    for (const Claim &c : claims) {
        const QString path = dir.filePath(QStringLiteral("claim-%1-%2.wav").arg(c.rate).arg(c.channels));
        ASSERT_TRUE(writeAll(path, wavClaiming(c.rate, c.channels)));
        QElapsedTimer clock;
        clock.start();
        AudioDecoder decoder;
        EXPECT_EQ(decoder.open(path), c.opens) << c.rate << " Hz, " << c.channels << " channels";
        std::vector<int16_t> out;
        while (decoder.read(out, 4096) > 0) {
        }
        EXPECT_LT(clock.elapsed(), scaledMs(1000)) << c.rate << " Hz";
    }
}

// A named pipe called like a song is no song: refused at once, never waited on.
TEST(DamagedSong, ANamedPipeIsNotOpened)
{
    QTemporaryDir dir;
    const QByteArray fifo = QFile::encodeName(dir.filePath(QStringLiteral("pipe.mp3")));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    auto opened = std::async(std::launch::async, [&] {
        AudioDecoder decoder;
        return decoder.open(QFile::decodeName(fifo));
    });
    const bool answered = opened.wait_for(std::chrono::milliseconds(scaledMs(3000))) == std::future_status::ready;
    if (!answered) {
        // Let the blocked opener go, so the test ends and reports.
        const int w = ::open(fifo.constData(), O_WRONLY);
        if (w >= 0)
            ::close(w);
    }
    ASSERT_TRUE(answered) << "the opener waited on the pipe";
    EXPECT_FALSE(opened.get());
}

namespace {

// The peak resident memory of body above what was in use before it, in MiB; -1 where the
// peak cannot be reset.
long long peakRiseMiB(const std::function<void()> &body)
{
    if (!resetPeakMemory())
        return -1;
    malloc_trim(0);
    const long long before = statusKiB("VmRSS:");
    body();
    const long long peak = statusKiB("VmHWM:");
    return before < 0 || peak < 0 ? -1 : (peak - before) / 1024;
}

// Far more than a song's decoder holds, far less than the whole file.
constexpr long long MemoryBoundMiB = UnderSanitizers ? 200 : 48;

// Made sparse: it takes no room on the disk.
bool growTo(const QString &path, qint64 size)
{
    QFile f(path);
    return f.open(QIODevice::ReadWrite) && f.resize(size);
}

} // namespace

// A preallocated download, zeros from start to end, is refused at once and without reading
// it into memory, whatever its kind and size.
TEST(DamagedSong, ZeroFilledFilesAreRefusedAtOnce)
{
    QTemporaryDir dir;
    for (const char *kind : {"mp3", "flac", "aac", "ogg", "wma", "m4a", "ape", "wav", "aiff"}) {
        for (const qint64 size : {qint64(1) << 30, qint64(3) << 30}) {
            const QString path = dir.filePath(QStringLiteral("unfinished-%1.%2").arg(size).arg(QLatin1String(kind)));
            ASSERT_TRUE(writeAll(path, {}) && growTo(path, size));
            QElapsedTimer clock;
            clock.start();
            bool opened = true;
            const long long rise = peakRiseMiB([&] {
                AudioDecoder decoder;
                opened = decoder.open(path);
            });
            EXPECT_FALSE(opened) << kind << ' ' << size;
            EXPECT_LT(clock.elapsed(), scaledMs(1000)) << kind << ' ' << size;
            EXPECT_LT(rise, MemoryBoundMiB) << kind << ' ' << size;
            QFile::remove(path);
        }
    }
}

// A partly downloaded song (its first half, then zeros up to 1 GB) plays what is there and
// ends, at once and in bounded memory; its length, from the bit rate or from headers that
// name the whole song, becomes that of what is there. Plain samples are zeros' silence up to
// their header's end.
TEST(DamagedSong, PartlyDownloadedSongsPlayWhatIsThereAndEnd)
{
    struct Kind
    {
        const char *name;
        QStringList args;
        bool plainSamples = false;
        double packetSeconds = 0.15; // the counted length may take in the cut last packet
    };
    const Kind kinds[] = {
        {"cbr.mp3", {"-c:a", "libmp3lame", "-b:a", "128k"}},
        {"noheader.mp3", {"-c:a", "libmp3lame", "-b:a", "128k", "-write_xing", "0"}},
        {"song.flac", {"-c:a", "flac"}},
        {"song.ogg", {"-c:a", "libvorbis"}},
        {"song.wma", {"-c:a", "wmav2", "-b:a", "128k"}},
        {"adts.aac", {"-c:a", "aac", "-b:a", "128k", "-f", "adts"}},
        {"song.m4a", {"-c:a", "aac", "-b:a", "128k", "-movflags", "+faststart"}},
        {"song.ape", {}, false, 73728.0 / 44100},
        {"song.wav", {"-c:a", "pcm_s16le"}, true},
        {"song.aiff", {"-c:a", "pcm_s16be"}, true},
    };
    constexpr double Seconds = 8;
    QTemporaryDir dir;
    for (const Kind &k : kinds) {
        const QString whole = dir.filePath(QStringLiteral("whole-") + QLatin1String(k.name));
        ASSERT_TRUE(songOfKind(twoToneSource(Seconds, 44100), k.args, whole)) << k.name;
        const QByteArray bytes = readAll(whole);
        const QString path = dir.filePath(QLatin1String(k.name));
        ASSERT_TRUE(writeAll(path, bytes.left(bytes.size() / 2)) && growTo(path, qint64(1) << 30));

        QElapsedTimer clock;
        clock.start();
        AudioDecoder decoder;
        int64_t openedLength = 0, decoded = 0;
        bool opened = false;
        const long long rise = peakRiseMiB([&] {
            opened = decoder.open(path);
            openedLength = decoder.lengthFrames();
            std::vector<int16_t> out;
            while (opened && decoder.read(out, 4096) > 0)
                out.clear();
            decoded = decoder.position();
        });
        ASSERT_TRUE(opened) << k.name;
        EXPECT_LT(clock.elapsed(), scaledMs(1000)) << k.name;
        EXPECT_LT(rise, MemoryBoundMiB) << k.name;
        EXPECT_LE(openedLength, 1.1 * Seconds * 44100) << k.name << ": the length at open";
        if (k.plainSamples) {
            EXPECT_NEAR(double(decoded), Seconds * 44100, 0.01 * 44100) << k.name << ": the header's length";
            continue;
        }
        EXPECT_NEAR(double(decoded), Seconds / 2 * 44100, 0.2 * Seconds * 44100) << k.name << ": what is there";

        // Seeking into the missing part ends the song, and the length is counted from what
        // is there.
        AudioDecoder seeking;
        ASSERT_TRUE(seeking.open(path));
        clock.restart();
        while (seeking.scanStep(256)) {
        }
        EXPECT_NEAR(double(seeking.lengthFrames()), double(decoded), k.packetSeconds * 44100) << k.name << ": the counted length";
        seeking.seekTo(int64_t(0.8 * Seconds * 44100));
        std::vector<int16_t> rest;
        EXPECT_EQ(seeking.read(rest, 4096), 0) << k.name;
        EXPECT_TRUE(seeking.atEnd()) << k.name;
        EXPECT_LT(clock.elapsed(), scaledMs(1000)) << k.name;
    }
}

// Silence in plain samples is zero bytes, and it is played to its end, not taken for an
// unfinished file; also in a WAV written to a pipe, whose sizes say nothing.
TEST(DamagedSong, SilentPlainSamplesPlayToTheirEnd)
{
    QTemporaryDir dir;
    const QString silence = QStringLiteral("anullsrc=r=44100:cl=stereo:d=20");
    for (const char *name : {"silence.wav", "silence.aiff"}) {
        const QString path = dir.filePath(QLatin1String(name));
        ASSERT_TRUE(ffmpegSong(silence, {path})) << name;
        EXPECT_EQ(decodeWhole(path).size(), size_t(2 * 20 * 44100)) << name;
    }
    const QString piped = dir.filePath(QStringLiteral("piped.wav"));
    QProcess ff;
    ff.setStandardOutputFile(piped);
    ff.start(QStringLiteral("sh"), {QStringLiteral("-c"),
                                    QStringLiteral("ffmpeg -nostdin -loglevel error -f lavfi -i %1 -f wav - | cat").arg(silence)});
    ASSERT_TRUE(ff.waitForFinished(60000) && ff.exitCode() == 0);
    ASSERT_EQ(readAll(piped).mid(4, 4), QByteArray(4, '\xff')) << "the sizes a pipe leaves";
    EXPECT_EQ(decodeWhole(piped).size(), size_t(2 * 20 * 44100));
}
