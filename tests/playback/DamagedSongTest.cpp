#include "SongMaker.h"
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

#include <future>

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
        {8000, 9, false},       {8000, 8, true},       {8000, 1, true},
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
    const bool answered = opened.wait_for(std::chrono::seconds(3)) == std::future_status::ready;
    if (!answered) {
        // Let the blocked opener go, so the test ends and reports.
        const int w = ::open(fifo.constData(), O_WRONLY);
        if (w >= 0)
            ::close(w);
    }
    ASSERT_TRUE(answered) << "the opener waited on the pipe";
    EXPECT_FALSE(opened.get());
}
