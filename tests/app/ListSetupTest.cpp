/*
 * Tests of ListSetup, which applies the column, grid line and row colour settings to the three
 * lists, and of the thick frame that lets a list's edge be dragged. Each test writes its values
 * through SettingsFixture, a private copy of the default settings file, before calling setUp. The
 * settings member is declared before the window, so the settings path is set before the window is
 * built.
 */
#include "FrameTestSupport.h"
#include "app/Form1.h"
#include "app/ListSetup.h"
#include "core/ThickFrame.h"
#include "core/Twips.h"

#include <QApplication>
#include <QFrame>
#include <QMouseEvent>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

class ListSetupTest : public ::testing::Test
{
protected:
    // Lowercase, so it is not gtest's SetUp: it runs only when a test calls it, after that test
    // has written its settings.
    void setUp() { ListSetup::SetupColumnHeaders(form.ListView1(), form.ListView2(), form.ListView3()); }
    SettingsFixture settings;
    Form1 form;
};

// With Colum4 set to 1 and ColumLen4 set to 1200, column 4 is shown at 1200 twips in both the
// local and the player list.
TEST_F(ListSetupTest, ShownColumnTakesItsWidthInTheLocalAndPlayerLists)
{
    settings.set(QStringLiteral("ColumnHeaders"), QStringLiteral("Colum4"), QStringLiteral("1"));
    settings.set(QStringLiteral("ColumnHeaders"), QStringLiteral("ColumLen4"), QStringLiteral("1200"));
    setUp();
    for (QTreeView *list : {form.ListView1(), form.ListView3()}) {
        EXPECT_FALSE(list->isColumnHidden(4));
        EXPECT_EQ(list->columnWidth(4), Twips::toPx(1200));
    }
}

// A column is hidden when its flag is 0, when its width key is missing, or when the width is not a
// number ("abc" parses as 0). Column 11 is checked in the local list only.
TEST_F(ListSetupTest, ColumnsOffOrWithoutWidthAreHiddenInBothLists)
{
    settings.set(QStringLiteral("ColumnHeaders"), QStringLiteral("Colum4"), QStringLiteral("0"));
    settings.set(QStringLiteral("ColumnHeaders"), QStringLiteral("ColumLen4"), QStringLiteral("1200"));
    settings.set(QStringLiteral("ColumnHeaders"), QStringLiteral("Colum2"), QStringLiteral("1"));
    settings.remove(QStringLiteral("ColumLen2"));
    settings.set(QStringLiteral("ColumnHeaders"), QStringLiteral("ColumLen5"), QStringLiteral("abc"));
    setUp();
    for (QTreeView *list : {form.ListView1(), form.ListView3()}) {
        EXPECT_TRUE(list->isColumnHidden(4));
        EXPECT_TRUE(list->isColumnHidden(2));
        EXPECT_TRUE(list->isColumnHidden(5));
        EXPECT_TRUE(list->isColumnHidden(10));
        EXPECT_FALSE(list->isColumnHidden(0));
    }
    EXPECT_TRUE(form.ListView1()->isColumnHidden(11));
}

// Worked cases: "1500abc" keeps its leading digits, giving 1500; "1499.6" rounds to 1500; 99999 is
// clamped to 32767; -20 is raised to 0; an empty value gives 0.
TEST_F(ListSetupTest, WidthsAreLeadingNumbersKeptInTheSixteenBitRange)
{
    const struct { const char *value; int twips; } cases[] = {
        {"1500", 1500}, {"1500abc", 1500}, {"1499.6", 1500}, {"99999", 32767}, {"-20", 0}, {"", 0},
    };
    for (const auto &c : cases) {
        settings.set(QStringLiteral("ColumnHeaders"), QStringLiteral("ColumLen7"), QString::fromLatin1(c.value));
        // The value is rewritten on each pass, so this read shows that the file is read again at
        // every call.
        EXPECT_EQ(ListSetup::columnWidthTwips(7), c.twips) << c.value;
    }
}

// Even with every column flag set to 0, the order list keeps fixed widths. Only its grid lines,
// like those of the other two lists, follow Gridlines/Visible.
TEST_F(ListSetupTest, OrderListHasFixedColumnsAndOnlyItsGridLinesFollowTheSettings)
{
    for (int i = 0; i < 10; ++i)
        settings.set(QStringLiteral("ColumnHeaders"), QStringLiteral("Colum%1").arg(i), QStringLiteral("0"));
    settings.set(QStringLiteral("Gridlines"), QStringLiteral("Visible"), QStringLiteral("1"));
    setUp();
    // Twips for order list columns 0 to 6; 0 means the column is hidden (columns 3 and 6).
    const int widths[] = {4000, 3500, 1500, 0, 1200, 800, 0};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(form.ListView2()->isColumnHidden(i), widths[i] == 0) << i;
        if (widths[i]) {
            EXPECT_EQ(form.ListView2()->columnWidth(i), Twips::toPx(widths[i])) << i;
        }
    }
    for (QTreeView *list : {form.ListView1(), form.ListView2(), form.ListView3()})
        EXPECT_TRUE(ListSetup::hasGridLines(list));
    settings.set(QStringLiteral("Gridlines"), QStringLiteral("Visible"), QStringLiteral("0"));
    setUp();
    for (QTreeView *list : {form.ListView1(), form.ListView2(), form.ListView3()})
        EXPECT_FALSE(ListSetup::hasGridLines(list));
}

TEST_F(ListSetupTest, RowsAlternateBetweenTheTwoSettingsColours)
{
    settings.set(QStringLiteral("LineColorSet"), QStringLiteral("SetColor1"), QStringLiteral("15923455"));
    settings.remove(QStringLiteral("SetColor2"));
    settings.set(QStringLiteral("LineColorSet"), QStringLiteral("Setcolor2"), QStringLiteral("12836859"));
    // 15923455 is 0xF2F8FF. Read as 0x00BBGGRR that gives red FF, green F8 and blue F2. Likewise
    // 12836859 is 0xC3DFFB, which gives FB, DF, C3.
    ListSetup::SetAlternateRowColors(form.ListView1());
    EXPECT_TRUE(form.ListView1()->alternatingRowColors());
    // 0x00BBGGRR
    EXPECT_EQ(form.ListView1()->palette().color(QPalette::Base), QColor(0xFF, 0xF8, 0xF2));
    EXPECT_EQ(form.ListView1()->palette().color(QPalette::AlternateBase), QColor(0xFB, 0xDF, 0xC3));

    // With SetColor1 gone, the base colour falls back to black (0).
    settings.remove(QStringLiteral("SetColor1"));
    ListSetup::SetAlternateRowColors(form.ListView2());
    EXPECT_EQ(form.ListView2()->palette().color(QPalette::Base), QColor(0, 0, 0));
}

// The thick frame sets the frame width to BorderPx. Pressing 2 px inside the right edge and
// dragging 40 px left narrows the list by 40 px, with its left, top and height unchanged. Once the
// frame is off, the frame width returns to its old value and the same drag changes nothing.
TEST_F(ListSetupTest, ThickFrameLetsTheUserDragTheListEdge)
{
    form.show();
    QTreeView *list = form.ListView1();
    const int oldWidth = list->frameWidth();
    SetThickFrame(list, true);
    EXPECT_TRUE(hasThickFrame(list));
    EXPECT_EQ(list->frameWidth(), ThickFrame::BorderPx);
    const QRect before = list->geometry();
    const QPoint edge(list->width() - 2, list->height() / 2);
    QTest::mousePress(list, Qt::LeftButton, {}, edge);
    // Built by hand so that the held left button is part of the move event's button state.
    QMouseEvent move(QEvent::MouseMove, QPointF(edge.x() - 40, edge.y()), list->mapToGlobal(QPointF(edge.x() - 40, edge.y())),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list, &move);
    QTest::mouseRelease(list, Qt::LeftButton, {}, QPoint(edge.x() - 40, edge.y()));
    EXPECT_EQ(list->geometry(), before.adjusted(0, 0, -40, 0));

    SetThickFrame(list, false);
    EXPECT_FALSE(hasThickFrame(list));
    EXPECT_EQ(list->frameWidth(), oldWidth);
    const QRect after = list->geometry();
    // Presses on the last pixel column, then reuses the same move event.
    QTest::mousePress(list, Qt::LeftButton, {}, QPoint(list->width() - 1, 10));
    QApplication::sendEvent(list, &move);
    QTest::mouseRelease(list, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(list->geometry(), after);
}

} // namespace
