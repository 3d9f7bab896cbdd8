#include "SongMaker.h"
#include "common/TestPaths.h"
#include "common/WaitUntil.h"
#include "device/UnlockDrive.h"
#include "playback/AudioDecoder.h"
#include "playback/AudioEngine.h"

#include <QDataStream>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// Left 440 Hz, right 660 Hz at 44100 Hz, written by the test itself, so every sample is known.
std::vector<int16_t> twoTones(int frames)
{
    std::vector<int16_t> samples;
    for (int i = 0; i < frames; ++i) {
        const double t = double(i) / 44100;
        samples.push_back(int16_t(std::lround(12000 * std::sin(2 * M_PI * 440 * t))));
        samples.push_back(int16_t(std::lround(9000 * std::sin(2 * M_PI * 660 * t))));
    }
    return samples;
}

bool writeStereoWav(const QString &path, const std::vector<int16_t> &samples)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    const quint32 data = quint32(samples.size() * 2);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + data);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(2) << quint32(44100) << quint32(44100 * 4) << quint16(4) << quint16(16);
    out.writeRawData("data", 4);
    out << data;
    for (int16_t s : samples)
        out << s;
    return writeAll(path, bytes);
}

std::vector<int16_t> readAt(AudioDecoder &decoder, int64_t target, int64_t frames)
{
    std::vector<int16_t> part;
    if (decoder.seekTo(target))
        decoder.read(part, frames);
    return part;
}

} // namespace

// Left stays left and right stays right, sample for sample, through the decoder, a seek and
// the device's path; a swapped or dropped channel cannot pass.
TEST(Channels, LeftAndRightKeepTheirOwnSignals)
{
    QTemporaryDir dir;
    const std::vector<int16_t> written = twoTones(44100);
    const QString wav = dir.filePath(QStringLiteral("lr.wav"));
    ASSERT_TRUE(writeStereoWav(wav, written));
    EXPECT_TRUE(decodeWhole(wav) == written);

    AudioDecoder decoder;
    ASSERT_TRUE(decoder.open(wav));
    const std::vector<int16_t> part = readAt(decoder, 30011, 2000);
    ASSERT_EQ(part.size(), size_t(4000));
    EXPECT_TRUE(std::equal(part.begin(), part.end(), written.begin() + 2 * 30011));

    // The same song through FLAC decodes to the very same samples.
    const QString flac = dir.filePath(QStringLiteral("lr.flac"));
    QProcess ff;
    ff.start(QStringLiteral("ffmpeg"), {"-nostdin", "-loglevel", "error", "-y", "-i", wav, "-c:a", "flac", flac});
    ASSERT_TRUE(ff.waitForFinished(60000) && ff.exitCode() == 0);
    EXPECT_TRUE(decodeWhole(flac) == written);
}

// Long songs of every kind (made at test time), WMA at the bit rates encoders offer: seeks far
// forward, far back and near the end give exactly the samples that playing through gives there.
TEST(LongSongs, FarSeeksAreSampleExact)
{
    struct Kind
    {
        const char *name;
        int rate;
        QStringList args;
        bool noise = false;
    };
    const Kind kinds[] = {
        {"cbr.mp3", 44100, {"-c:a", "libmp3lame", "-b:a", "128k"}},
        {"noheader.mp3", 44100, {"-c:a", "libmp3lame", "-b:a", "128k", "-write_xing", "0"}},
        {"vbr.mp3", 44100, {"-c:a", "libmp3lame", "-q:a", "4"}},
        {"song.ogg", 44100, {"-c:a", "libvorbis"}},
        {"song.flac", 48000, {"-c:a", "flac"}},
        {"song.m4a", 44100, {"-c:a", "aac", "-b:a", "128k"}, true},
        {"adts.aac", 48000, {"-c:a", "aac", "-b:a", "128k", "-f", "adts"}, true},
        {"64k.wma", 44100, {"-c:a", "wmav2", "-b:a", "64k"}},
        {"128k.wma", 44100, {"-c:a", "wmav2", "-b:a", "128k"}},
        {"192k.wma", 44100, {"-c:a", "wmav2", "-b:a", "192k"}},
        {"320k.wma", 44100, {"-c:a", "wmav2", "-b:a", "320k"}},
        {"song.ape", 44100, {}},
        {"song.wav", 22050, {"-c:a", "pcm_s16le"}},
        {"song.aiff", 44100, {"-c:a", "pcm_s16be"}},
    };
    QTemporaryDir dir;
    for (const Kind &k : kinds) {
        const QString path = dir.filePath(QLatin1String(k.name));
        ASSERT_TRUE(songOfKind(risingToneSource(60, k.rate), k.args, path)) << k.name;
        const std::vector<int16_t> all = decodeWhole(path);
        const int64_t frames = int64_t(all.size() / 2);
        ASSERT_GT(frames, 59 * 44100) << k.name;
        AudioDecoder decoder;
        ASSERT_TRUE(decoder.open(path));
        for (int64_t target : {int64_t(50 * 44100 + 17), int64_t(10 * 44100), int64_t(20 * 44100 + 3), frames - 5000,
                               int64_t(5 * 44100)}) {
            const std::vector<int16_t> part = readAt(decoder, target, 3000);
            ASSERT_EQ(part.size(), size_t(6000)) << k.name << " at " << target;
            int worst = 0;
            for (size_t i = 0; i < part.size(); ++i)
                worst = std::max(worst, std::abs(int(part[i]) - int(all[size_t(2 * target) + i])));
            // AAC's noise-filled bands draw from a generator that runs through the whole
            // song: the sample is the right one, its faint noise part is not repeated. One
            // sample off would differ by about 1500 here.
            EXPECT_LE(worst, k.noise ? 300 : 0) << k.name << " at " << target;
            EXPECT_EQ(decoder.position(), target + 3000);
        }
    }
}

// Vorbis switches to short blocks at every attack, and the frame where long blocks turn short
// carries a time stamp 448 samples late: seeks that land near one still give exactly the
// samples that playing through gives there.
TEST(LongSongs, OggSeeksAreExactWhereBlocksChangeSize)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("attacks.ogg"));
    ASSERT_TRUE(ffmpegSong(QStringLiteral("aevalsrc=if(lt(mod(t\\,0.37)\\,0.02)\\,0.9*sin(2*PI*3000*t)\\,"
                                          "0.1*sin(2*PI*(200+3*t)*t))|0.2*sin(2*PI*(300+2*t)*t)"
                                          "+if(lt(mod(t\\,0.53)\\,0.01)\\,0.8\\,0):s=44100:d=60"),
                           {"-c:a", "libvorbis", path}));
    const std::vector<int16_t> all = decodeWhole(path);
    ASSERT_GT(all.size(), size_t(2 * 59 * 44100));
    AudioDecoder decoder;
    ASSERT_TRUE(decoder.open(path));
    for (int i = 0; i < 40; ++i) {
        const auto target = int64_t((0.5 + i * 1.37) * 44100);
        const std::vector<int16_t> part = readAt(decoder, target, 2000);
        ASSERT_EQ(part.size(), size_t(4000)) << target;
        EXPECT_TRUE(std::equal(part.begin(), part.end(), all.begin() + 2 * target)) << "seek to frame " << target;
    }
}

// An MP3 without a length header opens with a guess; the packet count then gives the length.
TEST(LongSongs, AGuessedLengthIsCounted)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("noheader.mp3"));
    // A quiet start makes the bit-rate guess of a VBR file wrong by seconds.
    ASSERT_TRUE(ffmpegSong(QStringLiteral("aevalsrc=if(lt(t\\,20)\\,0\\,0.5*sin(440*2*PI*t)):s=44100:d=40"),
                           {"-ac", "2", "-c:a", "libmp3lame", "-q:a", "2", "-write_xing", "0", path}));
    const int64_t exact = int64_t(decodeWhole(path).size() / 2);
    AudioDecoder decoder;
    ASSERT_TRUE(decoder.open(path));
    ASSERT_TRUE(decoder.scanPending());
    while (decoder.scanStep(256)) {
    }
    EXPECT_NEAR(double(decoder.lengthFrames()), double(exact), 1152);
}

// The device is open only while a song plays or is paused.
TEST(EngineDevice, OpenOnlyWhilePlayingOrPaused)
{
    AudioEngine &engine = AudioEngine::instance();
    ASSERT_TRUE(engine.BASS_Init(-1, 44100));
    EXPECT_TRUE(engine.isStarted());
    EXPECT_EQ(engine.device(), 0u) << "start-up only checks the device";
    const uint32_t h = engine.BASS_StreamCreateFile(false, fixturePath(QStringLiteral("song.ogg")), 0, 0, 0);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(engine.device(), 0u) << "an opened song plays nothing yet";
    ASSERT_TRUE(engine.BASS_ChannelPlay(h, false));
    EXPECT_NE(engine.device(), 0u);
    ASSERT_TRUE(engine.BASS_ChannelPause(h));
    EXPECT_NE(engine.device(), 0u) << "paused keeps it";
    engine.BASS_ChannelStop(h);
    EXPECT_EQ(engine.device(), 0u) << "stopped closes it";
    ASSERT_TRUE(engine.BASS_ChannelPlay(h, false));
    EXPECT_NE(engine.device(), 0u);
    EXPECT_TRUE(waitUntil([&] { return engine.BASS_ChannelIsActive(h) == AudioEngine::BASS_ACTIVE_STOPPED; }, 4000));
    EXPECT_EQ(engine.device(), 0u) << "an ended song closes it";
    engine.BASS_Free();
    EXPECT_FALSE(engine.isStarted());
}

// Releasing a drive first frees the preview streams whose song lies on it; others play on.
TEST(EngineDevice, ReleasingADriveFreesItsStreamsFirst)
{
    QTemporaryDir dir;
    const QString drive = dir.filePath(QStringLiteral("drive"));
    const QString other = dir.filePath(QStringLiteral("drive2"));
    ASSERT_TRUE(QDir().mkpath(drive) && QDir().mkpath(other));
    ASSERT_TRUE(QFile::copy(fixturePath(QStringLiteral("song.flac")), drive + QStringLiteral("/a.flac")));
    ASSERT_TRUE(QFile::copy(fixturePath(QStringLiteral("song.flac")), other + QStringLiteral("/b.flac")));
    AudioEngine &engine = AudioEngine::instance();
    ASSERT_TRUE(engine.BASS_Init(-1, 44100));
    const uint32_t on = engine.BASS_StreamCreateFile(false, drive + QStringLiteral("/a.flac"), 0, 0, 0);
    const uint32_t off = engine.BASS_StreamCreateFile(false, other + QStringLiteral("/b.flac"), 0, 0, 0);
    ASSERT_NE(on, 0u);
    ASSERT_NE(off, 0u);
    engine.BASS_ChannelPlay(on, false);
    engine.BASS_ChannelPlay(off, false);
    EXPECT_TRUE(UnlockDrive(drive));
    EXPECT_EQ(engine.BASS_ChannelGetLength(on), 0) << "the stream on the drive is gone";
    EXPECT_EQ(engine.BASS_ChannelIsActive(off), AudioEngine::BASS_ACTIVE_PLAYING);
    engine.BASS_Free();
}
