/*
 * Drives the order commands through a real main window. SetUp attaches the device commands,
 * creates OrderCommands and PlayerSongCommands on the form, connects the lists, copies the
 * fixture's three 100-byte local songs into the form's local model and marks a player as chosen.
 * The tests then press keys, trigger named actions or click buttons, and read the order model's
 * cells, the row states and the form's labels. The run test repeats the same copy once for each of
 * four triggers, resetting the player folder each time and waiting for the background operations
 * to finish.
 */
#include "OrderTestSupport.h"
#include "common/WaitForOperations.h"
#include "app/Form1.h"
#include "app/ProgramMain.h"
#include "core/Form3.h"
#include "device/ChosenPlayer.h"
#include "device/DeviceCommands.h"
#include "device/PlayerDiskService.h"
#include "device/PlayerInfo.h"
#include "library/order/OrderCommands.h"
#include "library/player/PlayerSongCommands.h"

#include <QAction>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

using namespace ListColumns;

namespace {

// The order commands on the real main window.
class OrderCommandsTest : public OrderTest
{
protected:
    Form1 form;
    // Kept so that the locked-list test can reach the list through list().
    OrderCommands *commands = nullptr;

    void SetUp() override
    {
        // Runs first, so local and addLocal from the base fixture are ready before songs are added
        // below.
        OrderTest::SetUp();
        DeviceCommands::attach(form);
        commands = new OrderCommands(&form);
        new PlayerSongCommands(&form);
        ProgramMain::connectLists(form);
        for (const char *name : {"a.mp3", "b.mp3", "c.mp3"})
            addLocal(QLatin1String(name), 100);
        // Each local row becomes a SongRow of LocalCount cells. Where the fixture holds a valid
        // value, set stores the number together with the text, so the form's model carries the
        // same figures the fixture does.
        for (int r = 0; r < local.count(); ++r) {
            SongRow cells(LocalCount);
            for (int c = 0; c < LocalCount; ++c) {
                cells[c] = local.cell(r, c);
                if (local.value(r, c).isValid())
                    cells.set(c, local.cell(r, c), local.number(r, c));
            }
            form.localModel()->appendRows(QVector<SongRow>{cells});
        }
        // Chosen last, so every test starts with a player chosen; the first test switches it off
        // on purpose.
        ChosenPlayer::instance().setChosen(true);
    }
    QString label(const char *name) const { return form.label(QLatin1String(name))->text(); }
    QStringList orderNames() const
    {
        QStringList out;
        for (int r = 0; r < form.orderModel()->count(); ++r)
            out << form.orderModel()->cell(r, ODirAndFile);
        return out;
    }
    // ClearAndSelect with Rows makes the given row both current and the only selection, which is
    // the row Enter and Delete act on.
    void select(QTreeView *view, int row)
    {
        view->selectionModel()->setCurrentIndex(view->model()->index(row, 0),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
};

// Enter with no player chosen adds nothing. Once a player is chosen it adds only row 1 (b.mp3).
// Addall then appends a and c after b without adding b a second time, which gives b, a, c. The
// label's closing mark differs between the Enter and Addall refreshes, and the expectations pin
// both. No Form3 window is open afterwards.
TEST_F(OrderCommandsTest, EnterAddsTheSelectedSongsOnlyWhileAPlayerIsChosen)
{
    select(form.ListView1(), 1);
    ChosenPlayer::instance().setChosen(false);
    QTest::keyClick(form.ListView1(), Qt::Key_Return);
    EXPECT_TRUE(orderNames().isEmpty());

    ChosenPlayer::instance().setChosen(true);
    QTest::keyClick(form.ListView1(), Qt::Key_Return);
    EXPECT_EQ(orderNames(), QStringList({"b.mp3"}));
    EXPECT_EQ(label("LblFiletoUp"), QStringLiteral("共 1 个预备传输命令,1 个文件可传输."));

    form.action(QStringLiteral("Addall"))->trigger();
    EXPECT_EQ(orderNames(), QStringList({"b.mp3", "a.mp3", "c.mp3"}));
    EXPECT_EQ(label("LblFiletoUp"), QStringLiteral("共 3 个预备传输命令,3 个文件可传输。"));
    EXPECT_EQ(Form3::current(), nullptr);
}

// Addall gives a, b, c. Delete on row 1 removes b, and delsel on row 0 removes a, which leaves
// only c.
TEST_F(OrderCommandsTest, DelAndTheMenuItemsEditTheOrderList)
{
    form.action(QStringLiteral("Addall"))->trigger();
    select(form.ListView2(), 1);
    QTest::keyClick(form.ListView2(), Qt::Key_Delete);
    EXPECT_EQ(orderNames(), QStringList({"a.mp3", "c.mp3"}));
    select(form.ListView2(), 0);
    form.action(QStringLiteral("delsel"))->trigger();
    EXPECT_EQ(orderNames(), QStringList({"c.mp3"}));

    // New player figures and reCalc judge the list again.
    makeFile(QStringLiteral("player/c.mp3"));
    // Re-judges the rows: c.mp3 now sits on the player, so its row shows the existing-song text.
    // After the file is removed, reCalc turns it back to ready.
    ChosenPlayer::instance().announceFigures();
    EXPECT_EQ(form.orderModel()->cell(0, OOrderName), QStringLiteral("歌曲已存在"));
    QFile::remove(player + QStringLiteral("c.mp3"));
    form.action(QStringLiteral("reCalc"))->trigger();
    EXPECT_EQ(form.orderModel()->cell(0, OOrderName), QStringLiteral("已做好同步准备"));

    form.action(QStringLiteral("Clearall"))->trigger();
    EXPECT_TRUE(orderNames().isEmpty());
    EXPECT_EQ(label("LblTotalSize"), QStringLiteral("可传输歌曲总大小共 0 Bytes。"));
}

// The hand-appended player row shows that forgetting the player also empties the player list.
// Every unlocked order row loses its destination, both as text and as the NoPlayer state.
TEST_F(OrderCommandsTest, AForgottenPlayerLeavesTheOrderRowsWithoutDestinationAndThePlayerListEmpty)
{
    form.action(QStringLiteral("Addall"))->trigger();
    ASSERT_EQ(form.orderModel()->count(), 3);
    form.playerModel()->appendRow(QStringLiteral("old.mp3"));
    ResetPlayerInfo();
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(form.orderModel()->cell(r, OOrderName), QStringLiteral("未设置传输目的")) << r;
        EXPECT_EQ(OrderStatus::of(*form.orderModel(), r), OrderState::NoPlayer) << r;
    }
    EXPECT_EQ(form.playerModel()->count(), 0);
}

// A run has the list locked: its rows keep the states it works by when the player is forgotten.
TEST_F(OrderCommandsTest, AForgottenPlayerLeavesALockedOrderListAsItIs)
{
    form.action(QStringLiteral("Addall"))->trigger();
    ASSERT_EQ(form.orderModel()->count(), 3);
    // Unlocked again at the end, so the list is left editable.
    commands->list().setLocked(true);
    ResetPlayerInfo();
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(form.orderModel()->cell(r, OOrderName), QStringLiteral("已做好同步准备")) << r;
    commands->list().setLocked(false);
}

TEST_F(OrderCommandsTest, EveryTriggerOfTheRunCopiesToThePlayer)
{
    int round = 0;
    // The four entry points are two named actions, the isButton inside Picture3, and toolbar
    // button 4 keyed "go".
    const std::function<void()> triggers[] = {
        [&] { form.action(QStringLiteral("gotheorder"))->trigger(); },
        [&] { form.action(QStringLiteral("MNU_GO"))->trigger(); },
        [&] { form.findChild<QWidget *>(QStringLiteral("Picture3"))->findChild<QPushButton *>(QStringLiteral("isButton"))->click(); },
        [&] { form.ToolbarButtonClick(4, QStringLiteral("go")); },
    };
    for (const auto &trigger : triggers) {
        // A fresh empty folder each round, so the previous round's copies are not judged as
        // existing songs.
        QDir(player).removeRecursively();
        QDir().mkpath(player);
        ChosenPlayer::instance().setFigures(ChosenPlayer::instance().totalBytes(), 1000); // the disk figures of a plain folder read 0
        form.action(QStringLiteral("Addall"))->trigger();
        ASSERT_EQ(form.orderModel()->count(), 3);
        trigger();
        // The copy runs in the background. The checks below are only meaningful once every
        // operation has ended, and ASSERT stops the loop if the wait fails.
        ASSERT_TRUE(waitForOperations());
        // Counts from 1 and is streamed into each failure, which tells which trigger failed.
        ++round;
        EXPECT_EQ(QDir(player).entryList(QDir::Files), QStringList({"a.mp3", "b.mp3", "c.mp3"})) << round;
        EXPECT_EQ(form.orderModel()->count(), 0) << round;
        // The run ends by listing the player's songs again.
        ASSERT_EQ(form.playerModel()->count(), 3) << round;
        EXPECT_EQ(form.playerModel()->cell(0, 0), QStringLiteral("a.mp3")) << round;
    }
}

} // namespace
