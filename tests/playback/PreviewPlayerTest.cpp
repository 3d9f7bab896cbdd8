#include "PreviewTestSupport.h"
#include "SongMaker.h"
#include "common/TimeBounds.h"
#include "core/SharedState.h"
#include "playback/AudioEngine.h"
#include "playback/PreviewPlayer.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString CannotPlay = QStringLiteral("无法播放|无法播放此类音乐文件!");

class Preview : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SharedState::reset();
        ASSERT_TRUE(engine.BASS_Init(-1, 44100));
        bad = dir.filePath(QStringLiteral("damaged.mp3"));
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(8192, '\x33'));
    }
    void TearDown() override { engine.BASS_Free(); }

    // Lets the current song end at once.
    void endSong()
    {
        const uint32_t h = player.PreviewChannel();
        engine.BASS_ChannelSetPosition(h, engine.BASS_ChannelGetLength(h));
        ASSERT_TRUE(waitUntil([&] { return engine.BASS_ChannelIsActive(h) != AudioEngine::BASS_ACTIVE_PLAYING; }, 2000));
    }

    AudioEngine &engine = AudioEngine::instance();
    SharedState &state = SharedState::instance();
    SongListModel list{ListColumns::localColumns()};
    RecordingPanel panel;
    RecordedMessages dialogs;
    PreviewPlayer player{list, panel, engine};
    QTemporaryDir dir;
    QString bad;
};

} // namespace

TEST_F(Preview, AnEmptyListPlaysNothing)
{
    player.Play(-1);
    player.Play(0);
    EXPECT_EQ(player.PreviewChannel(), 0u);
    EXPECT_TRUE(dialogs.messages.isEmpty());
    player.ButtonClick(QStringLiteral("stop"), -1);
    EXPECT_TRUE(player.PreviewStopped());
    player.ButtonClick(QStringLiteral("Play"), -1);
    EXPECT_FALSE(player.PreviewStopped()) << "the toolbar's play clears the stop";
    EXPECT_EQ(player.PreviewIndex(), 0);
}

// A play shows its row and plays; a second play frees the first song and puts the thumb back.
TEST_F(Preview, PlayShowsTheRowAndReplacesTheSongPlaying)
{
    addSong(list, fixturePath(QStringLiteral("song.mp3")), QStringLiteral("月亮代表我的心"), QStringLiteral("邓丽君"));
    addSong(list, fixturePath(QStringLiteral("song.wav")), QStringLiteral("小城故事"), QString());
    player.Play(0);
    const uint32_t first = player.PreviewChannel();
    ASSERT_NE(first, 0u);
    EXPECT_EQ(engine.BASS_ChannelIsActive(first), AudioEngine::BASS_ACTIVE_PLAYING);
    EXPECT_EQ(panel.song, QStringLiteral("邓丽君 - 月亮代表我的心"));
    EXPECT_EQ(panel.rate, QStringLiteral("128Kbps    44KHz"));
    EXPECT_EQ(player.PreviewIndex(), 1);
    EXPECT_EQ(player.PreviewPath(), fixturePath(QStringLiteral("song.mp3")));
    EXPECT_NEAR(panel.lengthSec, 1.045, 0.01);
    EXPECT_DOUBLE_EQ(player.PreviewLengthMs(), panel.lengthSec * 1000);

    panel.value = 700;
    player.Play(1);
    EXPECT_NE(player.PreviewChannel(), first);
    EXPECT_EQ(engine.BASS_ChannelGetLength(first), 0) << "the old stream is freed";
    EXPECT_EQ(panel.value, 0);
    EXPECT_EQ(panel.song, QStringLiteral("song.wav")) << "no artist: the file name";
    EXPECT_EQ(player.PreviewIndex(), 2);
}

// Pause, choose another row, play: the paused song goes on where it was.
TEST_F(Preview, PlayAfterPauseResumesThePausedSong)
{
    addSong(list, fixturePath(QStringLiteral("song.ogg")), QStringLiteral("后来"), QStringLiteral("刘若英"));
    addSong(list, fixturePath(QStringLiteral("song.flac")), QStringLiteral("童年"), QStringLiteral("罗大佑"));
    player.Play(0);
    const uint32_t h = player.PreviewChannel();
    ASSERT_TRUE(waitUntil([&] { return engine.BASS_ChannelGetPosition(h) > 0; }, 2000));
    player.ButtonClick(QStringLiteral("pause"), 0);
    EXPECT_TRUE(player.PreviewPaused());
    EXPECT_EQ(engine.BASS_ChannelIsActive(h), AudioEngine::BASS_ACTIVE_PAUSED);
    const int64_t at = engine.BASS_ChannelGetPosition(h);

    panel.song.clear();
    player.Play(1);
    EXPECT_EQ(player.PreviewChannel(), h);
    EXPECT_FALSE(player.PreviewPaused());
    EXPECT_EQ(engine.BASS_ChannelIsActive(h), AudioEngine::BASS_ACTIVE_PLAYING);
    EXPECT_GE(engine.BASS_ChannelGetPosition(h), at);
    EXPECT_EQ(panel.song, QStringLiteral("刘若英 - 后来"));
    EXPECT_EQ(player.PreviewIndex(), 1);
}

// Pause, stop, play: the same song again from its start; the stop shows the stored length.
TEST_F(Preview, StopPutsTheSongBackToItsStart)
{
    addSong(list, fixturePath(QStringLiteral("song.ogg")), QStringLiteral("后来"), QStringLiteral("刘若英"));
    addSong(list, fixturePath(QStringLiteral("song.flac")), QStringLiteral("童年"), QStringLiteral("罗大佑"));
    player.Play(0);
    const uint32_t h = player.PreviewChannel();
    ASSERT_TRUE(waitUntil([&] { return engine.BASS_ChannelGetPosition(h) > 0; }, 2000));
    player.Pause();
    panel.value = 300;
    player.Stop();
    EXPECT_TRUE(player.PreviewStopped());
    EXPECT_EQ(panel.value, 0);
    EXPECT_EQ(panel.time, QStringLiteral("00:00/00:01"));
    EXPECT_EQ(engine.BASS_ChannelGetPosition(h), 0);
    EXPECT_EQ(engine.BASS_ChannelIsActive(h), AudioEngine::BASS_ACTIVE_STOPPED);

    player.Play(1);
    EXPECT_EQ(player.PreviewChannel(), h) << "the paused stream, not the selected row";
    EXPECT_EQ(engine.BASS_ChannelIsActive(h), AudioEngine::BASS_ACTIVE_PLAYING);
    EXPECT_LT(engine.BASS_ChannelGetPosition(h), 44100 * 4 / 2);
}

// A file no decoder opens: the message, no stream, and continuous play goes on to the next row.
TEST_F(Preview, ADamagedSongShowsTheMessageAndIsPassedOver)
{
    addSong(list, bad, QStringLiteral("坏歌"), QStringLiteral("某人"));
    addSong(list, fixturePath(QStringLiteral("song.wav")), QStringLiteral("小城故事"), QStringLiteral("邓丽君"));
    state.ContinuousPlay = true;
    player.Play(0);
    ASSERT_EQ(dialogs.messages, QStringList{CannotPlay});
    EXPECT_EQ(dialogs.icons.value(0), QMessageBox::Information);
    EXPECT_EQ(player.PreviewChannel(), 0u);
    EXPECT_EQ(player.PreviewIndex(), 1);
    EXPECT_EQ(panel.song, QStringLiteral("某人 - 坏歌"));

    player.IconTick();
    EXPECT_NE(player.PreviewChannel(), 0u);
    EXPECT_EQ(player.PreviewIndex(), 2);
    EXPECT_EQ(panel.song, QStringLiteral("邓丽君 - 小城故事"));
}

// Unfinished downloads, as the user double-clicks them: one of zeros only is refused at once,
// one that holds the first half of a 10-second song shows that half's length at once.
TEST_F(Preview, UnfinishedDownloadsAreRefusedOrShowWhatIsThere)
{
    const QString zeros = dir.filePath(QStringLiteral("preallocated.mp3"));
    const QString half = dir.filePath(QStringLiteral("half.mp3"));
    const QString whole = dir.filePath(QStringLiteral("whole.mp3"));
    ASSERT_TRUE(ffmpegSong(twoToneSource(10, 44100), {"-c:a", "libmp3lame", "-b:a", "128k", whole}));
    const QByteArray bytes = readAll(whole);
    ASSERT_TRUE(writeAll(zeros, {}) && writeAll(half, bytes.left(bytes.size() / 2)));
    for (const QString &path : {zeros, half}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.resize(qint64(3) << 30)); // sparse
    }
    addSong(list, zeros, QStringLiteral("下载中"), QStringLiteral("某人"));
    addSong(list, half, QStringLiteral("一半"), QStringLiteral("某人"));
    QElapsedTimer clock;
    clock.start();
    player.Play(0);
    EXPECT_EQ(dialogs.messages, QStringList{CannotPlay});
    player.Play(1);
    EXPECT_LT(clock.elapsed(), scaledMs(1000));
    ASSERT_NE(player.PreviewChannel(), 0u);
    // The header names the whole song; the count of what is there follows on the decoder's
    // thread, and the timer's ticks show it.
    EXPECT_TRUE(waitUntil(
        [&] {
            player.PositionTick();
            return panel.time.endsWith(QLatin1String("/00:04")) || panel.time.endsWith(QLatin1String("/00:05"));
        },
        scaledMs(1000)))
        << panel.time.toStdString();
}

// Continuous play: the end of the last row starts the first; the icon swaps while a song plays.
TEST_F(Preview, ContinuousPlayGoesFromTheLastRowToTheFirst)
{
    addSong(list, fixturePath(QStringLiteral("song.flac")), QStringLiteral("童年"), QStringLiteral("罗大佑"));
    addSong(list, fixturePath(QStringLiteral("song.ogg")), QStringLiteral("后来"), QStringLiteral("刘若英"));
    state.ContinuousPlay = true;
    player.Play(1);
    panel.first = true;
    player.IconTick();
    EXPECT_FALSE(panel.first);
    player.IconTick();
    EXPECT_TRUE(panel.first);

    const uint32_t old = player.PreviewChannel();
    endSong();
    player.IconTick();
    EXPECT_EQ(player.PreviewIndex(), 1);
    EXPECT_EQ(player.PreviewPath(), fixturePath(QStringLiteral("song.flac")));
    EXPECT_NE(player.PreviewChannel(), old);
    EXPECT_EQ(engine.BASS_ChannelIsActive(player.PreviewChannel()), AudioEngine::BASS_ACTIVE_PLAYING);
    EXPECT_EQ(panel.song, QStringLiteral("罗大佑 - 童年"));
    EXPECT_NEAR(player.PreviewLengthMs(), 1000, 20);
}

// After a song ends nothing follows when continuous play is off, after a stop or a pause.
TEST_F(Preview, NothingFollowsWithoutContinuousPlay)
{
    const struct { const char *name; bool continuous; const char *button; } cases[] = {
        {"continuous play off", false, nullptr},
        {"stopped", true, "stop"},
        {"paused", true, "pause"},
    };
    addSong(list, fixturePath(QStringLiteral("song.ogg")), QStringLiteral("后来"), QStringLiteral("刘若英"));
    addSong(list, fixturePath(QStringLiteral("song.wav")), QStringLiteral("小城故事"), QStringLiteral("邓丽君"));
    for (const auto &c : cases) {
        state.ContinuousPlay = c.continuous;
        player.ButtonClick(QStringLiteral("Play"), 0);
        if (c.button)
            player.ButtonClick(QString::fromLatin1(c.button), 0);
        endSong();
        const uint32_t h = player.PreviewChannel();
        panel.first = true;
        player.IconTick();
        EXPECT_EQ(player.PreviewIndex(), 1) << c.name;
        EXPECT_EQ(player.PreviewChannel(), h) << c.name;
        EXPECT_FALSE(panel.first) << c.name << ": the icon rests on its second frame";
        if (player.PreviewPaused())
            player.Play(0); // resume, so the next case starts a fresh song
        player.Stop();
    }
}

// A list of songs none of which opens: one round of messages, then continuous play rests.
TEST_F(Preview, ARoundOfFailuresEndsContinuousPlay)
{
    addSong(list, bad, QStringLiteral("一"), QStringLiteral("某人"));
    addSong(list, bad, QStringLiteral("二"), QStringLiteral("某人"));
    state.ContinuousPlay = true;
    player.Play(0);
    player.IconTick();
    EXPECT_EQ(dialogs.messages.size(), 2);
    EXPECT_EQ(player.PreviewIndex(), 2);
    for (int i = 0; i < 5; ++i)
        player.IconTick();
    EXPECT_EQ(dialogs.messages.size(), 2);

    // A play of the user's starts a new round.
    player.Play(1);
    player.IconTick();
    EXPECT_EQ(dialogs.messages.size(), 4);
}

// The timers tick while the message box of a failed play is open: they start nothing then.
TEST_F(Preview, TicksDuringTheMessageStartNothing)
{
    addSong(list, bad, QStringLiteral("坏歌"), QStringLiteral("某人"));
    addSong(list, fixturePath(QStringLiteral("song.ogg")), QStringLiteral("后来"), QStringLiteral("刘若英"));
    state.ContinuousPlay = true;
    player.Play(1);
    endSong();
    int nestedIndex = -1;
    dialogs.onMessage = [&] {
        player.IconTick();
        player.PositionTick();
        nestedIndex = player.PreviewIndex();
    };
    player.Play(0);
    EXPECT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(nestedIndex, 2) << "no song was started inside the box";
    EXPECT_EQ(player.PreviewIndex(), 1);
    EXPECT_EQ(player.PreviewChannel(), 0u);
}

// A song of 200 s: value 333 seeks to 66 s; at 100 s the slider reads 500 and the time 01:40/03:20.
TEST_F(Preview, SeekAndPositionDisplay)
{
    const QString longSong = dir.filePath(QStringLiteral("long.wav"));
    ASSERT_TRUE(writeSilentWav(longSong, 200));
    addSong(list, longSong, QStringLiteral("长歌"), QStringLiteral("某人"));
    player.Play(0);
    const uint32_t h = player.PreviewChannel();
    ASSERT_NE(h, 0u);
    EXPECT_DOUBLE_EQ(player.PreviewLengthMs(), 200000);
    player.Pause();
    panel.value = 333;
    player.Seek();
    EXPECT_EQ(engine.BASS_ChannelGetPosition(h), int64_t(66) * 44100 * 4);

    player.PositionTick();
    EXPECT_EQ(panel.value, 333) << "nothing moves while the song does not play";
    EXPECT_TRUE(panel.time.isEmpty());

    engine.BASS_ChannelSetPosition(h, engine.BASS_ChannelSeconds2Bytes(h, 100));
    player.Play(0);
    player.PositionTick();
    EXPECT_EQ(panel.value, 500);
    EXPECT_EQ(panel.time, QStringLiteral("01:40/03:20"));
    player.Stop();
    EXPECT_EQ(panel.time, QStringLiteral("00:00/03:20"));
}

// A pause before any song exists resumes nothing: the next play opens and shows the selected
// row. A play with no row selected opens nothing.
TEST_F(Preview, PauseBeforeAnySongAndPlayWithoutSelection)
{
    addSong(list, fixturePath(QStringLiteral("song.ogg")), QStringLiteral("后来"), QStringLiteral("刘若英"));
    addSong(list, fixturePath(QStringLiteral("song.wav")), QStringLiteral("小城故事"), QStringLiteral("邓丽君"));
    player.Play(-1);
    EXPECT_EQ(player.PreviewChannel(), 0u);
    EXPECT_TRUE(dialogs.messages.isEmpty());

    player.Pause();
    EXPECT_TRUE(player.PreviewPaused());
    player.Play(1);
    EXPECT_NE(player.PreviewChannel(), 0u);
    EXPECT_FALSE(player.PreviewPaused());
    EXPECT_EQ(player.PreviewIndex(), 2);
    EXPECT_EQ(panel.song, QStringLiteral("邓丽君 - 小城故事"));
}
