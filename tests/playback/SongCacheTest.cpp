#include "common/TimeBounds.h"
#include "common/WaitUntil.h"
#include "playback/AudioDecoder.h"
#include "playback/AudioStream.h"
#include "playback/SongCache.h"
#include "SongMaker.h"
#include "StreamPull.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

constexpr int Rate = AudioDecoder::Rate;

// Songs of 20 s whose pitch always rises, so no stretch passes for another: made once.
class ApeSongs : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        extraHigh = dir->filePath(QStringLiteral("extra.ape"));
        normal = dir->filePath(QStringLiteral("normal.ape"));
        extraHigh48k = dir->filePath(QStringLiteral("extra48k.ape"));
        made = apeSong(risingToneSource(20, Rate), extraHigh, QStringLiteral("c4000"))
               && apeSong(risingToneSource(20, Rate), normal, QStringLiteral("c2000"))
               && apeSong(risingToneSource(20, 48000), extraHigh48k, QStringLiteral("c4000"));
        if (made) {
            whole = new std::vector<int16_t>(decodeWhole(extraHigh));
            whole48k = new std::vector<int16_t>(decodeWhole(extraHigh48k));
        }
    }
    static void TearDownTestSuite()
    {
        delete whole;
        delete whole48k;
        delete dir;
    }
    void SetUp() override { ASSERT_TRUE(made) << "jmac or ffmpeg could not make the songs"; }

    static std::vector<int16_t> slice(int64_t from, int64_t frames)
    {
        return {whole->begin() + 2 * from, whole->begin() + 2 * (from + frames)};
    }

    static inline QTemporaryDir *dir = nullptr;
    static inline QString extraHigh, normal, extraHigh48k; // the last resampled
    static inline bool made = false;
    static inline std::vector<int16_t> *whole = nullptr;
    static inline std::vector<int16_t> *whole48k = nullptr;
};

int64_t lengthOf(const QString &path)
{
    AudioDecoder decoder;
    return decoder.open(path) ? decoder.lengthFrames() : 0;
}

// What the cache holds of frames from frame from on, read across its parts.
std::vector<int16_t> heldOf(const SongCache &cache, int64_t from, int64_t frames)
{
    std::vector<int16_t> read;
    bool atEnd = false;
    for (int64_t at = from; at < from + frames;) {
        const int64_t got = cache.read(at, from + frames - at, read, atEnd);
        if (got == 0)
            break;
        at += got;
    }
    return read;
}

std::vector<int64_t> placesOf(const QString &path)
{
    AudioDecoder decoder;
    return decoder.open(path) ? decoder.keyFramePlaces() : std::vector<int64_t>();
}

} // namespace

// Only songs whose frames hold seconds are decoded ahead: Monkey's Audio at its highest
// compressions, not at its normal one, nor FLAC with its seek table every ten seconds, nor an
// MP3 whose length header lists a hundred points.
TEST_F(ApeSongs, OnlyLongFramesMakeSeeksSlow)
{
    const QString insane = dir->filePath(QStringLiteral("insane.ape"));
    const QString flac = dir->filePath(QStringLiteral("song.flac"));
    const QString mp3 = dir->filePath(QStringLiteral("song.mp3"));
    ASSERT_TRUE(apeSong(risingToneSource(3, Rate), insane, QStringLiteral("c5000")));
    ASSERT_TRUE(ffmpegSong(risingToneSource(40, Rate), {QStringLiteral("-c:a"), QStringLiteral("flac"), flac}));
    ASSERT_TRUE(ffmpegSong(risingToneSource(40, Rate),
                           {QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), QStringLiteral("-q:a"), QStringLiteral("4"), mp3}));
    const struct
    {
        QString path;
        bool slow;
    } cases[] = {{extraHigh, true}, {insane, true}, {normal, false}, {flac, false}, {mp3, false}};
    for (const auto &c : cases) {
        AudioDecoder decoder;
        ASSERT_TRUE(decoder.open(c.path)) << c.path.toStdString();
        EXPECT_EQ(decoder.slowSeeks(), c.slow) << c.path.toStdString();
    }
}

// A song is decoded ahead where a seek decodes over a second from its key frame: Monkey's Audio
// from its normal compression up (73728 samples a frame at normal, 294912 at extra high); FLAC,
// with a frame every tenth of a second, is sought by its decoder alone.
TEST_F(ApeSongs, SongsWhoseFramesHoldOverASecondAreDecodedAhead)
{
    const QString flac = dir->filePath(QStringLiteral("ahead.flac"));
    ASSERT_TRUE(ffmpegSong(risingToneSource(20, Rate), {QStringLiteral("-c:a"), QStringLiteral("flac"), flac}));
    const struct
    {
        QString path;
        double frameSeconds;
        bool ahead;
    } cases[] = {{normal, 73728.0 / Rate, true}, {extraHigh, 294912.0 / Rate, true}, {flac, 0, false}};
    for (const auto &c : cases) {
        AudioDecoder decoder;
        ASSERT_TRUE(decoder.open(c.path)) << c.path.toStdString();
        EXPECT_NEAR(decoder.keyFrameSeconds(), c.frameSeconds, 0.001) << c.path.toStdString();
        auto stream = streamOf(c.path);
        ASSERT_TRUE(stream);
        if (c.ahead)
            EXPECT_TRUE(waitUntil([&] { return stream->decodedAhead(); }, 10000)) << c.path.toStdString();
        else
            EXPECT_FALSE(stream->decodedAhead()) << c.path.toStdString();
    }
}

// What the cache holds is what playing through gives, sample for sample, across the places
// where one part's decoding ends and the next one's begins (also where the resampler starts
// afresh), and it ends where the song does; also when seeks make threads set parts aside
// part-way and take them up again.
TEST_F(ApeSongs, TheCacheHoldsTheSongAsPlayingThroughGivesIt)
{
    const struct
    {
        QString path;
        const std::vector<int16_t> *whole;
    } cases[] = {{extraHigh, whole}, {extraHigh48k, whole48k}};
    for (const auto &c : cases) {
        for (bool seeks : {false, true}) {
            SCOPED_TRACE(c.path.toStdString() + (seeks ? " with seeks" : ""));
            const int64_t frames = int64_t(c.whole->size() / 2);
            ASSERT_GT(frames, 19 * Rate);
            SongCache cache(c.path, lengthOf(c.path), placesOf(c.path), seeks ? 1 : 3);
            for (int64_t at : {15 * Rate, 8 * Rate, 2 * Rate}) {
                if (!seeks)
                    break;
                cache.want(at);
                QThread::msleep(15);
            }
            ASSERT_TRUE(waitUntil([&] { return cache.complete(); }, 10000));
            std::vector<int16_t> read;
            bool atEnd = false;
            for (int64_t at = 0; !atEnd;) {
                const int64_t got = cache.read(at, 10007, read, atEnd);
                ASSERT_TRUE(got > 0 || atEnd) << "nothing held at " << at;
                at += got;
            }
            ASSERT_EQ(read.size(), c.whole->size());
            EXPECT_TRUE(read == *c.whole);
            EXPECT_TRUE(cache.holds(frames));
            EXPECT_TRUE(cache.holds(0));
        }
    }
}

// Parts begin on key frames: each place lies just after its key frame's start, and a seek there
// decodes only from that key frame, where one a frame earlier decodes a whole frame before it.
TEST_F(ApeSongs, PartsBeginJustAfterTheirKeyFrames)
{
    for (const QString &path : {extraHigh, extraHigh48k}) {
        SCOPED_TRACE(path.toStdString());
        AudioDecoder probe;
        ASSERT_TRUE(probe.open(path));
        const std::vector<int64_t> places = probe.keyFramePlaces();
        const double frameSeconds = probe.keyFrameSeconds();
        ASSERT_EQ(places.size(), size_t(20 / frameSeconds) + 1);
        for (size_t i = 0; i < places.size(); ++i) {
            const double keyFrame = double(i) * frameSeconds * Rate;
            EXPECT_GE(double(places[i]), keyFrame) << i;
            EXPECT_LT(double(places[i]), keyFrame + Rate / 50) << i;
        }
        const auto seekMs = [&](int64_t target) {
            qint64 best = INT64_MAX;
            for (int round = 0; round < 3; ++round) {
                AudioDecoder decoder;
                EXPECT_TRUE(decoder.open(path));
                QElapsedTimer clock;
                clock.start();
                EXPECT_TRUE(decoder.seekTo(target));
                best = std::min(best, clock.nsecsElapsed());
                EXPECT_EQ(decoder.position(), target);
            }
            return best / 1e6;
        };
        const double atPlace = seekMs(places[2]);
        const double before = seekMs(int64_t(2 * frameSeconds * Rate) - 1);
        EXPECT_LT(atPlace * 4, before) << "at the place " << atPlace << " ms, just before its key frame " << before << " ms";
    }
}

// The part holding the frame sought is decoded first: the one thread sets aside the part it is
// on part-way, and the parts after the sought one come next; every part is still decoded.
TEST_F(ApeSongs, TheSoughtPartIsDecodedFirst)
{
    const std::vector<int64_t> places = placesOf(extraHigh);
    ASSERT_EQ(places.size(), size_t(3));
    const int64_t length = lengthOf(extraHigh);
    SongCache cache(extraHigh, length, places, 1);
    ASSERT_TRUE(waitUntil([&] { return cache.holds(Rate / 4); }, 10000));
    ASSERT_FALSE(cache.holds(places[1] - 1)) << "the first part was decoded before the seek";
    cache.want(15 * Rate);
    ASSERT_TRUE(waitUntil([&] { return cache.holds(length - 1); }, 10000));
    EXPECT_FALSE(cache.holds(places[1] - 1)) << "the first part was decoded to its end first";
    EXPECT_FALSE(cache.holds(places[1])) << "the middle part was begun first";
    ASSERT_TRUE(waitUntil([&] { return cache.complete(); }, 10000));
    EXPECT_TRUE(heldOf(cache, 0, length) == *whole);
}

// A song longer than the cache: it holds the song's start, never claims the rest, and the
// frame where it stops is neither held nor the end.
TEST_F(ApeSongs, ACacheShorterThanTheSongHoldsItsStartOnly)
{
    const int64_t held = 8 * Rate;
    SongCache cache(extraHigh, lengthOf(extraHigh), placesOf(extraHigh), 2, held);
    ASSERT_TRUE(waitUntil([&] { return cache.complete(); }, 10000));
    EXPECT_TRUE(cache.holds(held - 1));
    EXPECT_FALSE(cache.holds(held));
    EXPECT_FALSE(cache.holds(15 * Rate));
    std::vector<int16_t> read;
    bool atEnd = true;
    EXPECT_EQ(cache.read(held, 100, read, atEnd), 0);
    EXPECT_FALSE(atEnd);
    EXPECT_TRUE(heldOf(cache, 0, 2 * held) == slice(0, held));
}

// A download whose data ends early: its headers promise 20 s, its data holds a good part of
// that. The parts the decoder cannot reach hold nothing, and a stream of it plays exactly the
// samples that are there and ends with them.
TEST_F(ApeSongs, ASongWhoseDataEndsEarlyEndsWhereItsDataDoes)
{
    const QString cut = dir->filePath(QStringLiteral("cut.ape"));
    const QByteArray bytes = readAll(extraHigh);
    ASSERT_TRUE(writeAll(cut, bytes.left(bytes.size() * 55 / 100)));
    const std::vector<int16_t> there = decodeWhole(cut);
    const int64_t length = lengthOf(cut);
    ASSERT_GT(length, int64_t(there.size() / 2) + 5 * Rate) << "the headers promise more than the data holds";

    SongCache cache(cut, length, placesOf(cut), 3);
    ASSERT_TRUE(waitUntil([&] { return cache.complete(); }, 10000));
    EXPECT_FALSE(cache.holds(length - Rate)) << "a part the data does not reach";

    auto stream = streamOf(cut);
    ASSERT_TRUE(stream);
    stream->play(false);
    const std::vector<int16_t> played = pull(*stream, length + Rate, 10000);
    EXPECT_EQ(stream->state(), AudioStream::Stopped);
    ASSERT_EQ(played.size(), there.size());
    EXPECT_TRUE(played == there);
}

// Seeks give the very samples at the target, both before the song is decoded ahead (the
// decoder seeks) and once it is (the cache gives them), forward and back, near part ends and
// the song's end; the song then ends where it does.
TEST_F(ApeSongs, SeeksAreExactBeforeAndAfterTheSongIsDecodedAhead)
{
    auto stream = streamOf(extraHigh);
    ASSERT_TRUE(stream);
    stream->play(false);
    const int64_t frames = int64_t(whole->size() / 2);
    const int64_t targets[] = {15 * Rate + 11, 3 * Rate, frames / 3 - 100, 2 * frames / 3 + 7, 9 * Rate + 1234};
    const auto seekAndHear = [&](int64_t target) {
        stream->setPositionFrames(target);
        const std::vector<int16_t> heard = pull(*stream, 3000);
        ASSERT_EQ(heard.size(), size_t(6000)) << "at " << target;
        EXPECT_TRUE(heard == slice(target, 3000)) << "at " << target;
    };
    seekAndHear(targets[0]);
    ASSERT_TRUE(waitUntil([&] { return stream->decodedAhead(); }, 10000));
    for (int64_t target : targets)
        seekAndHear(target);
    stream->setPositionFrames(frames - 2000);
    const std::vector<int16_t> tail = pull(*stream, 10000);
    EXPECT_TRUE(tail == slice(frames - 2000, 2000));
    EXPECT_EQ(stream->state(), AudioStream::Stopped);
    EXPECT_EQ(stream->lengthFrames(), frames);
}

// A song closed while it is still being decoded ahead, as when the next song starts or the
// player's drive is released, stops that decoding at once rather than finishing it. One part,
// so finishing would take about as long as a decode through.
TEST_F(ApeSongs, ClosingStopsTheDecodingAhead)
{
    QElapsedTimer clock;
    clock.start();
    const std::vector<int16_t> through = decodeWhole(extraHigh); // the yardstick: one decode through
    const qint64 throughMs = std::max<qint64>(clock.elapsed(), 1);
    ASSERT_FALSE(through.empty());
    const int64_t length = lengthOf(extraHigh);
    for (int round = 0; round < 5; ++round) {
        auto cache = std::make_unique<SongCache>(extraHigh, length, placesOf(extraHigh), 1);
        QThread::msleep(5);
        clock.restart();
        cache.reset();
        EXPECT_LT(clock.elapsed(), throughMs / 2) << "a decode through takes " << throughMs << " ms";
    }
}
