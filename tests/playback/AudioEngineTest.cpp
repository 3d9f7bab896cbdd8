/*
 * Tests AudioStream on its own and the AudioEngine singleton through its BASS-named calls,
 * comparing what they deliver with a plain AudioDecoder read of the same fixture. AudioStream
 * cases pull samples directly with no device. Engine cases start the shared engine at 44100 Hz in
 * SetUp and free it in TearDown, so each test begins with a live engine. Positions and lengths in
 * the engine are counted in bytes of the output form, FrameBytes per frame, and converted to
 * seconds at 44100 frames per second. Invalid handles, a damaged file, and an engine that has been
 * freed all answer with zero or false.
 */
#include "common/TestPaths.h"
#include "common/TimeBounds.h"
#include "common/WaitUntil.h"
#include "playback/AudioDecoder.h"
#include "playback/AudioEngine.h"
#include "playback/AudioStream.h"
#include "StreamPull.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// One frame's size in output bytes, used to turn frame counts into the byte positions the engine
// works in.
constexpr int Bytes = AudioDecoder::FrameBytes;


// Gives the reference samples, interleaved in two channels, and an empty vector if the file cannot
// be opened.
std::vector<int16_t> decodeAll(const QString &path)
{
    AudioDecoder decoder;
    std::vector<int16_t> all;
    if (decoder.open(path))
        while (decoder.read(all, 4096) > 0) {
        }
    return all;
}

class Engine : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(engine.BASS_Init(-1, 44100)) << engine.lastError().toStdString(); }
    void TearDown() override { engine.BASS_Free(); }
    // The engine is a process-wide singleton, so every test shares it, and TearDown's free is what
    // keeps one test's streams from leaking into the next.
    AudioEngine &engine = AudioEngine::instance();
};

} // namespace

// What the device gets from a stream is the song itself, in order, also across a seek that
// comes while the decoder thread is busy, and the stream ends with the song.
TEST(AudioStream, GivesTheSongsSamplesAndEnds)
{
    for (const char *name : {"song.flac", "song.mp3", "song.wav"}) {
        const QString path = fixturePath(QString::fromLatin1(name));
        const std::vector<int16_t> all = decodeAll(path);
        auto stream = streamOf(path);
        ASSERT_TRUE(stream);
        stream->play(false);
        // 10000 frames in two channels come back as 20000 samples, which must match the start of
        // the reference decode.
        const std::vector<int16_t> head = pull(*stream, 10000);
        EXPECT_TRUE(std::equal(head.begin(), head.end(), all.begin())) << name;
        EXPECT_EQ(head.size(), size_t(20000));

        // After seeking to frame 30000, the rest must equal the reference from sample 60000
        // onward, which is 2 × 30000.
        stream->setPositionFrames(30000);
        EXPECT_EQ(stream->positionFrames(), 30000);
        const std::vector<int16_t> rest = pull(*stream, 1 << 20);
        ASSERT_EQ(rest.size(), all.size() - 60000) << name;
        EXPECT_TRUE(std::equal(rest.begin(), rest.end(), all.begin() + 60000)) << name;
        EXPECT_EQ(stream->state(), AudioStream::Stopped);
        EXPECT_EQ(stream->positionFrames(), int64_t(all.size() / 2));
        EXPECT_EQ(stream->lengthFrames(), int64_t(all.size() / 2));
    }
}

// Paused and stopped streams give nothing; play after the end starts again.
TEST(AudioStream, PauseStopAndReplay)
{
    auto stream = streamOf(fixturePath(QStringLiteral("song.ogg")));
    ASSERT_TRUE(stream);
    int16_t block[2 * 256] = {};
    // A stream that was never started mixes nothing into the block.
    EXPECT_EQ(stream->mixInto(block, 256), 0) << "not started";
    EXPECT_FALSE(stream->pause()) << "only a playing stream pauses";
    stream->play(false);
    ASSERT_EQ(pull(*stream, 1000).size(), size_t(2000));
    EXPECT_TRUE(stream->pause());
    EXPECT_EQ(stream->state(), AudioStream::Paused);
    EXPECT_EQ(stream->mixInto(block, 256), 0);
    EXPECT_EQ(stream->positionFrames(), 1000);
    stream->play(false);
    EXPECT_EQ(stream->state(), AudioStream::Playing);
    EXPECT_EQ(pull(*stream, 1000).size(), size_t(2000));
    EXPECT_EQ(stream->positionFrames(), 2000);
    stream->stop();
    EXPECT_EQ(stream->state(), AudioStream::Stopped);
    EXPECT_EQ(stream->mixInto(block, 256), 0);

    // Playing through to the end leaves the stream Stopped, and playing again starts over at frame
    // 0.
    stream->play(false);
    pull(*stream, 1 << 20);
    ASSERT_EQ(stream->state(), AudioStream::Stopped);
    stream->play(false);
    EXPECT_EQ(stream->state(), AudioStream::Playing);
    EXPECT_EQ(stream->positionFrames(), 0);
}

// Every kind opens through the one opener, with its length in bytes of the output form.
TEST_F(Engine, OpensEveryKindThroughOneOpener)
{
    for (const char *name : {"song.mp3", "song.wma", "song.wav", "song.ape", "song.aac", "song.ogg", "song.flac", "song.aiff"}) {
        const uint32_t h = engine.BASS_StreamCreateFile(false, fixturePath(QString::fromLatin1(name)), 0, 0, 0);
        ASSERT_NE(h, 0u) << name;
        const int64_t length = engine.BASS_ChannelGetLength(h);
        // The length must be a whole number of frames, and at 44100 Hz it converts back to about
        // the fixture's one second.
        EXPECT_EQ(length % Bytes, 0);
        EXPECT_NEAR(engine.BASS_ChannelBytes2Seconds(h, length), 1.0, 0.05) << name;
        EXPECT_EQ(engine.BASS_ChannelIsActive(h), AudioEngine::BASS_ACTIVE_STOPPED);
        EXPECT_TRUE(engine.BASS_StreamFree(h));
        // Once the stream is freed, its handle reports a length of zero.
        EXPECT_EQ(engine.BASS_ChannelGetLength(h), 0);
    }
}

// On SDL's dummy device a song plays in about its own time, pauses, and ends by itself.
TEST_F(Engine, PlaysThroughTheDeviceAndEnds)
{
    const uint32_t h = engine.BASS_StreamCreateFile(false, fixturePath(QStringLiteral("song.ogg")), 0, 0, 0);
    ASSERT_NE(h, 0u);
    const int64_t length = engine.BASS_ChannelGetLength(h);
    ASSERT_TRUE(engine.BASS_ChannelPlay(h, false));
    EXPECT_EQ(engine.BASS_ChannelIsActive(h), AudioEngine::BASS_ACTIVE_PLAYING);
    // Waits up to 2000 ms for the device to start taking samples.
    ASSERT_TRUE(waitUntil([&] { return engine.BASS_ChannelGetPosition(h) > 0; }, 2000)) << "the device takes samples";

    ASSERT_TRUE(engine.BASS_ChannelPause(h));
    EXPECT_EQ(engine.BASS_ChannelIsActive(h), AudioEngine::BASS_ACTIVE_PAUSED);
    const int64_t paused = engine.BASS_ChannelGetPosition(h);
    // Over 150 ms of pause, the position must not move.
    QThread::msleep(150);
    EXPECT_EQ(engine.BASS_ChannelGetPosition(h), paused);
    EXPECT_LT(paused, length);

    ASSERT_TRUE(engine.BASS_ChannelPlay(h, false));
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(waitUntil([&] { return engine.BASS_ChannelIsActive(h) == AudioEngine::BASS_ACTIVE_STOPPED; }, 4000));
    const double rest = engine.BASS_ChannelBytes2Seconds(h, length - paused);
    // The rest must take about real time: paused at 0.3 s of 1 s, it must last more than 0.7 ×
    // 1000 − 250 = 450 ms.
    EXPECT_GT(clock.elapsed(), rest * 1000 - 250) << "played in real time, not at once";
    EXPECT_EQ(engine.BASS_ChannelGetPosition(h), engine.BASS_ChannelGetLength(h));
    engine.BASS_StreamFree(h);
}

// Positions are set and read to the frame; stop keeps the position until it is set.
TEST_F(Engine, PositionsInBytesAndSeconds)
{
    const uint32_t h = engine.BASS_StreamCreateFile(false, fixturePath(QStringLiteral("song.flac")), 0, 0, 0);
    ASSERT_NE(h, 0u);
    // Half a second is 0.5 × 44100 = 22050 frames, so 22050 × Bytes bytes, and the conversion must
    // give exactly 0.5 back.
    EXPECT_EQ(engine.BASS_ChannelSeconds2Bytes(h, 0.5), 22050 * Bytes);
    EXPECT_DOUBLE_EQ(engine.BASS_ChannelBytes2Seconds(h, 22050 * Bytes), 0.5);
    ASSERT_TRUE(engine.BASS_ChannelSetPosition(h, engine.BASS_ChannelSeconds2Bytes(h, 0.5)));
    EXPECT_EQ(engine.BASS_ChannelGetPosition(h), 22050 * Bytes);
    engine.BASS_ChannelPlay(h, false);
    ASSERT_TRUE(waitUntil([&] { return engine.BASS_ChannelGetPosition(h) > 22050 * Bytes; }, 2000));
    engine.BASS_ChannelStop(h);
    EXPECT_EQ(engine.BASS_ChannelIsActive(h), AudioEngine::BASS_ACTIVE_STOPPED);
    engine.BASS_ChannelSetPosition(h, 0);
    EXPECT_EQ(engine.BASS_ChannelGetPosition(h), 0);
    // A position past the end goes to the end.
    engine.BASS_ChannelSetPosition(h, 10 * 44100 * Bytes);
    EXPECT_EQ(engine.BASS_ChannelGetPosition(h), engine.BASS_ChannelGetLength(h));
    engine.BASS_StreamFree(h);
}

// Handles that are no stream, a damaged file, and an engine not started answer with nothing.
TEST_F(Engine, RefusesWhatIsNoStream)
{
    QTemporaryDir dir;
    QFile bad(dir.filePath(QStringLiteral("bad.mp3")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // 4096 bytes of one repeated value, which no decoder accepts.
    bad.write(QByteArray(4096, '\x5a'));
    bad.close();
    EXPECT_EQ(engine.BASS_StreamCreateFile(false, bad.fileName(), 0, 0, 0), 0u);
    EXPECT_FALSE(engine.BASS_ChannelPlay(0, false));
    EXPECT_FALSE(engine.BASS_ChannelPause(0));
    EXPECT_EQ(engine.BASS_ChannelIsActive(0), AudioEngine::BASS_ACTIVE_STOPPED);
    EXPECT_EQ(engine.BASS_ChannelGetLength(0), 0);
    EXPECT_EQ(engine.BASS_ChannelBytes2Seconds(0, 1000), 0);
    // A handle that was never handed out must be refused when it is freed.
    EXPECT_FALSE(engine.BASS_StreamFree(12345));

    const uint32_t h = engine.BASS_StreamCreateFile(false, fixturePath(QStringLiteral("song.wav")), 0, 0, 0);
    ASSERT_NE(h, 0u);
    engine.BASS_ChannelPlay(h, false);
    // Freeing the engine also drops this playing stream, so its handle reports no length and no
    // new stream can be opened until BASS_Init is called again.
    engine.BASS_Free(); // frees the streams with the device
    EXPECT_EQ(engine.BASS_ChannelGetLength(h), 0);
    EXPECT_EQ(engine.BASS_StreamCreateFile(false, fixturePath(QStringLiteral("song.wav")), 0, 0, 0), 0u);
    // Starts the engine again so the test ends as it began, with a live engine for TearDown to
    // free.
    ASSERT_TRUE(engine.BASS_Init(-1, 44100));
}
