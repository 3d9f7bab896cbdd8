/*
 * Tests the seek slider at two levels: SliderGeometry's arithmetic that maps pixel places to
 * values, rails and tips, and SeekSlider as a widget driven by simulated mouse events. EventLog
 * records each signal the slider emits, so a test can compare the exact sequence, and take()
 * clears it between steps. MainSlider builds the widget from a PropertyBag and shows it, so mouse
 * events and global positions work. The widget tests check the places the slider reports against
 * SliderGeometry's own numbers.
 */
#include "core/SharedState.h"
#include "controls/PropertyBag.h"
#include "playback/SeekSlider.h"
#include "playback/SliderGeometry.h"
#include "playback/frmValueTip.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Builds a geometry with no widget, so the arithmetic tests need no window.
SliderGeometry geometry(bool horizontal, QSize surface, QSize thumb, int range)
{
    SliderGeometry g;
    g.horizontal = horizontal;
    g.surface = surface;
    g.thumb = thumb;
    g.range = range;
    return g;
}

// Every event of the slider, by name, in order.
struct EventLog
{
    QStringList events;
    explicit EventLog(SeekSlider &s)
    {
        QObject::connect(&s, &SeekSlider::Click, [this] { events << QStringLiteral("Click"); });
        QObject::connect(&s, &SeekSlider::ArrivedFirst, [this] { events << QStringLiteral("ArrivedFirst"); });
        QObject::connect(&s, &SeekSlider::ArrivedLast, [this] { events << QStringLiteral("ArrivedLast"); });
        QObject::connect(&s, &SeekSlider::ValueChanged, [this] { events << QStringLiteral("ValueChanged"); });
        QObject::connect(&s, &SeekSlider::MouseDown, [this](int) { events << QStringLiteral("MouseDown"); });
        QObject::connect(&s, &SeekSlider::MouseUp, [this](int) { events << QStringLiteral("MouseUp"); });
    }
    // Hands back the events so far and leaves the log empty, so each check sees only what happened
    // since the last take.
    QStringList take() { return std::exchange(events, {}); }
};

// The main window's slider: 379 × 8 pixels, horizontal, Max 1000, a 16 × 8 thumb.
struct MainSlider
{
    SeekSlider slider;
    MainSlider()
    {
        PropertyBag bag;
        bag.set(QStringLiteral("Orientation"), 0);
        bag.set(QStringLiteral("RailStyle"), 3);
        bag.set(QStringLiteral("Max"), 1000);
        QPixmap thumb(16, 8);
        thumb.fill(Qt::blue);
        bag.set(QStringLiteral("SliderIcon"), thumb);
        // The 30-pixel height does not last: once the properties are read with an 8-pixel thumb,
        // the drag test expects 379 × 8.
        slider.resize(379, 30);
        slider.ReadProperties(bag);
        slider.move(40, 60);
        // Shown so that QTest mouse events reach it and mapToGlobal gives a real screen place.
        slider.show();
    }
};

} // namespace

TEST(SliderGeometry, ValuesAndThumbPlaces)
{
    const SliderGeometry main = geometry(true, {379, 8}, {16, 8}, 1000);
    // Travel is the width less the thumb: 379 − 16 = 363, so value 500 of 1000 sits at 181.5.
    EXPECT_EQ(main.travel(), 363);
    EXPECT_EQ(main.valueAt(181.5), 500);
    EXPECT_EQ(main.valueAt(0), 0);
    EXPECT_EQ(main.valueAt(363), 1000);
    EXPECT_DOUBLE_EQ(main.placeOf(500), 181.5);
    EXPECT_EQ(main.clampPlace(-4), 0);
    EXPECT_EQ(main.clampPlace(400), 363);
    // The rail stops 6 pixels short of each end and is 4 pixels tall inside the 8-pixel height.
    EXPECT_EQ(main.railRect(), QRect(6, 2, 367, 4));

    // Halves go to the even number; vertical values grow upwards.
    const SliderGeometry across = geometry(true, {116, 8}, {16, 8}, 10);
    // Travel 100, range 10: place 25 gives 2.5, rounded to 2; place 35 gives 3.5, rounded to 4.
    EXPECT_EQ(across.valueAt(25), 2);
    EXPECT_EQ(across.valueAt(35), 4);
    const SliderGeometry upright = geometry(false, {16, 110}, {16, 10}, 10);
    // Upright, travel is 110 − 10 = 100 and value 0 sits at the bottom; place 25 gives 7.5,
    // rounded to 8, and place 35 gives 6.5, rounded to 6.
    EXPECT_EQ(upright.placeOf(0), 100);
    EXPECT_EQ(upright.placeOf(10), 0);
    EXPECT_EQ(upright.valueAt(25), 8);
    EXPECT_EQ(upright.valueAt(35), 6);
    EXPECT_EQ(upright.railRect(), QRect(6, 3, 4, 104));
    // No travel: the value is 0.
    EXPECT_EQ(geometry(true, {16, 8}, {16, 8}, 10).valueAt(0), 0);
}

TEST(SliderGeometry, TipPlaceAndText)
{
    const SliderGeometry across = geometry(true, {379, 8}, {16, 8}, 1000);
    EXPECT_EQ(across.tipPosition({100, 200}, 50, 0, {30, 12}), QPoint(141, 183));
    const SliderGeometry upright = geometry(false, {16, 110}, {16, 10}, 10);
    EXPECT_EQ(upright.tipPosition({100, 200}, 0, 40, {30, 12}), QPoint(64, 237));
    EXPECT_EQ(SliderGeometry::tipSize({30, 12}), QSize(34, 15));
    // The value's share of the range times the song's seconds: 500 of 1000 of 200 s is 100 s,
    // shown as 01:40.
    EXPECT_EQ(SliderGeometry::tipText(500, 200), QStringLiteral("01:40"));
    EXPECT_EQ(SliderGeometry::tipText(0, 200), QStringLiteral("00:00"));
}

TEST(SeekSlider, ValueRulesAndEvents)
{
    SeekSlider s;
    EventLog log(s);
    // A fresh slider's defaults, before any properties are read.
    EXPECT_EQ(s.Max(), 10);
    EXPECT_EQ(s.Orientation(), 1);
    ASSERT_TRUE(s.setValue(10));
    EXPECT_EQ(log.take(), (QStringList{"ValueChanged", "ArrivedLast"}));
    // Setting the same value again succeeds but emits nothing.
    EXPECT_TRUE(s.setValue(10));
    EXPECT_TRUE(log.take().isEmpty()) << "the value it was last set to";
    // Values outside Min..Max are refused and leave the value as it was.
    EXPECT_FALSE(s.setValue(11));
    EXPECT_FALSE(s.setValue(-1));
    EXPECT_EQ(s.Value(), 10);
    ASSERT_TRUE(s.setValue(2));
    log.take();
    // Raising Min past the value pulls the value up to it, with the events of a thumb arriving at
    // the first place.
    ASSERT_TRUE(s.setMin(5));
    EXPECT_EQ(s.Value(), 5);
    EXPECT_EQ(log.take(), (QStringList{"ValueChanged", "ArrivedFirst"}));
    EXPECT_FALSE(s.setMax(5)) << "Max must stay above Min";
    EXPECT_FALSE(s.setMin(10));
    ASSERT_TRUE(s.setValue(9));
    // Unlike Min, a lower Max does not clamp the value.
    EXPECT_TRUE(s.setMax(7)) << "below the value: accepted";
    EXPECT_EQ(s.Value(), 9);
    EXPECT_FALSE(s.setMax(40000)) << "16 bits";
}

// A press on the rail centres the thumb on the pointer; a drag past the end stops there; a
// release outside gives no Click; the tip follows the drag and closes at the release.
TEST(SeekSlider, PressDragAndReleaseOutside)
{
    MainSlider m;
    SeekSlider &s = m.slider;
    s.setSongLengthSec(200);
    EXPECT_EQ(s.size(), QSize(379, 8));
    EventLog log(s);
    QTest::mousePress(&s, Qt::LeftButton, {}, QPoint(200, 4));
    EXPECT_EQ(s.Value(), 529); // (200 − 8) / 363 × 1000
    EXPECT_NEAR(s.thumbPlace().x(), s.geometryNow().placeOf(529), 1e-9);
    // The value moves before MouseDown is emitted.
    EXPECT_EQ(log.take(), (QStringList{"ValueChanged", "MouseDown"}));
    frmValueTip *tip = s.valueTip();
    ASSERT_TRUE(tip);
    EXPECT_TRUE(tip->isVisible());
    EXPECT_EQ(tip->lblTip()->text(), QStringLiteral("01:45")); // 529 × 200 ms
    const QSize label = tip->lblTip()->size();
    // The tip is placed from the slider's global top-left and the thumb's place.
    EXPECT_EQ(tip->pos(), s.geometryNow().tipPosition(s.mapToGlobal(QPoint(0, 0)), s.thumbPlace().x(), 0, label));
    EXPECT_EQ(tip->size(), SliderGeometry::tipSize(label));

    // 500 − 8 = 492 is already past the travel of 363, so this move clamps to 1000 and the next
    // one changes nothing.
    QTest::mouseMove(&s, QPoint(500, 4));
    QTest::mouseMove(&s, QPoint(600, 4));
    EXPECT_EQ(s.Value(), 1000);
    EXPECT_EQ(log.take(), (QStringList{"ValueChanged", "ArrivedLast"}));
    // 1000 of 1000 of 200 s is 200 s, shown as 03:20.
    EXPECT_EQ(tip->lblTip()->text(), QStringLiteral("03:20"));

    QTest::mouseRelease(&s, Qt::LeftButton, {}, QPoint(600, 4));
    // A release off the widget gives MouseUp without Click and closes the tip.
    EXPECT_EQ(log.take(), QStringList{"MouseUp"});
    EXPECT_FALSE(s.valueTip());
    EXPECT_FALSE(s.isDragging());
    EXPECT_EQ(s.Value(), 1000);
}

TEST(SeekSlider, ClickOnTheThumbAndOtherButtons)
{
    MainSlider m;
    SeekSlider &s = m.slider;
    ASSERT_TRUE(s.setValue(500));
    EventLog log(s);
    // The thumb at 181.5 spans to 197.5, so 185 grabs it rather than the rail.
    QTest::mousePress(&s, Qt::LeftButton, {}, QPoint(185, 4)); // on the thumb at 181.5
    QTest::mouseRelease(&s, Qt::LeftButton, {}, QPoint(185, 4));
    EXPECT_EQ(log.take(), (QStringList{"MouseDown", "Click", "MouseUp"}));
    EXPECT_EQ(s.Value(), 500) << "grabbed where it was: no jump";

    // Other buttons move nothing, emit nothing and open no tip.
    QTest::mousePress(&s, Qt::RightButton, {}, QPoint(20, 4));
    EXPECT_FALSE(s.valueTip());
    QTest::mouseRelease(&s, Qt::RightButton, {}, QPoint(20, 4));
    EXPECT_TRUE(log.take().isEmpty());
    EXPECT_EQ(s.Value(), 500);

    s.setShowValueTip(false);
    QTest::mousePress(&s, Qt::LeftButton, {}, QPoint(20, 4));
    EXPECT_FALSE(s.valueTip());
    QTest::mouseRelease(&s, Qt::LeftButton, {}, QPoint(20, 4));
}

TEST(SeekSlider, StoredPropertiesInTheirOrders)
{
    MainSlider m;
    PropertyBag designed;
    SeekSlider fresh;
    fresh.ReadProperties(designed);
    // Properties are read in this order whatever the bag holds.
    EXPECT_EQ(designed.readOrder(), (QStringList{"BackColor", "Enabled", "Orientation", "RailStyle", "ShowValueTip",
                                                 "Min", "Max", "Value", "SliderIcon", "RailPicture"}));
    EXPECT_EQ(fresh.SliderIcon().size(), QSize(16, 16)) << "no stored thumb: the built-in one";

    PropertyBag stored;
    m.slider.setValue(250);
    m.slider.WriteProperties(stored);
    EXPECT_EQ(stored.writeOrder(), (QStringList{"BackColor", "Enabled", "SliderIcon", "Orientation", "RailPicture",
                                                "RailStyle", "ShowValueTip", "Min", "Max", "Value"}));
    // Every property is written in order, but only these end up in the bag: the ones MainSlider
    // set, plus Value.
    EXPECT_EQ(stored.names(), (QStringList{"SliderIcon", "Orientation", "RailStyle", "Max", "Value"}));
    SeekSlider again;
    // Sized before reading, so the thumb's place is computed on the 363-pixel travel: 250 of 1000
    // gives 90.75.
    again.resize(379, 8);
    again.ReadProperties(stored);
    EXPECT_EQ(again.Value(), 250);
    EXPECT_EQ(again.Max(), 1000);
    EXPECT_EQ(again.SliderIcon().size(), QSize(16, 8));
    EXPECT_DOUBLE_EQ(again.thumbPlace().x(), 363 * 0.25);
}

// Rail style 3 draws its raised line; an unknown style draws no rail, but the thumb.
TEST(SeekSlider, RailStyles)
{
    MainSlider m;
    SeekSlider &s = m.slider;
    s.setValue(1000);
    const QRect rail = s.geometryNow().railRect();
    // The background is sampled two pixels below the rail.
    const QColor back = s.grab().toImage().pixelColor(rail.left() + 40, rail.bottom() + 2);
    EXPECT_NE(s.grab().toImage().pixelColor(rail.left() + 40, rail.top()), back);
    s.setRailStyle(7);
    const QImage plain = s.grab().toImage();
    EXPECT_EQ(plain.pixelColor(rail.left() + 40, rail.top()), back);
    // At 1000 the thumb covers x 363 to 379, so (370, 4) shows its blue fill.
    EXPECT_EQ(plain.pixelColor(370, 4), QColor(Qt::blue));
}
