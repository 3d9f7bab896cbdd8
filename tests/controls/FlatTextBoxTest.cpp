#include "core/Twips.h"
#include "controls/FlatTextBox.h"
#include "controls/PropertyBag.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// The order in which WriteProperties offers names and ReadProperties asks for them. Both
// round-trip checks compare against it.
const QStringList StoredOrder = {"BorderColor", "BackColor", "ForeColor", "Enabled", "Height", "Font",
                                 "BackStyle", "BorderStyle", "AutoRedraw", "PopupMenu", "Text"};

// The lyrics finder's instance: 2835 × 255 twips, stored Height 255.
void placeLikeTheFinder(FlatTextBox &box)
{
    // Reading a stored Height of 255 makes the Height property match this geometry, instead of the
    // default 345.
    box.setGeometry(Twips::rect(900, 1320, 2835, 255));
    PropertyBag bag;
    bag.set(QStringLiteral("Height"), 255);
    box.ReadProperties(bag);
}

QRgb at(const FlatTextBox &box, int x, int y)
{
    // The alpha byte is masked off so that pixels compare as plain RGB.
    return box.surface().pixel(x, y) & 0xFFFFFF;
}
} // namespace

TEST(FlatTextBox, StoredPropertiesRoundTripInTheirOrderAndDefaultsAreNotStored)
{
    QWidget holder;
    FlatTextBox fresh(&holder);
    PropertyBag empty;
    fresh.WriteProperties(empty);
    // A fresh box stores nothing, because every value is still its default, yet it offers each
    // name in StoredOrder.
    EXPECT_TRUE(empty.names().isEmpty()) << empty.names().join(',').toStdString();
    EXPECT_EQ(empty.writeOrder(), StoredOrder);

    FlatTextBox a(&holder);
    a.setBorderColor(0x00112233u);
    a.setBackColor(0x00F0E0D0u);
    a.setForeColor(0x00010203u);
    a.setEnabledFlag(false);
    a.setHeight(300);
    QFont big = a.font();
    big.setPointSize(20);
    a.setFont(big);
    a.setBackStyle(1);
    a.setBorderStyle(1);
    a.setAutoRedraw(false);
    a.setPopupMenu(false);
    a.setText(QStringLiteral("邓丽君"));
    PropertyBag bag;
    a.WriteProperties(bag);
    // Every value here differs from its default, so every name is stored, and in StoredOrder.
    EXPECT_EQ(bag.names(), StoredOrder);

    FlatTextBox b(&holder);
    b.ReadProperties(bag);
    EXPECT_EQ(bag.readOrder(), StoredOrder);
    EXPECT_EQ(b.BorderColor(), 0x00112233u);
    EXPECT_EQ(b.BackColor(), 0x00F0E0D0u);
    EXPECT_EQ(b.ForeColor(), 0x00010203u);
    EXPECT_FALSE(b.Enabled());
    // Enabled and Font reach the inner line edit as well as the stored values.
    EXPECT_FALSE(b.txtSearchText()->isEnabled());
    EXPECT_EQ(b.Height(), 300);
    EXPECT_EQ(b.Font().pointSize(), 20);
    EXPECT_EQ(b.txtSearchText()->font().pointSize(), 20);
    EXPECT_EQ(b.BackStyle(), 1);
    EXPECT_EQ(b.BorderStyle(), 1);
    EXPECT_FALSE(b.AutoRedraw());
    EXPECT_FALSE(b.PopupMenu());
    EXPECT_EQ(b.Text(), QStringLiteral("邓丽君"));
}

TEST(FlatTextBox, AbsentNamesReadAsDefaults)
{
    QWidget holder;
    QFont holderFont = holder.font();
    holderFont.setPointSize(15);
    holder.setFont(holderFont);
    FlatTextBox box(&holder);
    box.setText(QStringLiteral("x"));
    // Reading an empty bag resets every value to its default. The font comes from the holder (15
    // points here), and the text set just before is cleared.
    box.ReadProperties(PropertyBag());
    EXPECT_EQ(box.BorderColor(), 12164479u);
    EXPECT_EQ(box.BackColor(), 0xFFFFFFu);
    EXPECT_EQ(box.ForeColor(), 0x80000012u);
    EXPECT_TRUE(box.Enabled());
    EXPECT_EQ(box.Height(), 345);
    EXPECT_EQ(box.Font().pointSize(), 15);
    EXPECT_TRUE(box.Text().isEmpty());
}

TEST(FlatTextBox, FrameIsOnePixelInBorderColourAndFollowsAResizeButTheInnerBoxKeepsItsWidth)
{
    QWidget holder;
    FlatTextBox box(&holder);
    placeLikeTheFinder(box);
    holder.show();
    const int innerWidth = box.txtSearchText()->width();
    // The inner box is 100 twips narrower than the 2835-twip box and sits 2 pixels right and 3
    // pixels down, inside the frame.
    EXPECT_EQ(innerWidth, Twips::toPx(2735));
    EXPECT_EQ(box.txtSearchText()->pos(), QPoint(2, 3));

    box.resize(Twips::toPx(4000), box.height());
    const int w = box.width(), h = box.height();
    const QRgb border = qRgb(127, 157, 185) & 0xFFFFFF;
    // Each corner and the middle of each edge must be the border colour.
    for (const QPoint p : {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1), QPoint(w / 2, 0),
                           QPoint(w / 2, h - 1), QPoint(0, h / 2), QPoint(w - 1, h / 2)})
        EXPECT_EQ(at(box, p.x(), p.y()), border) << p.x() << "," << p.y();
    // One pixel in from the right edge is already the white back colour, so the frame is exactly
    // one pixel thick.
    EXPECT_EQ(at(box, w - 2, h / 2), 0xFFFFFFu);
    EXPECT_EQ(at(box, 1, 1), 0xFFFFFFu);
    // Widening the box to 4000 twips moves the frame's right edge but leaves the inner box at its
    // first width.
    EXPECT_EQ(box.txtSearchText()->width(), innerWidth);

    // Colours are 0x00BBGGRR, so 0x000000FF draws red and 0x0000FF00 green. Each setter redraws
    // the surface at once.
    box.setBorderColor(0x000000FFu); // red
    EXPECT_EQ(at(box, w - 1, h / 2), qRgb(255, 0, 0) & 0xFFFFFF);
    box.setBackColor(0x0000FF00u);   // green
    EXPECT_EQ(at(box, w / 2, h / 2), qRgb(0, 255, 0) & 0xFFFFFF);
}

TEST(FlatTextBox, ALargerFontChangesTheInnerHeightOnlyAtTheNextFrameDrawing)
{
    QWidget holder;
    FlatTextBox box(&holder);
    placeLikeTheFinder(box);
    const int before = box.txtSearchText()->height();
    QFont big = box.font();
    big.setPointSize(big.pointSize() * 3);
    box.setFont(big);
    EXPECT_EQ(box.txtSearchText()->font().pointSize(), big.pointSize());
    // setFont passes the font on at once, but the inner height keeps its old value until Refresh()
    // redraws the frame and sizes it to the font's line height.
    EXPECT_EQ(box.txtSearchText()->height(), before);
    box.Refresh();
    EXPECT_EQ(box.txtSearchText()->height(), QFontMetrics(big).height());
    EXPECT_GT(box.txtSearchText()->height(), before);
}

TEST(FlatTextBox, DisabledTakesNoInputAndShowsTheDefaultPointer)
{
    QWidget holder;
    FlatTextBox box(&holder);
    EXPECT_EQ(box.cursor().shape(), Qt::IBeamCursor);
    box.setEnabledFlag(false);
    EXPECT_FALSE(box.txtSearchText()->isEnabled());
    // While disabled, the box shows the arrow pointer and the inner edit ignores typing. Enabling
    // it again brings back the I-beam and input.
    EXPECT_EQ(box.cursor().shape(), Qt::ArrowCursor);
    QTest::keyClicks(box.txtSearchText(), QStringLiteral("abc"));
    EXPECT_TRUE(box.Text().isEmpty());
    box.setEnabledFlag(true);
    EXPECT_EQ(box.cursor().shape(), Qt::IBeamCursor);
    QTest::keyClicks(box.txtSearchText(), QStringLiteral("abc"));
    EXPECT_EQ(box.Text(), QStringLiteral("abc"));
}

TEST(FlatTextBox, BackStyleAndBorderStyleAreStoredButDrawNothingDifferent)
{
    QWidget holder;
    FlatTextBox box(&holder);
    placeLikeTheFinder(box);
    const QImage before = box.surface();
    box.setBackStyle(1);
    box.setBorderStyle(1);
    box.Refresh();
    EXPECT_EQ(box.BackStyle(), 1);
    EXPECT_EQ(box.BorderStyle(), 1);
    // Both styles are stored and read back, yet the surface after Refresh() matches the earlier
    // one pixel for pixel.
    EXPECT_EQ(box.surface(), before);
}

TEST(FlatTextBox, AClickOnTheFrameRaisesClickAndAClickInTheTextRaisesNothing)
{
    QWidget holder;
    FlatTextBox box(&holder);
    placeLikeTheFinder(box);
    holder.show();
    QSignalSpy clicks(&box, &FlatTextBox::Click);
    QSignalSpy doubles(&box, &FlatTextBox::DblClick);
    QTest::mouseClick(box.txtSearchText(), Qt::LeftButton, {}, QPoint(10, 5));
    // A click inside the inner edit raises no Click. A click on the frame's right edge does, and a
    // double click on the frame's corner raises DblClick.
    EXPECT_EQ(clicks.count(), 0);
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(box.width() - 1, box.height() / 2));
    EXPECT_EQ(clicks.count(), 1);
    QTest::mouseDClick(&box, Qt::LeftButton, {}, QPoint(0, 0));
    EXPECT_EQ(doubles.count(), 1);
}

TEST(FlatTextBox, EverySetterTellsTheHolderItsStoredName)
{
    QWidget holder;
    FlatTextBox box(&holder);
    QSignalSpy spy(&box, &FlatTextBox::PropertyChanged);
    box.setBorderColor(1);
    box.setBackColor(2);
    box.setForeColor(3);
    box.setEnabledFlag(true);
    box.setHeight(400);
    box.setBackStyle(1);
    box.setBorderStyle(1);
    box.setAutoRedraw(true);
    box.setPopupMenu(true);
    box.setText(QStringLiteral("t"));
    QStringList names;
    for (const QList<QVariant> &args : spy)
        names << args.at(0).toString();
    // A setter raises PropertyChanged even when nothing changes: Enabled was already true. Font is
    // missing only because setFont is never called here.
    EXPECT_EQ(names, (QStringList{"BorderColor", "BackColor", "ForeColor", "Enabled", "Height", "BackStyle",
                                  "BorderStyle", "AutoRedraw", "PopupMenu", "Text"}));
}
