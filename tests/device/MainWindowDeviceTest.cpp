// The device services wired into the real main window.
#include "common/ScriptedDialogs.h"
#include "common/TimeBounds.h"
#include "app/FrameTestSupport.h"
#include "app/Form1.h"
#include "app/StartUp.h"
#include "controls/ProgressBar.h"
#include "core/Subclasser.h"
#include "device/ChosenPlayer.h"
#include "device/DeviceCommands.h"
#include "device/Form5.h"
#include "device/PlayerDiskService.h"
#include "device/PlayerInfo.h"
#include "platform/FakeSystem.h"
#include "playback/AudioEngine.h"
#include "songinfo/TagLibrary.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Each test gets its own settings, scripted dialogs, a modal-window expectation and a fake system.
// TearDown releases the process-wide audio engine and calls the tag library's entry point with 0,
// because those instances outlive the form built in the test.
class MainWindowDevice : public ::testing::Test
{
protected:
    void TearDown() override
    {
        AudioEngine::instance().BASS_Free();
        TagLibrary::instance().DllEnterPoint(0);
    }
    SettingsFixture settings;
    ScriptedDialogs dialogs;
    const ExpectModalWindows chooserWindows;
    FakeSystem sys;
};

QString labelText(Form1 &form, const char *name) { return form.findChild<QLabel *>(QString::fromLatin1(name))->text(); }

} // namespace

TEST_F(MainWindowDevice, StartUpFindsTheStickAndTheSearchChoosesAnother)
{
    const QString stick = sys.addStick(QStringLiteral("sdb"), 16, QStringLiteral("PLAYER"));
    // The udev record supplies the volume name and filesystem version that Labelcipan joins with a
    // slash, giving PLAYER/FAT32 below.
    sys.udev(8, 17, "E:ID_FS_LABEL=PLAYER\nE:ID_FS_TYPE=vfat\nE:ID_FS_VERSION=FAT32\n");
    Form1 form;
    DeviceCommands::attach(form);
    int reCalcs = 0;
    // Counts figuresChanged from the singleton; start-up must emit it exactly once for the one
    // stick it takes.
    QObject::connect(&ChosenPlayer::instance(), &ChosenPlayer::figuresChanged, &form, [&] { ++reCalcs; });
    ASSERT_TRUE(StartUp::FormLoad(form));

    // The drive label wraps the root without its trailing separator, hence chopped(1); the info
    // action repeats that text followed by trailing spaces.
    const QString drive = QStringLiteral("当前播放器磁盘[") + stick.chopped(1) + QStringLiteral("]");
    EXPECT_EQ(ChosenPlayer::instance().drive(), stick);
    EXPECT_EQ(labelText(form, "Labelpanfu"), drive);
    EXPECT_EQ(form.action(QStringLiteral("info"))->text(), drive + QStringLiteral("         "));
    EXPECT_EQ(labelText(form, "Labelcipan"), QStringLiteral("磁盘信息:PLAYER/FAT32"));
    EXPECT_EQ(labelText(form, "lblInfo"), QStringLiteral("芯片信息:Generic"));
    EXPECT_TRUE(form.ProBarU()->Text().startsWith(QStringLiteral("占用比例:")));
    EXPECT_EQ(reCalcs, 1);

    // A second stick comes: with a player chosen and no chooser open, the notice reaches the
    // device handler and changes nothing. A chooser it opened would be seen and closed.
    ASSERT_NE(form.subclasser(), nullptr);
    QSignalSpy notices(form.subclasser(), &Subclasser::deviceChange);
    bool chooserOpened = false;
    // Polls every 10 ms for a chooser; if the device handler opened one, it is recorded and
    // rejected so its modal loop cannot stall the test.
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (Form5 *chooser = DeviceCommands::playerDiskService(form)->chooser()) {
            chooserOpened = true;
            chooser->reject();
        }
    });
    watch.start();
    const QString second = sys.addStick(QStringLiteral("sdc"), 32, QStringLiteral("SECOND"));
    ASSERT_TRUE(notices.wait(scaledMs(5000)));
    // Flushing posted events lets any work the handler queued run before the chooser and the drive
    // are checked.
    QCoreApplication::sendPostedEvents(); // whatever the handler left queued
    QCoreApplication::processEvents();
    watch.stop();
    EXPECT_FALSE(chooserOpened);
    EXPECT_EQ(DeviceCommands::playerDiskService(form)->chooser(), nullptr);
    EXPECT_EQ(ChosenPlayer::instance().drive(), stick);

    // The search forgets the player and offers both; choosing the second makes it the player.
    bool chose = false;
    // Search runs the chooser modally, so this shot fires inside its loop: the label already reads
    // unset, both roots are offered in table order, and selecting row 1 then pressing isButton2
    // chooses the second stick.
    QTimer::singleShot(100, [&] {
        Form5 *chooser = DeviceCommands::playerDiskService(form)->chooser();
        ASSERT_NE(chooser, nullptr);
        EXPECT_EQ(labelText(form, "Labelpanfu"), QStringLiteral("播放器未设置"));
        EXPECT_EQ(chooser->roots(), (QStringList{stick, second}));
        auto *list = chooser->findChild<QListWidget *>(QStringLiteral("ListView1"));
        list->item(1)->setSelected(true);
        chooser->findChild<QPushButton *>(QStringLiteral("isButton2"))->click();
        chose = true;
    });
    form.action(QStringLiteral("Search"))->trigger();
    EXPECT_TRUE(chose);
    EXPECT_EQ(ChosenPlayer::instance().drive(), second);
    EXPECT_EQ(labelText(form, "Labelpanfu"), QStringLiteral("当前播放器磁盘[") + second.chopped(1) + QStringLiteral("]"));
    form.close();
}

// With no disk, FormLoad opens the chooser under NoDiskCaption; a stick plugged while it is open
// must reach it through the device-change path and refill its list.
TEST_F(MainWindowDevice, DeviceChangeReachesTheStartUpChooser)
{
    Form1 form;
    DeviceCommands::attach(form);
    QString stick;
    bool refilled = false;
    QTimer::singleShot(100, [&] {
        Form5 *chooser = DeviceCommands::playerDiskService(form)->chooser();
        ASSERT_NE(chooser, nullptr);
        EXPECT_EQ(chooser->windowTitle(), Form5::NoDiskCaption);
        stick = sys.addStick(QStringLiteral("sdb"), 16, QStringLiteral("U盘"));
        // Parented to the chooser, the poll dies with the dialog; the 3 s reject below lets
        // FormLoad return even if no refill comes.
        auto *poll = new QTimer(chooser);
        QObject::connect(poll, &QTimer::timeout, [&, chooser] {
            if (chooser->roots() == QStringList{stick}) {
                refilled = true;
                chooser->reject();
            }
        });
        poll->start(20);
        QTimer::singleShot(scaledMs(3000), chooser, &QDialog::reject);
    });
    ASSERT_TRUE(StartUp::FormLoad(form));
    EXPECT_TRUE(refilled);
    // Closing without a choice leaves no player chosen.
    EXPECT_FALSE(PlayerInfo::isPlayerChosen());
    form.close();
}
