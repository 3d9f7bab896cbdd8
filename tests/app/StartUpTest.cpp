/*
 * Tests the program's start-up through StartUp::FormLoad on a Form1 and through
 * ProgramMain::start. Each fixture test has its own settings file and scripted message boxes.
 * TearDown frees the audio engine and the tag library so the next test starts with both stopped.
 * AudioDriver chooses the SDL audio driver: "dummy" lets audio start, and an unknown name makes it
 * fail. Replacing Form1::GetDriveNum lets a test observe the player search or make it throw.
 * Parameterized suites check how the BarColor/ColorNum and Other/MusicPlay values are read.
 */
#include "FrameTestSupport.h"
#include "common/TimeBounds.h"
#include "common/ScriptedDialogs.h"
#include "app/Form1.h"
#include "app/ProgramMain.h"
#include "app/StartUp.h"
#include "core/Subclasser.h"
#include "controls/ProgressBar.h"
#include "playback/AudioEngine.h"
#include "songinfo/TagLibrary.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <gtest/gtest.h>
#include <cstdio>
#include <stdexcept>

namespace {

// Points SDL at an audio driver for one test.
class AudioDriver
{
public:
    // Keeps the earlier value of the variable so the destructor can put it back for later tests.
    explicit AudioDriver(const char *name) : m_old(qgetenv("SDL_AUDIODRIVER")) { qputenv("SDL_AUDIODRIVER", name); }
    ~AudioDriver() { qputenv("SDL_AUDIODRIVER", m_old); }

private:
    QByteArray m_old;
};

class StartUpTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        AudioEngine::instance().BASS_Free();
        TagLibrary::instance().DllEnterPoint(0);
    }
    SettingsFixture settings;
    ScriptedDialogs dialogs;
};

TEST_F(StartUpTest, LoadStartsLibrariesShowsTheWindowAndUnlocks)
{
    AudioDriver driver("dummy");
    Form1 form;
    int searches = 0;
    bool visibleAtSearch = false;
    // Records whether the window was already shown when the search ran, and disables MNU_OPEN so
    // the test can show that FormLoad enables it again afterwards.
    form.GetDriveNum = [&] {
        ++searches;
        visibleAtSearch = form.isVisible();
        // The chooser may lock nothing; start-up unlocks after it.
        form.action(QStringLiteral("MNU_OPEN"))->setEnabled(false);
    };
    ASSERT_TRUE(StartUp::FormLoad(form));
    EXPECT_TRUE(TagLibrary::instance().isStarted());
    EXPECT_TRUE(AudioEngine::instance().isStarted());
    EXPECT_EQ(AudioEngine::instance().frequency(), 44100);
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.windowState() & Qt::WindowMaximized);
    EXPECT_EQ(searches, 1);
    EXPECT_TRUE(visibleAtSearch);
    EXPECT_TRUE(form.action(QStringLiteral("MNU_OPEN"))->isEnabled());
    EXPECT_FALSE(form.findChild<QWidget *>(QStringLiteral("imgMusicON(0)"))->isVisible());
    EXPECT_TRUE(form.findChild<QWidget *>(QStringLiteral("imgMusicON(1)"))->isVisible());
    ASSERT_NE(form.subclasser(), nullptr);
    EXPECT_TRUE(form.subclasser()->isActive());
    EXPECT_TRUE(dialogs.messages.isEmpty());

    // Closing the window is expected to stop both libraries and turn off the device-change hook.
    form.close();
    EXPECT_FALSE(TagLibrary::instance().isStarted());
    EXPECT_FALSE(AudioEngine::instance().isStarted());
    EXPECT_FALSE(form.subclasser()->isActive());
}

TEST_F(StartUpTest, AudioThatCannotStartEndsTheProgramWithTheMessageAndNoWindow)
{
    AudioDriver driver("no-such-audio-driver");
    std::unique_ptr<Form1> window;
    // A nonzero return, no window and exactly one critical message: the program ends before any
    // Form1 is shown.
    EXPECT_NE(ProgramMain::start(window), 0);
    EXPECT_EQ(window, nullptr);
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0].icon, QMessageBox::Critical);
    EXPECT_EQ(dialogs.messages[0].title, QStringLiteral("错误"));
    EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("抱歉！无法启动您计算机的音频设备,程序退出."));
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<Form1 *>(w) && w->isVisible());
    EXPECT_FALSE(AudioEngine::instance().isStarted());
}

TEST_F(StartUpTest, AFailingPlayerSearchStillEndsStartUp)
{
    AudioDriver driver("dummy");
    settings.set(QStringLiteral("Other"), QStringLiteral("MusicPlay"), QStringLiteral("1"));
    Form1 form;
    // The throwing search must not break FormLoad: the steps after it still run, so MusicPlay=1
    // turns on continuous play, Timer1 is running and the form counts as loaded.
    form.GetDriveNum = [] { throw std::runtime_error("no disks"); };
    ASSERT_TRUE(StartUp::FormLoad(form));
    EXPECT_TRUE(SharedState::instance().ContinuousPlay);
    EXPECT_TRUE(form.Timer1()->isActive());
    EXPECT_TRUE(form.isLoaded());
}

// A settings file damaged into 100 MB of zeros: start-up reads it as empty at once and
// leaves it as it was.
TEST_F(StartUpTest, ASettingsFileOfZerosStartsAtOnceAndIsKept)
{
    AudioDriver driver("dummy");
    // 100 << 20 is 104857600 bytes; resizing to 0 first drops any earlier content, so the whole
    // file is zeros.
    const qint64 size = qint64(100) << 20;
    ASSERT_TRUE(QFile::resize(settings.path(), 0));
    ASSERT_TRUE(QFile::resize(settings.path(), size));
    QElapsedTimer timer;
    timer.start();
    {
        Form1 form;
        form.GetDriveNum = [] {};
        ASSERT_TRUE(StartUp::FormLoad(form));
        EXPECT_TRUE(form.isVisible());
        form.close();
    }
    const qint64 ms = timer.elapsed();
    std::printf("start-up and close with a 100 MB settings file of zeros: %lld ms\n", static_cast<long long>(ms));
    EXPECT_LT(ms, scaledMs(5000));
    // The size is unchanged and the first 64 KiB are still zeros, so start-up did not rewrite the
    // file.
    EXPECT_EQ(QFileInfo(settings.path()).size(), size);
    QFile f(settings.path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.read(65536), QByteArray(65536, '\0'));
}

struct ThemeCase
{
    const char *colorNum;
    int theme;
};

class StartUpTheme : public StartUpTest, public ::testing::WithParamInterface<ThemeCase>
{
};

TEST_P(StartUpTheme, CapacityBarThemeComesFromTheSettings)
{
    AudioDriver driver("dummy");
    settings.set(QStringLiteral("BarColor"), QStringLiteral("ColorNum"), QString::fromLatin1(GetParam().colorNum));
    Form1 form;
    ASSERT_TRUE(StartUp::FormLoad(form));
    EXPECT_EQ(form.ProBarU()->Theme(), GetParam().theme);
}

// The non-numeric "abc" and the empty value fall back to theme 7, " 2 " is trimmed to 2, and 10 is
// accepted.
INSTANTIATE_TEST_SUITE_P(Settings, StartUpTheme,
                         ::testing::Values(ThemeCase{"3", 3}, ThemeCase{"abc", 7}, ThemeCase{"", 7},
                                           ThemeCase{"10", 10}, ThemeCase{" 2 ", 2}));

struct PlayCase
{
    const char *musicPlay;
    bool on;
};

class StartUpPlay : public StartUpTest, public ::testing::WithParamInterface<PlayCase>
{
};

TEST_P(StartUpPlay, ContinuousPlayIsOnOnlyForOne)
{
    AudioDriver driver("dummy");
    settings.set(QStringLiteral("Other"), QStringLiteral("MusicPlay"), QString::fromLatin1(GetParam().musicPlay));
    // Starting from the opposite value proves that FormLoad sets the flag rather than leaving it
    // as it was.
    SharedState::instance().ContinuousPlay = !GetParam().on;
    Form1 form;
    ASSERT_TRUE(StartUp::FormLoad(form));
    EXPECT_EQ(SharedState::instance().ContinuousPlay, GetParam().on);
}

// "1.0" counts as 1, but "2" leaves continuous play off.
INSTANTIATE_TEST_SUITE_P(Settings, StartUpPlay,
                         ::testing::Values(PlayCase{"1", true}, PlayCase{"0", false}, PlayCase{"2", false},
                                           PlayCase{"1.0", true}));

} // namespace

namespace {

TEST(DialogTranslation, StandardDialogsSpeakChinese)
{
    ASSERT_TRUE(ProgramMain::loadDialogTranslation());
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
}

// deliver only queues the signal, which fires once the event loop runs. After Terminate, a
// delivery still pending and any later delivery are dropped, so the count stays at 1.
TEST(DeviceChangeHook, DeliversAfterTheCurrentEventAndStopsWhenTerminated)
{
    Subclasser hook;
    int seen = 0;
    QObject::connect(&hook, &Subclasser::deviceChange, [&] { ++seen; });
    hook.deliver();
    EXPECT_EQ(seen, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(seen, 1);
    hook.deliver();
    hook.Terminate();
    QCoreApplication::processEvents();
    hook.deliver();
    QCoreApplication::processEvents();
    EXPECT_EQ(seen, 1);
}

} // namespace
