// One operation at a time on the real main window: commands fired from inside a running
// operation's event runs are refused, its cancel still works, and quitting stops it safely.
#include "FrameTestSupport.h"
#include "common/WaitForOperations.h"
#include "common/ScriptedDialogs.h"
#include "common/TimeBounds.h"
#include "app/Form1.h"
#include "core/ListColumns.h"
#include "core/OperationGuard.h"
#include "core/Subclasser.h"
#include "app/ProgramMain.h"
#include "core/SongListModel.h"
#include "device/ChosenPlayer.h"
#include "device/DeviceCommands.h"
#include "device/Form5.h"
#include "device/PlayerDiskService.h"
#include "library/Form6.h"
#include "platform/FakeSystem.h"
#include "playback/AudioEngine.h"
#include "songinfo/TagLibrary.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QWindow>
#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

using namespace ListColumns;

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Every file under folder, hidden ones too, relative to it and sorted.
QStringList filesUnder(const QString &folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(folder).relativeFilePath(it.next());
    out.sort();
    return out;
}

void selectRow(QTreeView *view, int row)
{
    view->selectionModel()->setCurrentIndex(view->model()->index(row, 0),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// The main window on screen (the tests build one at a time).
Form1 *shownMainWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *form = qobject_cast<Form1 *>(w); form && form->isVisible())
            return form;
    return nullptr;
}

class GuardedWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        settings.set(QStringLiteral("MusicTrans"), QStringLiteral("MusicDirExist"), QStringLiteral("1"));
        // A dialog that a refused command should never have opened is recorded and dismissed,
        // so a fault fails the test instead of hanging it. The lyrics search holds the guard
        // inside its own window, but no test here searches.
        QObject::connect(&dialogWatch, &QTimer::timeout, [this] {
            if (!OperationGuard::instance().isHeld())
                return;
            if (QWidget *modal = QApplication::activeModalWidget()) {
                openedDialogs << modal->objectName();
                if (auto *d = qobject_cast<QDialog *>(modal))
                    d->reject();
                else
                    modal->close();
            }
        });
        dialogWatch.start(50);
    }
    void TearDown() override
    {
        dialogWatch.stop();
        if (window)
            window->close();
        window.reset();
        AudioEngine::instance().BASS_Free();
        TagLibrary::instance().DllEnterPoint(0);
        EXPECT_FALSE(OperationGuard::instance().isHeld());
    }

    // Runs body once, from the first event run that happens while an operation holds the guard.
    void duringOperation(std::function<void()> body)
    {
        auto *tick = new QTimer(&timerOwner);
        tick->setInterval(0);
        QObject::connect(tick, &QTimer::timeout, [this, tick, body] {
            if (!OperationGuard::instance().isHeld())
                return;
            tick->stop();
            tick->deleteLater();
            ++bodiesRun;
            body();
        });
        tick->start();
    }

    // Fires the command and lets the window's events run until the work it started has ended
    // (the copy back goes on from the event loop after the command returns).
    void triggerAndWait(const char *name)
    {
        window->action(QLatin1String(name))->trigger();
        EXPECT_TRUE(QTest::qWaitFor([] { return !OperationGuard::instance().isHeld(); }, scaledMs(30000)));
    }

    QString status() const { return window->label(QStringLiteral("Label1(0)"))->text(); }
    void clearStatus() { window->label(QStringLiteral("Label1(0)"))->setText(QString()); }
    // Fires the command; true when it was refused: disabled (the busy lock), or ignored with
    // the reason in the status line.
    bool refuses(const char *name)
    {
        QAction *a = window->action(QLatin1String(name));
        if (!a)
            return false;
        if (!a->isEnabled())
            return true;
        clearStatus();
        a->trigger();
        return status() == OperationGuard::BusyText;
    }

    // Songs of the given size (bytes of a real MP3 first) in the local song folder.
    void makeSongs(const QStringList &names, qint64 size)
    {
        const QByteArray head = readAll(fixturePath(QStringLiteral("song.mp3")));
        for (const QString &name : names) {
            QByteArray data = head;
            if (data.size() < size)
                data.append(QByteArray(size - data.size(), '\0'));
            FakeSystem::write(songs.filePath(name), data);
        }
    }
    // Adds the song folder and puts every song on the order list.
    void addFolderAndOrderAll()
    {
        dialogs.folderAnswer = songs.path();
        window->action(QStringLiteral("MNU_OPENJia"))->trigger();
        window->action(QStringLiteral("Addall"))->trigger();
        dialogs.folderStarts.clear();
    }

    // A player holding two songs, the main window started, two songs of the song folder ordered.
    void startWithTwoSongsOnEachSide(QString &stick)
    {
        stick = sys.addStick(QStringLiteral("sdb"), 16, QStringLiteral("PLAYER"));
        ASSERT_TRUE(QFile::copy(fixturePath(QStringLiteral("song.mp3")), stick + QStringLiteral("old1.mp3")));
        ASSERT_TRUE(QFile::copy(fixturePath(QStringLiteral("song.ogg")), stick + QStringLiteral("old2.ogg")));
        makeSongs({QStringLiteral("s1.mp3"), QStringLiteral("s2.mp3")}, 64 * 1024);
        ASSERT_EQ(ProgramMain::start(window), 0);
        addFolderAndOrderAll();
    }

    SettingsFixture settings;
    ScriptedDialogs dialogs;
    FakeSystem sys;
    QTemporaryDir songs;
    QTemporaryDir elsewhere;
    QTimer dialogWatch;
    const ExpectModalWindows watchedWindows; // dismissed by dialogWatch
    QObject timerOwner; // the timers of a test end with it
    QStringList openedDialogs;
    int bodiesRun = 0;
    std::unique_ptr<Form1> window;
};

TEST_F(GuardedWindow, CommandsFiredDuringATransferAreRefusedAndItsCancelStillStopsIt)
{
    const QString stick = sys.addStick(QStringLiteral("sdb"), 16, QStringLiteral("PLAYER"));
    // Songs already on the player, which a delete or copy back would reach.
    ASSERT_TRUE(QFile::copy(fixturePath(QStringLiteral("song.mp3")), stick + QStringLiteral("old1.mp3")));
    ASSERT_TRUE(QFile::copy(fixturePath(QStringLiteral("song.ogg")), stick + QStringLiteral("old2.ogg")));
    makeSongs({QStringLiteral("s1.mp3"), QStringLiteral("s2.mp3"), QStringLiteral("s3.mp3")}, 64 * 1024);
    ASSERT_EQ(ProgramMain::start(window), 0);
    ASSERT_EQ(window->playerModel()->count(), 2);
    addFolderAndOrderAll();
    ASSERT_EQ(window->localModel()->count(), 3);
    ASSERT_EQ(window->orderModel()->count(), 3);

    // Every command that would change a list, the player choice or a disk, with rows chosen so
    // that each would act if it ran. The answers would say yes and name a folder.
    dialogs.confirmAnswer = true;
    dialogs.folderAnswer = elsewhere.path();
    const char *const refused[] = {"back", "Delall", "MP3DEL", "fresh", "Search", "RemoveUSB", "MNU_OPENJia",
                                   "MNU_OPEN", "OpenMusicList", "mnuclear", "mnudel", "DelfileReal", "Addall",
                                   "addtomp3", "Clearall", "delsel", "gotheorder", "MNU_SET", "setTrans",
                                   "checkthefile", "Checkthemp3inmp3", "LRCget", "reCalc"};
    QStringList notRefused;
    bool cancelKept = true;
    duringOperation([&] {
        ASSERT_TRUE(Form6::current());
        // The run's own cancel first: the refused commands must not lose it.
        Form6::current()->BTcancel()->click();
        selectRow(window->ListView1(), 0);
        selectRow(window->ListView2(), 0);
        selectRow(window->ListView3(), 0);
        for (const char *name : refused)
            if (!refuses(name))
                notRefused << QLatin1String(name);
        cancelKept = SharedState::instance().CancelSync;
        EXPECT_EQ(window->localModel()->count(), 3);
        EXPECT_EQ(window->orderModel()->count(), 3);
        EXPECT_EQ(window->playerModel()->count(), 2);
    });
    window->action(QStringLiteral("gotheorder"))->trigger();
    ASSERT_TRUE(waitForOperations());

    ASSERT_EQ(bodiesRun, 1);
    EXPECT_EQ(notRefused, QStringList());
    EXPECT_TRUE(cancelKept);
    EXPECT_EQ(openedDialogs, QStringList());
    EXPECT_EQ(dialogs.folderStarts, QStringList());
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_EQ(ChosenPlayer::instance().drive(), stick);
    // Nothing deleted or copied back; the cancel stopped the run after the song it was copying.
    EXPECT_EQ(filesUnder(elsewhere.path()), QStringList());
    EXPECT_EQ(filesUnder(stick), (QStringList{QStringLiteral("Music/s1.mp3"), QStringLiteral("old1.mp3"),
                                              QStringLiteral("old2.ogg")}));
    EXPECT_TRUE(readAll(stick + QStringLiteral("Music/s1.mp3")) == readAll(songs.filePath(QStringLiteral("s1.mp3"))));
    EXPECT_EQ(window->localModel()->count(), 3);
    EXPECT_EQ(window->playerModel()->count(), 3);

    // Once the run has ended the same commands work again.
    clearStatus();
    window->action(QStringLiteral("mnuclear"))->trigger();
    EXPECT_EQ(window->localModel()->count(), 0);
    EXPECT_NE(status(), OperationGuard::BusyText);
}

TEST_F(GuardedWindow, ChoosingAnotherDiskWhileThePlayerListLoadsIsRefused)
{
    const QString a = sys.addStick(QStringLiteral("sdb"), 16, QStringLiteral("A"));
    const QString b = sys.addStick(QStringLiteral("sdc"), 32, QStringLiteral("B"));
    for (const QString &name : {QStringLiteral("a1.mp3"), QStringLiteral("a2.mp3")})
        ASSERT_TRUE(QFile::copy(fixturePath(QStringLiteral("song.mp3")), a + name));
    ASSERT_TRUE(QFile::copy(fixturePath(QStringLiteral("song.mp3")), b + QStringLiteral("b1.mp3")));
    dialogs.confirmAnswer = true;

    // Start-up finds two disks: A is double-clicked in the chooser.
    QPointer<Form5> firstChooser;
    auto *pick = new QTimer(&timerOwner);
    QObject::connect(pick, &QTimer::timeout, [&, pick] {
        Form1 *form = shownMainWindow();
        const PlayerDiskService *control = form ? DeviceCommands::playerDiskService(*form) : nullptr;
        Form5 *chooser = control ? control->chooser() : nullptr;
        if (!chooser || !chooser->isVisible())
            return;
        pick->stop();
        pick->deleteLater();
        firstChooser = chooser;
        auto *list = chooser->findChild<QListWidget *>(QStringLiteral("ListView1"));
        QListWidgetItem *item = list->findItems(a, Qt::MatchExactly).value(0);
        ASSERT_TRUE(item);
        item->setSelected(true);
        emit list->itemDoubleClicked(item);
    });
    pick->start(10);

    // A's load lets events run: the search for another disk and the delete-all arrive there.
    bool chooserGone = false;
    QString statusSeen;
    duringOperation([&] {
        Form1 *form = shownMainWindow();
        ASSERT_TRUE(form);
        chooserGone = !firstChooser || !firstChooser->isVisible();
        form->action(QStringLiteral("Search"))->trigger();
        form->action(QStringLiteral("Delall"))->trigger();
        statusSeen = form->label(QStringLiteral("Label1(0)"))->text();
    });

    ASSERT_EQ(ProgramMain::start(window), 0);
    ASSERT_EQ(bodiesRun, 1);
    EXPECT_TRUE(chooserGone);
    EXPECT_EQ(statusSeen, OperationGuard::BusyText);
    EXPECT_EQ(openedDialogs, QStringList());
    EXPECT_EQ(DeviceCommands::playerDiskService(*window)->chooser(), nullptr);
    // The list shows A's songs under A's name, and nothing was deleted anywhere.
    EXPECT_EQ(ChosenPlayer::instance().drive(), a);
    EXPECT_EQ(window->label(QStringLiteral("Labelpanfu"))->text(),
              QStringLiteral("当前播放器磁盘[") + a.chopped(1) + QStringLiteral("]"));
    SongListModel &player = *window->playerModel();
    ASSERT_EQ(player.count(), 2);
    for (int i = 0; i < player.count(); ++i)
        EXPECT_TRUE(player.cell(i, LDirTemp).startsWith(a)) << player.cell(i, LDirTemp).toStdString();
    EXPECT_EQ(filesUnder(a), (QStringList{QStringLiteral("a1.mp3"), QStringLiteral("a2.mp3")}));
    EXPECT_EQ(filesUnder(b), QStringList{QStringLiteral("b1.mp3")});
}

TEST_F(GuardedWindow, ClosingWhileStartUpLoadsThePlayerListShutsDownAfterTheLoad)
{
    const QString stick = sys.addStick(QStringLiteral("sdb"), 16, QStringLiteral("PLAYER"));
    ASSERT_TRUE(QFile::copy(fixturePath(QStringLiteral("song.mp3")), stick + QStringLiteral("old1.mp3")));
    bool stillThere = false;
    duringOperation([&] {
        Form1 *form = shownMainWindow();
        ASSERT_TRUE(form);
        form->close();
        stillThere = form->isVisible();
    });
    ASSERT_EQ(ProgramMain::start(window), 0);
    ASSERT_EQ(bodiesRun, 1);
    EXPECT_TRUE(stillThere);
    EXPECT_EQ(window->playerModel()->count(), 1); // the load ran to its end

    QElapsedTimer clock;
    clock.start();
    while (window->isLoaded() && clock.elapsed() < scaledMs(3000))
        QTest::qWait(10);
    // Closed through the shut-down, which the end of start-up did not undo.
    EXPECT_FALSE(window->isLoaded());
    EXPECT_FALSE(window->isVisible());
}

// Each operation that lets events run, with what it leaves once it has run undisturbed.
struct Operation
{
    const char *action;
    bool copiesBack;                 // answered with the folder "elsewhere", else the songs' folder
    int localRows, orderRows, playerRows;
    QStringList onPlayer;            // files on the player afterwards
    int copiedBack;                  // files in "elsewhere" afterwards
};

class EveryOperation : public GuardedWindow, public ::testing::WithParamInterface<Operation>
{
};

TEST_P(EveryOperation, RefusesTheConflictingCommandsFiredFromItsEventRuns)
{
    const Operation &op = GetParam();
    QString stick;
    ASSERT_NO_FATAL_FAILURE(startWithTwoSongsOnEachSide(stick));
    ASSERT_EQ(window->orderModel()->count(), 2);

    dialogs.confirmAnswer = true;
    dialogs.folderAnswer = op.copiesBack ? elsewhere.path() : songs.path();
    const char *const conflicting[] = {"mnuclear", "Clearall", "Delall", "back", "gotheorder", "fresh", "Search",
                                       "MNU_OPENJia"};
    QStringList notRefused;
    duringOperation([&] {
        for (const char *name : conflicting)
            if (!refuses(name))
                notRefused << QLatin1String(name);
    });
    triggerAndWait(op.action);

    ASSERT_EQ(bodiesRun, 1);
    EXPECT_EQ(notRefused, QStringList());
    EXPECT_EQ(openedDialogs, QStringList());
    EXPECT_EQ(ChosenPlayer::instance().drive(), stick);
    EXPECT_EQ(window->localModel()->count(), op.localRows);
    EXPECT_EQ(window->orderModel()->count(), op.orderRows);
    EXPECT_EQ(window->playerModel()->count(), op.playerRows);
    EXPECT_EQ(filesUnder(stick), op.onPlayer);
    EXPECT_EQ(filesUnder(elsewhere.path()).size(), op.copiedBack);
}

const QStringList OldSongs{QStringLiteral("old1.mp3"), QStringLiteral("old2.ogg")};

INSTANTIATE_TEST_SUITE_P(
    Operations, EveryOperation,
    ::testing::Values(Operation{"MNU_OPENJia", false, 4, 2, 2, OldSongs, 0},
                      Operation{"Addall", false, 2, 2, 2, OldSongs, 0},
                      Operation{"fresh", false, 2, 2, 2, OldSongs, 0},
                      Operation{"back", true, 2, 2, 2, OldSongs, 2},
                      Operation{"Delall", false, 2, 2, 0, {}, 0}),
    [](const ::testing::TestParamInfo<Operation> &info) { return std::string(info.param.action); });

// The copy window has no taskbar entry: while a transfer or a copy back runs it stays above
// the main window, also after a click has brought the main window forward.
class CopyWindowAbove : public GuardedWindow, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(CopyWindowAbove, TheCopyWindowIsTheMainWindowsOwnAndStaysShownWhenTheMainWindowIsActivated)
{
    QString stick;
    ASSERT_NO_FATAL_FAILURE(startWithTwoSongsOnEachSide(stick));
    dialogs.folderAnswer = elsewhere.path();
    window->show();

    QWindow *owner = nullptr, *ownerAfterClick = nullptr;
    bool shownAfterClick = false;
    duringOperation([&] {
        Form6 *copy = Form6::current();
        ASSERT_TRUE(copy && copy->isVisible() && copy->windowHandle());
        owner = copy->windowHandle()->transientParent();
        window->activateWindow();
        QApplication::setActiveWindow(window.get());
        QCoreApplication::processEvents();
        ownerAfterClick = copy->windowHandle()->transientParent();
        shownAfterClick = copy->isVisible() && !copy->isMinimized();
    });
    triggerAndWait(GetParam());

    ASSERT_EQ(bodiesRun, 1);
    ASSERT_TRUE(window->windowHandle());
    EXPECT_EQ(owner, window->windowHandle());
    EXPECT_EQ(ownerAfterClick, window->windowHandle());
    EXPECT_TRUE(shownAfterClick);
    EXPECT_EQ(Form6::current(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Runs, CopyWindowAbove, ::testing::Values("gotheorder", "back"));

// The ways a user or the system ends the program while a transfer copies.
struct QuitWay
{
    const char *name;
    std::function<void(Form1 &)> quit;
};

class QuitDuringTransfer : public GuardedWindow, public ::testing::WithParamInterface<QuitWay>
{
};

TEST_P(QuitDuringTransfer, StopsAfterTheSongBeingCopiedAndShutsDown)
{
    const QString stick = sys.addStick(QStringLiteral("sdb"), 16, QStringLiteral("PLAYER"));
    // Larger than one copy chunk, so the quit lands in the middle of the first song.
    makeSongs({QStringLiteral("s1.mp3"), QStringLiteral("s2.mp3"), QStringLiteral("s3.mp3")}, 9 << 20);
    ASSERT_EQ(ProgramMain::start(window), 0);
    addFolderAndOrderAll();
    ASSERT_EQ(window->orderModel()->count(), 3);
    int unloads = 0;
    QObject::connect(window.get(), &Form1::unloading, [&] { ++unloads; });

    bool stillThere = false;
    duringOperation([&] {
        GetParam().quit(*window);
        // The window waits for the run; it does not vanish while songs are still copied. The run
        // may end within moments on a fast disk, after which the window may go.
        stillThere = true;
        QElapsedTimer watched;
        watched.start();
        while (watched.elapsed() < 50 && OperationGuard::instance().isHeld()) {
            stillThere = stillThere && window->isVisible() && unloads == 0;
            QTest::qWait(1);
        }
    });
    window->action(QStringLiteral("gotheorder"))->trigger();
    ASSERT_TRUE(waitForOperations());
    ASSERT_EQ(bodiesRun, 1);
    EXPECT_TRUE(stillThere);

    QElapsedTimer clock;
    clock.start();
    while (unloads == 0 && clock.elapsed() < scaledMs(5000))
        QTest::qWait(10);
    EXPECT_EQ(unloads, 1);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->isLoaded());
    EXPECT_EQ(Form6::current(), nullptr);
    // The song being copied was finished whole; no later song and no temporary file remain.
    EXPECT_EQ(filesUnder(stick), QStringList{QStringLiteral("Music/s1.mp3")});
    EXPECT_TRUE(readAll(stick + QStringLiteral("Music/s1.mp3")) == readAll(songs.filePath(QStringLiteral("s1.mp3"))));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, QuitDuringTransfer,
    ::testing::Values(QuitWay{"CloseBox", [](Form1 &f) { f.close(); }},
                      QuitWay{"ExitMenu", [](Form1 &f) { f.action(QStringLiteral("MNU_exit"))->trigger(); }},
                      QuitWay{"QuitButton", [](Form1 &f) { f.ToolbarButtonClick(0, QStringLiteral("quit")); }},
                      QuitWay{"Sigterm", [](Form1 &) { ::kill(::getpid(), SIGTERM); }},
                      QuitWay{"Sigint", [](Form1 &) { ::kill(::getpid(), SIGINT); }},
                      QuitWay{"Sighup", [](Form1 &) { ::kill(::getpid(), SIGHUP); }}),
    [](const ::testing::TestParamInfo<QuitWay> &info) { return std::string(info.param.name); });

// Each modal window that acts on the player or the lists: what opens it, and whether it needs a
// player chosen (it works on a player song) or a player not chosen (a device change would then
// open the chooser over it).
struct ModalWindow
{
    const char *action;
    const char *window;
    bool onPlayerSong;
};

class ModalWindowHolds : public GuardedWindow, public ::testing::WithParamInterface<ModalWindow>
{
};

TEST_P(ModalWindowHolds, ADeviceChangeOrASearchFromInsideItChangesNoPlayer)
{
    const ModalWindow &modal = GetParam();
    dialogWatch.stop(); // the window under test holds the guard while it is open
    QString stick;
    if (modal.onPlayerSong) {
        stick = sys.addStick(QStringLiteral("sdb"), 16, QStringLiteral("PLAYER"));
        ASSERT_TRUE(QFile::copy(fixturePath(QStringLiteral("song.mp3")), stick + QStringLiteral("old1.mp3")));
    }
    makeSongs({QStringLiteral("s1.mp3")}, 64 * 1024);
    // Every chooser is dismissed; the ones that opened while the window was open are counted.
    bool windowOpen = false;
    int choosersInside = 0, choosersAfter = 0;
    auto *dismiss = new QTimer(&timerOwner);
    QObject::connect(dismiss, &QTimer::timeout, [&] {
        Form1 *form = shownMainWindow();
        Form5 *chooser = form ? DeviceCommands::playerDiskService(*form)->chooser() : nullptr;
        if (!chooser || !chooser->isVisible())
            return;
        ++(windowOpen ? choosersInside : choosersAfter);
        chooser->reject();
    });
    dismiss->start(20);
    ASSERT_EQ(ProgramMain::start(window), 0);
    ASSERT_EQ(ChosenPlayer::instance().isChosen(), modal.onPlayerSong);
    choosersAfter = 0; // the start-up chooser of the no-player case
    dialogs.folderAnswer = songs.path();
    window->action(QStringLiteral("MNU_OPENJia"))->trigger();
    ASSERT_EQ(window->localModel()->count(), 1);
    selectRow(window->ListView1(), 0);
    if (modal.onPlayerSong) {
        ASSERT_EQ(window->playerModel()->count(), 1);
        selectRow(window->ListView3(), 0);
    }

    bool held = false, searchRefused = false, found = false;
    auto *inside = new QTimer(&timerOwner);
    QObject::connect(inside, &QTimer::timeout, [&] {
        QWidget *open = QApplication::activeModalWidget();
        if (!open || open->objectName() != QLatin1String(modal.window))
            return;
        inside->stop();
        found = windowOpen = true;
        held = OperationGuard::instance().isHeld();
        // A new stick arrives, and the user would search for disks.
        sys.addStick(QStringLiteral("sdc"), 32, QStringLiteral("OTHER"));
        window->subclasser()->deliver();
        searchRefused = refuses("Search");
        QTest::qWait(200);
        windowOpen = false;
        if (auto *d = qobject_cast<QDialog *>(open))
            d->reject();
        else
            open->close();
    });
    inside->start(20);
    window->action(QLatin1String(modal.action))->trigger();

    ASSERT_TRUE(found) << modal.window << " did not open";
    EXPECT_TRUE(held);
    EXPECT_TRUE(searchRefused);
    EXPECT_EQ(choosersInside, 0);
    EXPECT_EQ(ChosenPlayer::instance().isChosen(), modal.onPlayerSong);
    EXPECT_EQ(ChosenPlayer::instance().drive(), stick);
    if (!modal.onPlayerSong) {
        // The change was not lost: it is looked at once the window has closed.
        QElapsedTimer clock;
        clock.start();
        while (choosersAfter == 0 && clock.elapsed() < scaledMs(2000))
            QTest::qWait(10);
        EXPECT_EQ(choosersAfter, 1);
    }
    EXPECT_FALSE(OperationGuard::instance().isHeld());
}

INSTANTIATE_TEST_SUITE_P(
    Windows, ModalWindowHolds,
    ::testing::Values(ModalWindow{"MNU_SET", "FormSet", false}, ModalWindow{"RemoveUSB", "FrmRemoveinfo", false},
                      ModalWindow{"checkthefile", "Form2", false}, ModalWindow{"Checkthemp3inmp3", "Form2", true},
                      ModalWindow{"LRCget", "frmLYC", true}),
    [](const ::testing::TestParamInfo<ModalWindow> &info) {
        return std::string(info.param.action);
    });

} // namespace

namespace {

TEST(OperationGuardRules, AStopReachesEveryHoldAndIdleWorkWaitsForTheLastOne)
{
    OperationGuard &guard = OperationGuard::instance();
    QStringList log;
    auto context = std::make_unique<QObject>();
    {
        OperationGuard::Hold outer([&] { log << QStringLiteral("outer stops"); });
        EXPECT_FALSE(guard.mayStart());
        {
            OperationGuard::Hold inner([&] { log << QStringLiteral("inner stops"); });
            guard.requestStop();
            EXPECT_EQ(log, (QStringList{QStringLiteral("outer stops"), QStringLiteral("inner stops")}));
            guard.whenIdle(context.get(), [&] { log << QStringLiteral("idle"); });
        }
        QTest::qWait(60);
        EXPECT_FALSE(log.contains(QStringLiteral("idle")));
        EXPECT_TRUE(guard.stopRequested());
        // Work that starts while the stop is pending is stopped at once.
        OperationGuard::Hold late([&] { log << QStringLiteral("late stops"); });
        EXPECT_EQ(log.last(), QStringLiteral("late stops"));
    }
    EXPECT_FALSE(guard.isHeld());
    EXPECT_FALSE(guard.stopRequested());
    EXPECT_TRUE(guard.mayStart());
    QElapsedTimer clock;
    clock.start();
    while (!log.contains(QStringLiteral("idle")) && clock.elapsed() < scaledMs(2000))
        QTest::qWait(10);
    EXPECT_EQ(log.count(QStringLiteral("idle")), 1);

    // Idle work whose owner is gone by then is dropped.
    bool ran = false;
    {
        OperationGuard::Hold hold;
        guard.whenIdle(context.get(), [&] { ran = true; });
        context.reset();
    }
    QTest::qWait(60);
    EXPECT_FALSE(ran);
}

} // namespace
