/*
 * Tests of the main window's toolbar dispatch, of LockControls, and of the local list's header
 * sorting and context menus. TriggerLog connects to the triggered signal of every named action, so
 * a test can compare the exact list of actions that a call fired. The LocalList fixture resets the
 * shared state and the chosen player, shows the window and fills the local model with three rows
 * out of alphabetical order. Because the rows start unsorted, any sort shows up in the model's row
 * order.
 */
#include "FrameTestSupport.h"
#include "app/Form1.h"
#include "core/LockControls.h"
#include "core/SongListModel.h"
#include "controls/ProgressBar.h"
#include "device/ChosenPlayer.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

// Counts the triggers of every named action of the window.
class TriggerLog
{
public:
    // The connections are made here, so only triggers after construction are recorded, and actions
    // with an empty object name are never logged.
    explicit TriggerLog(Form1 &form)
    {
        for (QAction *a : form.findChildren<QAction *>())
            if (!a->objectName().isEmpty())
                QObject::connect(a, &QAction::triggered, [this, a] { fired << a->objectName(); });
    }
    // Object names in trigger order; an action triggered twice appears twice.
    QStringList fired;
};

// A toolbar button index, the key passed with it, and the one action that the pair must trigger.
struct DispatchCase
{
    int index;
    const char *key;
    const char *target;
};

TEST(ToolbarDispatch, EachKeyRunsItsMenuItem)
{
    const DispatchCase cases[] = {
        {1, "key_openfile", "MNU_OPEN"}, {2, "Opendir", "MNU_OPENJia"}, {4, "go", "gotheorder"},
        {6, "ejet", "RemoveUSB"},         {7, "searchdisk", "Search"},   {8, "changedir", "setTrans"},
        {10, "about", "MNUAbout"},
    };
    for (const DispatchCase &c : cases) {
        // A fresh window for each case, so the triggers of one case never reach the next case's
        // log.
        Form1 form;
        // Removes every receiver of MNUAbout so that triggering it opens no dialog. This has to
        // run before TriggerLog connects, or it would also cut the log's own connection.
        QObject::disconnect(form.action(QStringLiteral("MNUAbout")), nullptr, nullptr, nullptr);
        TriggerLog log(form);
        form.ToolbarButtonClick(c.index, QString::fromLatin1(c.key));
        // Exactly one entry is expected. The streamed key names the failing case.
        EXPECT_EQ(log.fired, QStringList{QString::fromLatin1(c.target)}) << c.key;
    }
}

// Triggering the button itself fires its own action (named Opendir) and the menu item that its key
// dispatches to.
TEST(ToolbarDispatch, ClickingTheButtonDispatchesByItsKey)
{
    Form1 form;
    TriggerLog log(form);
    form.toolbarButton(2)->trigger();
    // Sorting makes the check independent of which of the two triggers is recorded first.
    log.fired.sort();
    EXPECT_EQ(log.fired, (QStringList{QStringLiteral("MNU_OPENJia"), QStringLiteral("Opendir")}));
}

// The window is shown first so that the later isVisible check shows that "quit" hid it. "info"
// must make tab 2 current and write that page's description into the status label.
TEST(ToolbarDispatch, QuitClosesTheWindowAndInfoShowsThePlayerPage)
{
    Form1 form;
    form.show();
    form.ToolbarButtonClick(13, QStringLiteral("info"));
    EXPECT_EQ(form.TabStrip1()->currentIndex(), 2);
    EXPECT_EQ(form.label(QStringLiteral("Label1(0)"))->text(), QStringLiteral(" 这里显示您的mp3播放器中的音乐文件详细信息."));
    form.ToolbarButtonClick(11, QStringLiteral("quit"));
    EXPECT_FALSE(form.isVisible());
}

// Keys match case-sensitively: neither an empty key nor "KEY_OPENFILE" fires anything.
TEST(ToolbarDispatch, UnknownKeysDoNothingAndTheDiskSearchButtonComesBackUp)
{
    Form1 form;
    TriggerLog log(form);
    form.ToolbarButtonClick(3, QString());
    form.ToolbarButtonClick(1, QStringLiteral("KEY_OPENFILE"));
    EXPECT_TRUE(log.fired.isEmpty());

    // After this call button 7 is checked, and the searchdisk dispatch must clear it again.
    form.ChangeBtnProperty(9, 7, 1);
    EXPECT_TRUE(form.toolbarButton(7)->isChecked());
    form.ToolbarButtonClick(7, QStringLiteral("searchdisk"));
    EXPECT_FALSE(form.toolbarButton(7)->isChecked());

    // The text is kept verbatim, trailing spaces included.
    form.ChangeBtnProperty(1, 13, QStringLiteral("当前播放器磁盘[/media/p]         "));
    EXPECT_EQ(form.toolbarButton(13)->text(), QStringLiteral("当前播放器磁盘[/media/p]         "));
}

// After locking, the lists, toolbars, tab strip, progress bar, the named actions and every menu
// bar entry are disabled, and both timers are stopped. Labels stay enabled.
TEST(LockControls, LockDisablesControlsMenusAndTimersButNotLabels)
{
    Form1 form;
    LockControls(&form, true);
    for (const char *name : {"ListView1", "ListView2", "ListView3", "Toolbar", "tbr", "isButton", "TabStrip1", "ProBarU"})
        EXPECT_FALSE(form.findChild<QWidget *>(QString::fromLatin1(name))->isEnabled()) << name;
    for (const char *name : {"MNU_file", "MNU_OPEN", "pop1", "addtomp3", "gotheorder", "LRCget", "go", "Play"})
        EXPECT_FALSE(form.action(QString::fromLatin1(name))->isEnabled()) << name;
    // Covers every top-level menu bar action, not only the named ones.
    for (QAction *a : form.menuBar()->actions())
        EXPECT_FALSE(a->isEnabled()) << qPrintable(a->text());
    EXPECT_FALSE(form.Timer()->isActive());
    EXPECT_FALSE(form.Timer1()->isActive());
    for (const char *name : {"Labelmp3", "Lbl_SignReady", "Label1(0)", "Labelfree", "Labelpanfu", "lblTime"})
        EXPECT_TRUE(form.findChild<QLabel *>(QString::fromLatin1(name))->isEnabled()) << name;
}

// Unlocking does not restore the previous state: actions disabled before the lock come back
// enabled, and a timer stopped before the lock runs again.
TEST(LockControls, UnlockEnablesEverythingWhateverItWasBefore)
{
    Form1 form;
    form.action(QStringLiteral("SaveTheMusicList"))->setEnabled(false);
    form.action(QStringLiteral("Addall"))->setEnabled(false);
    form.Timer()->stop();
    LockControls(&form, true);
    LockControls(&form, false);
    for (QAction *a : form.findChildren<QAction *>()) {
        if (!a->objectName().isEmpty()) {
            EXPECT_TRUE(a->isEnabled()) << qPrintable(a->objectName());
        }
    }
    EXPECT_TRUE(form.ListView1()->isEnabled());
    EXPECT_TRUE(form.Timer()->isActive());
    EXPECT_TRUE(form.Timer1()->isActive());
}

class LocalList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SharedState::reset(); // no player chosen
        ChosenPlayer::reset();
        form.show();
        SongListModel *m = form.localModel();
        // Inserted in b, a, c order, so neither an ascending nor a descending sort matches the
        // insertion order.
        const char *rows[][3] = {{"b.mp3", "Beta", "Zed"}, {"a.mp3", "Alpha", "Yan"}, {"c.mp3", "Gamma", "Xu"}};
        for (const auto &r : rows) {
            const int i = m->appendRow(QString::fromLatin1(r[0]));
            m->setCell(i, QStringLiteral("MusicName"), QString::fromLatin1(r[1]));
            m->setCell(i, QStringLiteral("Artist"), QString::fromLatin1(r[2]));
        }
    }
    // Reads the model in row order, so the result reflects a sort applied to the model itself.
    QStringList column(int c) const
    {
        QStringList out;
        for (int i = 0; i < form.localModel()->count(); ++i)
            out << form.localModel()->cell(i, c);
        return out;
    }
    // The section is widened to 60 px and clicked 20 px inside it at half the header's height, so
    // the click lands in that section whatever its default width.
    void clickHeader(int section)
    {
        QHeaderView *h = form.ListView1()->header();
        form.ListView1()->setColumnWidth(section, 60);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(section) + 20, h->height() / 2));
    }
    // Only a release is sent; the list reacts to the button going up. The point is near the
    // viewport's top-left corner.
    void releaseOver(QTreeView *view, Qt::MouseButton button)
    {
        QTest::mouseRelease(view->viewport(), button, {}, QPoint(10, 5));
    }
    Form1 form;
};

// Each header click flips one order shared by all columns. Clicking column 1 gives Gamma, Beta,
// Alpha (descending). Clicking column 2 then flips the order to ascending (Xu, Yan, Zed), and
// clicking it again gives descending.
TEST_F(LocalList, HeaderClicksFlipOneSharedOrder)
{
    clickHeader(1);
    EXPECT_TRUE(form.localSorted());
    EXPECT_EQ(column(1), (QStringList{"Gamma", "Beta", "Alpha"}));
    clickHeader(2);
    EXPECT_EQ(form.localSortOrder(), Qt::AscendingOrder);
    EXPECT_EQ(column(2), (QStringList{"Xu", "Yan", "Zed"}));
    clickHeader(2);
    EXPECT_EQ(column(2), (QStringList{"Zed", "Yan", "Xu"}));
    // The other lists do not sort by their headers.
    form.orderModel()->appendRow(QStringLiteral("z.mp3"));
    form.orderModel()->appendRow(QStringLiteral("a.mp3"));
    QHeaderView *h = form.ListView2()->header();
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(0) + 20, h->height() / 2));
    // The header click leaves the order list in insertion order, with z.mp3 still first.
    EXPECT_EQ(form.orderModel()->cell(0, 0), QStringLiteral("z.mp3"));
}

// Releasing any button updates the two transfer items: with no player chosen they are disabled,
// and after choosing a player they are enabled. Only the right button opens pop1.
TEST_F(LocalList, TransferItemsFollowThePlayerStateOnAnyButton)
{
    QMenu *pop1 = form.menu(QStringLiteral("pop1"));
    releaseOver(form.ListView1(), Qt::LeftButton);
    EXPECT_FALSE(form.action(QStringLiteral("Addall"))->isEnabled());
    EXPECT_FALSE(form.action(QStringLiteral("addtomp3"))->isEnabled());
    EXPECT_FALSE(pop1->isVisible());

    ChosenPlayer::instance().setChosen(true);
    releaseOver(form.ListView1(), Qt::RightButton);
    EXPECT_TRUE(form.action(QStringLiteral("Addall"))->isEnabled());
    EXPECT_TRUE(form.action(QStringLiteral("addtomp3"))->isEnabled());
    EXPECT_TRUE(pop1->isVisible());
    // Closes the open menu so that it does not outlive the test.
    pop1->close();
}

// Over an empty list a right release opens no menu and leaves Addall as it was set, even with a
// player chosen. On the order list a left release over rows opens nothing, while a right release
// opens pop2.
TEST_F(LocalList, EmptyListsShowNoMenuAndKeepTheItemsAsTheyWere)
{
    form.localModel()->clear();
    ChosenPlayer::instance().setChosen(true);
    form.action(QStringLiteral("Addall"))->setEnabled(false);
    releaseOver(form.ListView1(), Qt::RightButton);
    EXPECT_FALSE(form.action(QStringLiteral("Addall"))->isEnabled());
    EXPECT_FALSE(form.menu(QStringLiteral("pop1"))->isVisible());

    // Each list is exercised with its own tab current.
    form.TabStrip1()->setCurrentIndex(1);
    releaseOver(form.ListView2(), Qt::RightButton);
    EXPECT_FALSE(form.menu(QStringLiteral("pop2"))->isVisible());
    form.orderModel()->appendRow(QStringLiteral("a.mp3"));
    releaseOver(form.ListView2(), Qt::LeftButton);
    EXPECT_FALSE(form.menu(QStringLiteral("pop2"))->isVisible());
    releaseOver(form.ListView2(), Qt::RightButton);
    EXPECT_TRUE(form.menu(QStringLiteral("pop2"))->isVisible());
    form.menu(QStringLiteral("pop2"))->close();

    form.TabStrip1()->setCurrentIndex(2);
    releaseOver(form.ListView3(), Qt::RightButton);
    EXPECT_FALSE(form.menu(QStringLiteral("pop3"))->isVisible());
    form.playerModel()->appendRow(QStringLiteral("p.mp3"));
    releaseOver(form.ListView3(), Qt::RightButton);
    EXPECT_TRUE(form.menu(QStringLiteral("pop3"))->isVisible());
    form.menu(QStringLiteral("pop3"))->close();
}

// Emitting aboutToShow runs the menu's update without opening it. SaveTheMusicList is enabled only
// while the local model has rows.
TEST_F(LocalList, FileMenuOffersSavingOnlyWithRows)
{
    QMenu *file = form.menu(QStringLiteral("MNU_file"));
    emit file->aboutToShow();
    EXPECT_TRUE(form.action(QStringLiteral("SaveTheMusicList"))->isEnabled());
    form.localModel()->clear();
    emit file->aboutToShow();
    EXPECT_FALSE(form.action(QStringLiteral("SaveTheMusicList"))->isEnabled());
}

} // namespace
