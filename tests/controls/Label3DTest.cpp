/*
 * Tests the label drawn as two copies of its caption, a back copy and a front copy, set one pixel
 * apart according to Phase. It also tests the colour translation the label relies on. The checks
 * cover the offsets for each phase, the values each setter accepts, the minimum size, and which
 * copy takes the caption, alignment, border and colours. They also cover the stored property
 * orders, which setters report a change, and that only the front copy raises mouse events.
 */
#include "controls/Label3D.h"
#include "controls/PropertyBag.h"
#include "controls/TranslateColor.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// One phase, with the expected positions of the back and front copies inside the label.
struct PhaseCase
{
    int phase;
    QPoint back;
    QPoint front;
};

class Label3DPhase : public ::testing::TestWithParam<PhaseCase>
{
};

TEST_P(Label3DPhase, CopiesSitOnePixelApartByThePhase)
{
    QWidget holder;
    Label3D label(&holder);
    label.resize(120, 20);
    ASSERT_TRUE(label.setPhase(GetParam().phase));
    EXPECT_EQ(label.backCopy()->pos(), GetParam().back);
    EXPECT_EQ(label.frontCopy()->pos(), GetParam().front);
    EXPECT_EQ(label.backCopy()->size(), label.size());
    EXPECT_EQ(label.frontCopy()->size(), label.size());
}

// The front copy's x offset is bit 0 of the phase and its y offset is bit 1. The back copy takes
// the other offset on each axis, so phase 2 puts the front at (0,1) and the back at (1,0).
INSTANTIATE_TEST_SUITE_P(Phases, Label3DPhase,
                         ::testing::Values(PhaseCase{0, {1, 1}, {0, 0}}, PhaseCase{1, {0, 1}, {1, 0}},
                                           PhaseCase{2, {1, 0}, {0, 1}}, PhaseCase{3, {0, 0}, {1, 1}}));

TEST(Label3D, PhasesAboveThreeAreKeptButMoveNothingAndOutOfRangeIsRefused)
{
    Label3D label;
    label.resize(120, 20);
    label.setPhase(2);
    // 7 is accepted and stored, yet the copies stay where phase 2 put them. setPhase accepts 0 to
    // 255, and when it refuses 256 or −1 it keeps 255.
    EXPECT_TRUE(label.setPhase(7));
    EXPECT_EQ(label.Phase(), 7);
    EXPECT_EQ(label.backCopy()->pos(), QPoint(1, 0));
    EXPECT_EQ(label.frontCopy()->pos(), QPoint(0, 1));
    EXPECT_TRUE(label.setPhase(255));
    EXPECT_FALSE(label.setPhase(256));
    EXPECT_FALSE(label.setPhase(-1));
    EXPECT_EQ(label.Phase(), 255);
    // Alignment 3 and border style 2 are refused, and the zero values stay.
    EXPECT_FALSE(label.setAlignment(3));
    EXPECT_FALSE(label.setBorderStyle(2));
    EXPECT_EQ(label.Alignment(), 0);
    EXPECT_EQ(label.BorderStyle(), 0);
}

TEST(Label3D, NeverSmallerThanOneHundredTwips)
{
    QWidget holder;
    Label3D label(&holder);
    holder.show();
    label.resize(3, 5); // 45 × 75 twips
    // 100 twips at 15 twips a pixel round up to 7 pixels, so a 3 × 5 request becomes 7 × 7 (105
    // twips). A dimension that is already large enough, such as a height of 40, is kept.
    const int min = int(std::ceil(Label3D::MinTwips / 15.0));
    EXPECT_EQ(label.size(), QSize(min, min));
    EXPECT_GE(label.width() * 15, Label3D::MinTwips);
    label.resize(3, 40);
    EXPECT_EQ(label.size(), QSize(min, 40));
    EXPECT_EQ(label.frontCopy()->size(), label.size());
}

TEST(Label3D, CaptionAlignmentAndBorderReachTheRightCopies)
{
    Label3D label;
    label.resize(200, 20);
    label.setCaption(QStringLiteral("让生命去等候.mp3"));
    EXPECT_EQ(label.backCopy()->text(), QStringLiteral("让生命去等候.mp3"));
    EXPECT_EQ(label.frontCopy()->text(), QStringLiteral("让生命去等候.mp3"));
    label.setAlignment(1);
    EXPECT_TRUE(label.backCopy()->alignment() & Qt::AlignRight);
    EXPECT_TRUE(label.frontCopy()->alignment() & Qt::AlignRight);
    // The border goes on the front copy only; the back copy stays unframed.
    label.setBorderStyle(1);
    EXPECT_NE(label.frontCopy()->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(label.backCopy()->frameShape(), QFrame::NoFrame);
    label.setCaption(QString());
    EXPECT_EQ(label.frontCopy()->text(), QString());
    EXPECT_EQ(label.size(), QSize(200, 20));
    // The low byte is red, so 0x000000FF is red, and ForeColor1 colours the back copy.
    label.setForeColor1(0x000000FFu);
    EXPECT_EQ(label.backCopy()->palette().color(QPalette::WindowText), QColor(255, 0, 0));
}

TEST(Label3D, NewlyPlacedShowsTheDesignColours)
{
    QWidget holder;
    Label3D label(&holder);
    EXPECT_EQ(label.Caption(), QStringLiteral("Label3D"));
    EXPECT_EQ(label.Phase(), 0);
    // System colour values starting with 0x80 are kept as given and translated when drawn. The
    // front copy shows ForeColor2 translated.
    EXPECT_EQ(label.ForeColor1(), 0x8000000Eu);
    EXPECT_EQ(label.ForeColor2(), 0x80000012u);
    EXPECT_EQ(label.BackColor(), 0x8000000Fu);
    EXPECT_EQ(label.frontCopy()->palette().color(QPalette::WindowText), TranslateColor(0x80000012u));
}

TEST(Label3D, StoredPropertiesKeepTheirOrdersAndSkipDefaults)
{
    QWidget holder;
    Label3D label(&holder);
    PropertyBag designed;
    designed.set(QStringLiteral("ForeColor1"), 0x8000000Eu);
    designed.set(QStringLiteral("Caption"), QStringLiteral("害谁都不能害我们的孩子！"));
    designed.set(QStringLiteral("Phase"), 2);
    label.ReadProperties(designed);
    // ReadProperties asks for every name in this order, even though the bag holds only three of
    // them.
    EXPECT_EQ(designed.readOrder(),
              (QStringList{"Enabled", "ForeColor1", "ForeColor2", "Caption", "Alignment", "Font", "BorderStyle",
                           "Phase", "BackColor"}));
    EXPECT_EQ(label.ForeColor1(), 0x8000000Eu);
    // A newly placed label has ForeColor2 0x80000012, but reading a bag without it gives 0xFFFFFF.
    EXPECT_EQ(label.ForeColor2(), 0xFFFFFFu); // absent: its default
    EXPECT_EQ(label.Caption(), QStringLiteral("害谁都不能害我们的孩子！"));
    // Phase 2 from the bag has already moved the back copy to (1,0).
    EXPECT_EQ(label.backCopy()->pos(), QPoint(1, 0)); // the layout ran after reading
    EXPECT_EQ(label.Font(), holder.font());

    PropertyBag saved;
    label.WriteProperties(saved);
    EXPECT_EQ(saved.writeOrder(), (QStringList{"Enabled", "Font", "ForeColor1", "ForeColor2", "Caption", "Alignment",
                                               "Phase", "BackColor", "BorderStyle"}));
    // Only the three values that differ from their defaults are stored. The write order is not the
    // read order.
    EXPECT_EQ(saved.names(), (QStringList{"ForeColor1", "Caption", "Phase"}));
    EXPECT_EQ(saved.value(QStringLiteral("Phase")).toInt(), 2);
}

TEST(Label3D, SettersTellTheHoldingWindow)
{
    Label3D label;
    QSignalSpy spy(&label, &Label3D::PropertyChanged);
    label.setCaption(QStringLiteral("x"));
    label.setPhase(1);
    label.setEnabled(false);
    // Each setter raises one PropertyChanged with its stored name, in call order.
    ASSERT_EQ(spy.count(), 3);
    EXPECT_EQ(spy[0][0].toString(), QStringLiteral("Caption"));
    EXPECT_EQ(spy[1][0].toString(), QStringLiteral("Phase"));
    EXPECT_EQ(spy[2][0].toString(), QStringLiteral("Enabled"));
    EXPECT_FALSE(label.Enabled());
}

TEST(Label3D, OnlyTheFrontCopyReportsTheMouse)
{
    QWidget holder;
    holder.resize(300, 100);
    Label3D label(&holder);
    label.setGeometry(10, 10, 120, 20);
    holder.show();
    QSignalSpy down(&label, &Label3D::MouseDown);
    QSignalSpy click(&label, &Label3D::Click);

    // With phase 3 the front copy starts at x=1, so a press at x=0 reaches the back copy or
    // nothing, and raises neither MouseDown nor Click.
    label.setPhase(3); // the front copy starts one pixel right and down
    QWidget *hit = label.childAt(0, 10);
    EXPECT_TRUE(hit == nullptr || hit == label.backCopy());
    QTest::mousePress(&label, Qt::LeftButton, {}, QPoint(0, 10));
    QTest::mouseRelease(&label, Qt::LeftButton, {}, QPoint(0, 10));
    EXPECT_EQ(down.count(), 0);
    EXPECT_EQ(click.count(), 0);

    label.setPhase(0);
    QTest::mouseClick(label.frontCopy(), Qt::RightButton, Qt::ShiftModifier, QPoint(2, 3));
    ASSERT_EQ(down.count(), 1);
    // The right button arrives as 2 and Shift as 1, and the pixel point (2,3) arrives as 30 and 45
    // twips.
    EXPECT_EQ(down[0][0].toInt(), 2);
    EXPECT_EQ(down[0][1].toInt(), 1);
    EXPECT_FLOAT_EQ(down[0][2].toFloat(), 30.f);
    EXPECT_FLOAT_EQ(down[0][3].toFloat(), 45.f);
    EXPECT_EQ(click.count(), 1);
}

TEST(TranslateColorTest, SystemColoursComeFromThePaletteOrTheClassicScheme)
{
    // 0x00336699 gives red 0x99, green 0x66 and blue 0x33, because the low byte is red. Values
    // with the top bit set come from the application palette, 0x8000001F gives −1, and a plain
    // value passes through unchanged.
    EXPECT_EQ(TranslateColor(0x00336699u), QColor(0x99, 0x66, 0x33));
    EXPECT_EQ(TranslateColor(0x8000000Eu), QApplication::palette().color(QPalette::HighlightedText));
    EXPECT_EQ(TranslateColor(0x8000000Fu), QApplication::palette().color(QPalette::Button));
    EXPECT_EQ(TranslateColorValue(0x80000001u), 0x00A56E3A);
    EXPECT_EQ(TranslateColorValue(0x8000001Fu), -1);
    EXPECT_EQ(TranslateColorValue(0x00123456u), 0x00123456);
}

} // namespace
