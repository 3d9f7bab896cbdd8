// The main journey once on a real X server, with input that comes from the server as a user's
// mouse and keys do (XTEST, through xdotool): the paths of Qt's own event handling that the
// offscreen platform never runs (a double click in a list, a context menu's key, the menu bar's
// Alt key) are run here.
#include "XServer.h"
#include "app/ProgramMain.h"
#include "app/WholeProgram.h"
#include "common/TimeBounds.h"
#include "core/ListColumns.h"
#include "core/SongListModel.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace ListColumns;

namespace {

// Runs xdotool while the window's events go on, as they do while a user works.
void xdotool(const QStringList &args)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), args);
    ASSERT_TRUE(tool.waitForStarted(scaledMs(5000)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tool.state() == QProcess::NotRunning; }, scaledMs(10000)))
        << "xdotool " << args.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(tool.exitCode(), 0) << "xdotool " << args.join(QLatin1Char(' ')).toStdString() << ": "
                                  << tool.readAllStandardError().toStdString();
}

// Moves the pointer onto at (in w's coordinates) and clicks there count times.
void clickAt(QWidget *w, QPoint at, int button = 1, int count = 1)
{
    const QPoint global = w->mapToGlobal(at);
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(global.x()),
             QString::number(global.y())});
    xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(count), QStringLiteral("--delay"),
             QStringLiteral("80"), QString::number(button)});
}

void keys(const QStringList &keys)
{
    xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("80")} + keys);
}

int rowNamed(const SongListModel &model, const QString &name)
{
    for (int i = 0; i < model.count(); ++i)
        if (model.cell(i, LDirAndFile) == name)
            return i;
    return -1;
}

QPoint rowCentre(QTreeView *view, int row)
{
    return view->visualRect(view->model()->index(row, 0)).center();
}

class RealDisplay : public WholeProgram
{
protected:
    void SetUp() override
    {
        if (!NoDisplayReason.isEmpty())
            GTEST_SKIP() << "no X server here: " << NoDisplayReason.toStdString();
    }
};

TEST_F(RealDisplay, FolderOrderTransferPlayerListPreviewAndQuit)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    const QString stick = sys.addStick(QStringLiteral("sdb"), 16, QStringLiteral("PLAYER"));
    sys.udev(8, 17, "E:ID_FS_LABEL=PLAYER\nE:ID_FS_TYPE=vfat\nE:ID_FS_VERSION=FAT32\n");
    settings.set(QStringLiteral("MusicTrans"), QStringLiteral("MusicDirExist"), QStringLiteral("1"));
    ASSERT_TRUE(QFile::copy(fixturePath(QStringLiteral("song.mp3")), songs.filePath(QStringLiteral("月亮.mp3"))));
    ASSERT_TRUE(QFile::copy(fixturePath(QStringLiteral("song.ogg")), songs.filePath(QStringLiteral("后来.ogg"))));
    dialogs.folderAnswer = songs.path();

    // Start-up with the fixture player; the window takes the keyboard.
    ASSERT_EQ(ProgramMain::start(window), 0);
    ASSERT_TRUE(window && QTest::qWaitForWindowExposed(window.get(), scaledMs(10000)));
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window->winId())});

    // The toolbar's folder button adds the folder.
    QToolBar *bar = window->toolbar();
    clickAt(bar, bar->widgetForAction(window->action(QStringLiteral("Opendir")))->geometry().center());
    SongListModel &local = *window->localModel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return local.count() == 2; }, scaledMs(10000))) << local.count();

    // A right click on the list opens its menu; its key L adds every song to the order list.
    QTreeView *localView = window->ListView1();
    clickAt(localView->viewport(), rowCentre(localView, 0), 3);
    ASSERT_TRUE(QTest::qWaitFor([] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()); },
                                scaledMs(5000)))
        << "no context menu";
    keys({QStringLiteral("l")});
    SongListModel &orders = *window->orderModel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return orders.count() == 2; }, scaledMs(5000))) << orders.count();

    // The transfer button copies both to the player, which lists them.
    clickAt(bar, bar->widgetForAction(window->action(QStringLiteral("go")))->geometry().center());
    SongListModel &player = *window->playerModel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.count() == 2 && orders.count() == 0; }, scaledMs(20000)))
        << player.count() << " on the player, " << orders.count() << " orders left";
    for (const QString &name : {QStringLiteral("月亮.mp3"), QStringLiteral("后来.ogg")}) {
        EXPECT_TRUE(QFileInfo(stick + QStringLiteral("Music/") + name).isFile()) << name.toStdString();
        EXPECT_GE(rowNamed(player, name), 0) << name.toStdString();
    }
    EXPECT_TRUE(dialogs.messages.isEmpty());

    // The player's tab brings its list on screen, both rows shown.
    QTabBar *tabs = window->TabStrip1()->tabBar();
    clickAt(tabs, tabs->tabRect(2).center());
    QTreeView *playerView = window->ListView3();
    ASSERT_TRUE(QTest::qWaitFor([&] { return playerView->isVisible() && window->rect().contains(playerView->mapTo(window.get(), QPoint(0, 0))); },
                                scaledMs(5000)))
        << "the player list is not on screen";
    for (int row = 0; row < 2; ++row)
        EXPECT_TRUE(playerView->viewport()->rect().contains(rowCentre(playerView, row))) << row;

    // Back on the local tab, a double click previews the song.
    clickAt(tabs, tabs->tabRect(0).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->rect().contains(localView->mapTo(window.get(), QPoint(0, 0))); },
                                scaledMs(5000)));
    clickAt(localView->viewport(), rowCentre(localView, rowNamed(local, QStringLiteral("月亮.mp3"))), 1, 2);
    QLabel *info = window->findChild<QLabel *>(QStringLiteral("lblmuiscinfo"));
    ASSERT_TRUE(info);
    EXPECT_TRUE(QTest::qWaitFor([&] { return info->text() == QStringLiteral("邓丽君 - 月亮代表我的心"); }, scaledMs(5000)))
        << info->text().toStdString();

    // Alt+F opens the file menu; X closes the program.
    keys({QStringLiteral("alt+f")});
    ASSERT_TRUE(QTest::qWaitFor([] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()); },
                                scaledMs(5000)))
        << "no file menu";
    keys({QStringLiteral("x")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, scaledMs(10000))) << "the window is still open";
}

} // namespace
