/*
 * Tests of ProportionalLayout and of the tab pages. SaveLayout records the client size and each
 * control's place in twips as properties, and every later resize places each control from that
 * record. Because of this, the places depend only on the current size and not on earlier resizes.
 * controlPlaces snapshots the geometry of the layout controls by name, and frontPage reads which
 * page sits on top. SaveLayout has to run before the first resize being checked.
 */
#include "app/Form1.h"
#include "app/FrameRules.h"
#include "core/ProportionalLayout.h"
#include "core/Twips.h"

#include <QApplication>
#include <QLabel>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Keyed by object name, so two controls with the same name would overwrite each other. Only
// widgets that isControl accepts are included.
QMap<QString, QRect> controlPlaces(Form1 &form)
{
    QMap<QString, QRect> places;
    for (QWidget *w : form.client()->findChildren<QWidget *>())
        if (ProportionalLayout::isControl(w))
            places[w->objectName()] = w->geometry();
    return places;
}

// The front page is the last of the three among its parent's children.
QString frontPage(Form1 &form)
{
    // Each match overwrites the last, so the result is the last Picture-named child, or empty when
    // there is none.
    QString front;
    for (QObject *o : form.findChild<QWidget *>(QStringLiteral("Picture1"))->children())
        if (o->objectName().startsWith(QLatin1String("Picture")))
            front = o->objectName();
    return front;
}

// The record holds a design client of 11970 by 8835 twips. Tag holds "left top width height" with
// a trailing space. Picture3's recorded left is 60000, and the page rule moves a page to its
// visible left only when that page is shown.
TEST(ProportionalLayout, RecordIsTheDesignPlaceInTwips)
{
    Form1 form;
    ProportionalLayout::SaveLayout(form.client());
    EXPECT_EQ(form.client()->property("LayoutBaseW").toDouble(), 11970);
    EXPECT_EQ(form.client()->property("LayoutBaseH").toDouble(), 8835);
    EXPECT_EQ(form.findChild<QWidget *>(QStringLiteral("Picture2"))->property("Tag").toString(),
              QStringLiteral("60 570 11865 7515 "));
    EXPECT_EQ(form.findChild<QWidget *>(QStringLiteral("Picture3"))->property("Tag").toString(),
              QStringLiteral("60000 570 11865 7515 "));
}

TEST(ProportionalLayout, ScaledPlaceIsExactAndRejectsBrokenRecords)
{
    QRectF place;
    // Worked example: 60×2=120, 570×1.5=855, 11865×2=23730 and 7515×1.5=11272.5. The fraction is
    // kept, with no rounding.
    ASSERT_TRUE(ProportionalLayout::scaledPlace(QStringLiteral("60 570 11865 7515 "), 2.0, 1.5, &place));
    EXPECT_EQ(place, QRectF(120, 855, 23730, 11272.5));
    // Exactly four numbers are accepted; an empty record, three numbers, five numbers or a
    // non-number are rejected.
    for (const char *bad : {"", "60 570 11865 ", "60 570 x 7515 ", "1 2 3 4 5 "})
        EXPECT_FALSE(ProportionalLayout::scaledPlace(QString::fromLatin1(bad), 1, 1, &place)) << bad;
}

TEST(ProportionalLayout, TwiceTheClientWidthGivesTwiceEachLeftAndWidth)
{
    Form1 form;
    form.show();
    ProportionalLayout::SaveLayout(form.client());
    const QMap<QString, QRect> design = controlPlaces(form);
    form.resize(form.width() * 2, form.height());
    // Asserts an exact doubling, so that the width ratio used for scaling is exactly 2.
    ASSERT_EQ(form.client()->width(), 2 * Twips::toPx(11970));
    const QMap<QString, QRect> wide = controlPlaces(form);
    for (auto it = design.begin(); it != design.end(); ++it) {
        if (it.key().startsWith(QLatin1String("Picture")) && it.key() != QLatin1String("Picture1"))
            continue; // the page rule places the pages' left edge
        const QRect d = it.value(), w = wide[it.key()];
        // A tolerance of 1 px allows for rounding. The height was not changed, so y and height
        // must match exactly.
        EXPECT_NEAR(w.x(), 2 * d.x(), 1) << qPrintable(it.key());
        EXPECT_NEAR(w.width(), 2 * d.width(), 1) << qPrintable(it.key());
        EXPECT_EQ(w.y(), d.y()) << qPrintable(it.key());
        EXPECT_EQ(w.height(), d.height()) << qPrintable(it.key());
    }
}

// Places come from the record and not from the previous places, so returning to the design size
// gives back the design places exactly, with no drift.
TEST(ProportionalLayout, MaximiseRestoreMaximiseReturnsToTheSamePlaces)
{
    Form1 form;
    form.show();
    ProportionalLayout::SaveLayout(form.client());
    const QMap<QString, QRect> design = controlPlaces(form);
    form.resize(1500, 950);
    const QMap<QString, QRect> large = controlPlaces(form);
    ASSERT_NE(large, design);
    // The window height is chosen so that the client height becomes 8835 twips exactly; the frame
    // takes the form height minus the client height.
    form.resize(Twips::toPx(11970), form.height() - form.client()->height() + Twips::toPx(8835));
    EXPECT_EQ(controlPlaces(form), design);
    form.resize(1500, 950);
    EXPECT_EQ(controlPlaces(form), large);
    // The same through the window states.
    form.showMaximized();
    // Lets the state change and the layout it causes finish before the places are read.
    QApplication::processEvents();
    ASSERT_TRUE(form.isMaximized());
    const QMap<QString, QRect> maximised = controlPlaces(form);
    EXPECT_NE(maximised, design);
    form.showNormal();
    QApplication::processEvents();
    form.showMaximized();
    QApplication::processEvents();
    EXPECT_EQ(controlPlaces(form), maximised);
}

// The tab index picks the status description and the front page. The page's left comes from
// pageLeftTwips: 60 when the window is normal and 87 when it is maximised or minimised. An unknown
// page name leaves the front page unchanged.
TEST(TabPages, PageRuleWritesTheDescriptionAndPlacesThePage)
{
    Form1 form;
    form.show();
    ProportionalLayout::SaveLayout(form.client());
    form.TabStrip1()->setCurrentIndex(1);
    EXPECT_EQ(form.label(QStringLiteral("Label1(0)"))->text(), QStringLiteral(" 等待执行同步上传的文件列表及歌曲文件信息。"));
    EXPECT_EQ(frontPage(form), QStringLiteral("Picture3"));
    EXPECT_EQ(form.page(QStringLiteral("order"))->x(), Twips::toPx(60));
    form.TabStrip1()->setCurrentIndex(2);
    EXPECT_EQ(form.label(QStringLiteral("Label1(0)"))->text(), QStringLiteral(" 这里显示您的mp3播放器中的音乐文件详细信息."));
    EXPECT_EQ(frontPage(form), QStringLiteral("Picture4"));
    form.ShowTabPage(QStringLiteral("nosuchpage"));
    EXPECT_EQ(frontPage(form), QStringLiteral("Picture4"));
    EXPECT_EQ(FrameRules::pageLeftTwips(Qt::WindowNoState), 60);
    EXPECT_EQ(FrameRules::pageLeftTwips(Qt::WindowMaximized), 87);
    EXPECT_EQ(FrameRules::pageLeftTwips(Qt::WindowMinimized), 87);
}

// Minimising moves the order page to 87 twips and restoring moves it back to 60, while it stays in
// front. The player page stays at its recorded 60000.
TEST(TabPages, OrderPageStaysInFrontAcrossMinimiseAndRestore)
{
    Form1 form;
    form.show();
    ProportionalLayout::SaveLayout(form.client());
    form.TabStrip1()->setCurrentIndex(1);
    form.showMinimized();
    QApplication::processEvents();
    EXPECT_EQ(frontPage(form), QStringLiteral("Picture3"));
    EXPECT_EQ(form.page(QStringLiteral("order"))->x(), Twips::toPx(87));
    form.showNormal();
    QApplication::processEvents();
    EXPECT_EQ(frontPage(form), QStringLiteral("Picture3"));
    EXPECT_EQ(form.page(QStringLiteral("order"))->x(), Twips::toPx(60));
    // The local page was put back at its recorded place, behind the order page.
    EXPECT_EQ(form.page(QStringLiteral("player"))->x(), Twips::toPx(60000));
}

} // namespace
