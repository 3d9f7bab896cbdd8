/*
 * Exercises the order list on its own, using the fixture's list, capacity helper, order and local
 * models. Adding rows fills them from local songs and judges each one against the player's
 * capacity and its existing files. The tests also check that each file name gets one row, and how
 * removing, clearing and locking update the projected use, the pending bytes and the labels.
 * Ready, NoFit and Exists are the order-name texts the rows are expected to show.
 */
#include "OrderTestSupport.h"
#include "device/ChosenPlayer.h"

using namespace ListColumns;

namespace {

// statuses() returns the order-name column, so expected lists are built from these three.
const QString Ready = QStringLiteral("已做好同步准备"), NoFit = QStringLiteral("不适合"), Exists = QStringLiteral("歌曲已存在");

// The indices are passed as {2, 0, 1}, yet the rows come out as a, b, c. A missing artist is
// replaced by a placeholder, while a missing title leaves the detail empty. OSize is shown with
// its unit and OSizeOri as the bare count.
TEST_F(OrderTest, AddingFillsTheRowFromTheLocalSong)
{
    addLocal(QStringLiteral("a.mp3"), 300, QStringLiteral("Title"), QStringLiteral("Artist"));
    addLocal(QStringLiteral("b.mp3"), 300, QStringLiteral("Title"), QString());
    addLocal(QStringLiteral("c.mp3"), 300, QString(), QStringLiteral("Artist"));
    EXPECT_EQ(list->addSelected(local, {2, 0, 1}), 3);
    EXPECT_EQ(column(ODirAndFile), QStringList({"a.mp3", "b.mp3", "c.mp3"}));
    EXPECT_EQ(column(OMusicDetail), QStringList({"Artist - Title", "未知艺术家 - Title", ""}));
    EXPECT_EQ(column(OSize), QStringList(3, QStringLiteral("300 Bytes")));
    EXPECT_EQ(column(OSizeOri), QStringList(3, QStringLiteral("300")));
    EXPECT_EQ(column(OYesOrNo), QStringList(3, QString()));
    EXPECT_EQ(orders.cell(1, ODir), tmp.filePath(QStringLiteral("songs/b.mp3")));
    EXPECT_EQ(orders.icon(0), 1);
    // 300 + 300 fit in 1000; the third reaches 900 and still fits.
    EXPECT_EQ(statuses(), QStringList({Ready, Ready, Ready}));
    // Each Ready row adds its size to the projected use: 3 × 300 = 900.
    EXPECT_DOUBLE_EQ(ChosenPlayer::instance().usedBytes(), 900);
    EXPECT_EQ(filesToUp.text(), QStringLiteral("共 3 个预备传输命令,3 个文件可传输."));
    EXPECT_EQ(totalSize.text(), QStringLiteral("可传输歌曲总大小共 900 Bytes。"));
    EXPECT_EQ(signReady.text(), QStringLiteral("音乐文件与容量匹配(9.00%)"));
    // The rows were judged against the player's root, the destination the settings name.
    list->ClearOrderList();
    makeFile(QStringLiteral("player/b.mp3"));
    EXPECT_EQ(list->addSelected(local, {1}), 1);
    EXPECT_EQ(statuses(), QStringList({Exists}));
}

TEST_F(OrderTest, AddedRowsCarryTheirStatesAndSizesAsFigures)
{
    addLocal(QStringLiteral("a.mp3"), 600);
    addLocal(QStringLiteral("b.mp3"), 700);
    addLocal(QStringLiteral("c.mp3"), 50);
    makeFile(QStringLiteral("player/c.mp3"));
    list->addAll(local);
    // Also checks each row's text against OrderStatus::text of its state, so the text and the
    // state cannot drift apart.
    const auto figures = [&] {
        QList<OrderState> states;
        for (int row = 0; row < orders.count(); ++row) {
            states << OrderStatus::of(orders, row);
            EXPECT_EQ(orders.cell(row, OOrderName), OrderStatus::text(states.last())) << row;
        }
        return states;
    };
    // With c.mp3 on the player, the sizes give a 600 Ready, b 700 NoFit and c 50 Exists.
    EXPECT_EQ(figures(), QList<OrderState>({OrderState::Ready, OrderState::NoFit, OrderState::Exists}));
    const qint64 sizes[] = {600, 700, 50};
    for (int row = 0; row < 3; ++row) {
        // Both size columns hold the raw byte count as their value, not only as text.
        EXPECT_EQ(orders.value(row, OSizeOri), QVariant(sizes[row])) << row;
        EXPECT_EQ(orders.value(row, OSize), QVariant(sizes[row])) << row;
    }
    ChosenPlayer::instance().setFigures(ChosenPlayer::instance().totalBytes(), 1000);
    QFile::remove(tmp.filePath(QStringLiteral("songs/a.mp3")));
    QFile::remove(tmp.filePath(QStringLiteral("player/c.mp3")));
    // a stays Ready although its source is gone. c turns Ready once its copy on the player is
    // removed.
    capacity->MatchOrderToCapacity();
    EXPECT_EQ(figures(), QList<OrderState>({OrderState::Ready, OrderState::NoFit, OrderState::Ready}));
}

TEST_F(OrderTest, AddingTwiceAddsNothingAndChangesNothing)
{
    addLocal(QStringLiteral("a.mp3"), 600);
    addLocal(QStringLiteral("b.mp3"), 600);
    list->addSelected(local, {0, 1});
    const QStringList before = statuses();
    const double used = ChosenPlayer::instance().usedBytes(), pending = capacity->pendingBytes();
    // If the second addSelected judged the rows again, this would turn b from NoFit to Ready.
    ChosenPlayer::instance().setFigures(ChosenPlayer::instance().totalBytes(), 1e9); // would make the second fit if it were judged again
    EXPECT_EQ(list->addSelected(local, {0, 1}), 0);
    EXPECT_EQ(statuses(), before);
    EXPECT_EQ(before, QStringList({Ready, NoFit}));
    EXPECT_DOUBLE_EQ(ChosenPlayer::instance().usedBytes(), used);
    EXPECT_DOUBLE_EQ(capacity->pendingBytes(), pending);
}

// Rows are keyed by file name with letter case counted. The second a.mp3 is dropped and row 0
// keeps the first one's path, while A.mp3 gets its own row.
TEST_F(OrderTest, OneRowPerFileNameCountingLetterCase)
{
    addLocal(QStringLiteral("a.mp3"), 10);
    addLocal(QStringLiteral("a.mp3"), 10, QStringLiteral("T"), QStringLiteral("A"), QStringLiteral("other"));
    addLocal(QStringLiteral("A.mp3"), 10);
    EXPECT_EQ(list->addSelected(local, {0, 1, 2}), 2);
    EXPECT_EQ(column(ODirAndFile), QStringList({"a.mp3", "A.mp3"}));
    EXPECT_EQ(orders.cell(0, ODir), tmp.filePath(QStringLiteral("songs/a.mp3")));
}

TEST_F(OrderTest, AddingAllCountsOnlyTheNewReadyRows)
{
    addLocal(QStringLiteral("a.mp3"), 400);
    addLocal(QStringLiteral("b.mp3"), 400);
    addLocal(QStringLiteral("c.mp3"), 100);
    list->addSelected(local, {0});
    const double used = ChosenPlayer::instance().usedBytes();
    // a is already listed, so only b and c count: 2 rows, and the use grows by 400 + 100 = 500.
    EXPECT_EQ(list->addAll(local), 2);
    EXPECT_EQ(statuses(), QStringList({Ready, Ready, Ready}));
    EXPECT_DOUBLE_EQ(ChosenPlayer::instance().usedBytes(), used + 500);
    EXPECT_EQ(filesToUp.text(), QStringLiteral("共 3 个预备传输命令,3 个文件可传输。"));

    // Everything listed already: nothing added, the displays still refreshed.
    filesToUp.clear();
    EXPECT_EQ(list->addAll(local), 0);
    EXPECT_DOUBLE_EQ(ChosenPlayer::instance().usedBytes(), used + 500);
    EXPECT_EQ(filesToUp.text(), QStringLiteral("共 3 个预备传输命令,3 个文件可传输。"));
}

TEST_F(OrderTest, AddedSongsAreJudgedAgainstWhatIsPendingSinceTheLastMatch)
{
    addLocal(QStringLiteral("a.mp3"), 600);
    addLocal(QStringLiteral("b.mp3"), 600);
    makeFile(QStringLiteral("player/a.mp3"), 1);
    // a already on the player is Exists and adds nothing to pending. b, added later, is Ready, so
    // pending holds only its 600.
    list->addSelected(local, {0});
    EXPECT_EQ(statuses(), QStringList({Exists}));
    list->addSelected(local, {1});
    EXPECT_EQ(statuses(), QStringList({Exists, Ready}));
    EXPECT_DOUBLE_EQ(capacity->pendingBytes(), 600);
}

TEST_F(OrderTest, RemovingTheSelectedCommandMatchesTheRestAgain)
{
    addLocal(QStringLiteral("a.mp3"), 700);
    addLocal(QStringLiteral("b.mp3"), 500);
    addLocal(QStringLiteral("c.mp3"), 200);
    list->addAll(local);
    // a 700 Ready, b 500 NoFit, c 200 Ready.
    EXPECT_EQ(statuses(), QStringList({Ready, NoFit, Ready}));
    makeFile(QStringLiteral("player/c.mp3"), 1);
    // Removing a frees room, so b now fits and turns Ready, while c, now on the player, becomes
    // Exists: two commands, one to send.
    list->delsel(0);
    EXPECT_EQ(statuses(), QStringList({Ready, Exists}));
    EXPECT_DOUBLE_EQ(ChosenPlayer::instance().usedBytes(), 9000 + 500);
    EXPECT_EQ(filesToUp.text(), QStringLiteral("共 2 个预备传输命令,1 个文件可传输."));

    // A negative row removes nothing.
    list->delsel(-1);
    EXPECT_EQ(orders.count(), 2);
}

TEST_F(OrderTest, ClearingAllTakesTheReadyRowsOutOfTheProjectedUse)
{
    addLocal(QStringLiteral("a.mp3"), 700);
    addLocal(QStringLiteral("b.mp3"), 500);
    list->addAll(local);
    const double used = ChosenPlayer::instance().usedBytes();
    list->Clearall();
    EXPECT_EQ(orders.count(), 0);
    // Only Ready rows leave the projected use: a's 700 comes off, and b (NoFit) never counted.
    EXPECT_DOUBLE_EQ(ChosenPlayer::instance().usedBytes(), used - 700);
    EXPECT_DOUBLE_EQ(capacity->pendingBytes(), 0);
    EXPECT_EQ(signReady.text(), QStringLiteral("音乐文件与容量匹配(0.00%)"));
    EXPECT_EQ(filesToUp.text(), QStringLiteral("共 0 个预备传输命令,0 个文件可传输."));
    EXPECT_EQ(totalSize.text(), QStringLiteral("可传输歌曲总大小共 0 Bytes。"));
}

// With no Ready row, Clearall leaves the bar, the sign and the use untouched, but it still resets
// the file-count label.
TEST_F(OrderTest, ClearingWithoutReadyRowsLeavesTheBar)
{
    addLocal(QStringLiteral("a.mp3"), 5000);
    list->addAll(local);
    EXPECT_EQ(statuses(), QStringList({NoFit}));
    bar.setValue(42);
    signReady.setText(QStringLiteral("kept"));
    const double used = ChosenPlayer::instance().usedBytes();
    list->Clearall();
    EXPECT_EQ(bar.Value(), 42);
    EXPECT_EQ(signReady.text(), QStringLiteral("kept"));
    EXPECT_DOUBLE_EQ(ChosenPlayer::instance().usedBytes(), used);
    EXPECT_EQ(filesToUp.text(), QStringLiteral("共 0 个预备传输命令,0 个文件可传输."));
}

// While the list is locked, addAll returns 0 and delsel and Clearall leave the single row in
// place.
TEST_F(OrderTest, ALockedListRefusesEdits)
{
    addLocal(QStringLiteral("a.mp3"), 100);
    addLocal(QStringLiteral("b.mp3"), 100);
    list->addSelected(local, {0});
    list->setLocked(true);
    EXPECT_EQ(list->addAll(local), 0);
    list->delsel(0);
    list->Clearall();
    EXPECT_EQ(column(ODirAndFile), QStringList({"a.mp3"}));
}

} // namespace
