/*
 * Tests a panel with a gradient header strip and a gradient body inside a one-pixel border. The
 * header strip is the child Picture1, which carries the caption label. Preset themes (3 and 7
 * here) copy six colours, and each colour setter repaints and emits PropertyChanged; other theme
 * numbers only store the number. Colours are unsigned values with red in the low byte, and rgbOf
 * turns them into pixels for comparison. surface() and headerSurface() expose the painted buffers.
 * Loading from a bag sets everything without painting, and saving writes only the values that
 * differ from stored defaults; both go through StoredOrder.
 */
#include "controls/PropertyBag.h"
#include "controls/XPContainer.h"

#include <QLabel>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {
// Red comes from the lowest byte and blue from the third; alpha is dropped so the result compares
// with pixels masked by at(). For example, 0x000000FF gives (255, 0, 0), the red expected for
// TextColor below.
QRgb rgbOf(unsigned bgr)
{
    return qRgb(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF)) & 0xFFFFFF;
}

QRgb at(const QImage &image, int x, int y)
{
    // Masking off alpha makes comparisons depend only on RGB.
    return image.pixel(x, y) & 0xFFFFFF;
}

// The order in which ReadProperties asks for names and WriteProperties offers them.
const QStringList StoredOrder = {"HeaderLightColor", "HeaderDarkColor", "BackLightColor", "BackDarkColor",
                                 "BorderColor", "TextColor", "Caption", "Style", "Theme"};
} // namespace

TEST(XPContainer, ThemeSetsTheSixPresetColoursWithSixRepaints)
{
    XPContainer c;
    c.resize(200, 100);
    c.show();
    // Each captured emission's first argument is the changed property's name.
    QSignalSpy spy(&c, &XPContainer::PropertyChanged);
    const int before = c.repaintCount();
    c.setTheme(3);
    EXPECT_EQ(c.Theme(), 3);
    // There is one repaint per preset colour and none for the theme itself, whose notice comes
    // before the six colour notices.
    EXPECT_EQ(c.repaintCount() - before, 6);
    EXPECT_EQ(c.HeaderLightColor(), 14740200u);
    EXPECT_EQ(c.HeaderDarkColor(), 12768977u);
    EXPECT_EQ(c.BackLightColor(), 16054519u);
    EXPECT_EQ(c.BackDarkColor(), 15200237u);
    EXPECT_EQ(c.BorderColor(), 12374989u);
    EXPECT_EQ(c.TextColor(), 3295041u);
    QStringList names;
    for (const QList<QVariant> &args : spy)
        names << args.at(0).toString();
    EXPECT_EQ(names, (QStringList{"Theme", "HeaderLightColor", "HeaderDarkColor", "BackLightColor",
                                  "BackDarkColor", "BorderColor", "TextColor"}));
}

TEST(XPContainer, ThemesOutsideThePresetsChangeNoColourAndDoNotRepaint)
{
    // Theme 7 first sets known colours, so the later out-of-range theme can be shown to leave
    // them, and the repaint count, unchanged.
    for (int theme : {12, -1}) {
        XPContainer c;
        c.resize(200, 100);
        c.show();
        c.setTheme(7);
        const unsigned header = c.HeaderLightColor(), border = c.BorderColor();
        const int before = c.repaintCount();
        c.setTheme(theme);
        EXPECT_EQ(c.Theme(), theme);
        EXPECT_EQ(c.repaintCount(), before);
        EXPECT_EQ(c.HeaderLightColor(), header);
        EXPECT_EQ(c.BorderColor(), border);
    }
}

TEST(XPContainer, FourHundredPixelsHighWithTheHeaderStrip)
{
    XPContainer c;
    c.resize(300, 400);
    c.show();
    const QImage header = c.headerSurface();
    // The strip is 23 rows high and 298 wide, which is the panel's 300 less one border pixel on
    // each side; this matches Picture1's place at (1, 1).
    ASSERT_EQ(header.height(), 23);
    ASSERT_EQ(header.width(), 298);
    EXPECT_EQ(c.Picture1()->geometry(), QRect(1, 1, 298, 23));
    EXPECT_FALSE(c.Picture1()->isHidden());
    // The header gradient starts with the light colour at its top-left and ends with the dark
    // colour at its bottom-right.
    EXPECT_EQ(at(header, 0, 0), rgbOf(c.HeaderLightColor()));
    EXPECT_EQ(at(header, 297, 22), rgbOf(c.HeaderDarkColor()));

    const QImage s = c.surface();
    // The body starts at row 24, just below the strip, and reaches the dark colour at row 398,
    // just above the bottom border.
    EXPECT_EQ(at(s, 150, 24), rgbOf(c.BackLightColor()));
    EXPECT_EQ(at(s, 150, 398), rgbOf(c.BackDarkColor()));
    // Mid-height must be a blend, not the light colour.
    EXPECT_NE(at(s, 150, 200), rgbOf(c.BackLightColor()));
    const QRgb border = rgbOf(c.BorderColor());
    for (int x : {0, 150, 299}) {
        EXPECT_EQ(at(s, x, 0), border);
        EXPECT_EQ(at(s, x, 399), border);
    }
    for (int y : {0, 12, 200, 399}) {
        EXPECT_EQ(at(s, 0, y), border);
        EXPECT_EQ(at(s, 299, y), border);
    }
    // The whole picture as shown: the strip sits over rows 1 … 23.
    const QImage shown = c.grab().toImage();
    EXPECT_EQ(at(shown, 150, 1), rgbOf(c.HeaderLightColor()));
    EXPECT_EQ(at(shown, 1, 23), rgbOf(c.HeaderDarkColor()));
}

TEST(XPContainer, WithoutTheStripTheBodyRunsOverTheWholeHeight)
{
    XPContainer c;
    c.resize(100, 256);
    c.show();
    // The body runs from white to black, so red drops by one for each row.
    c.setBackLightColor(0x00FFFFFFu);
    c.setBackDarkColor(0x00000000u);
    c.setStyle(1);
    EXPECT_TRUE(c.Picture1()->isHidden());
    // 256 rows from 255 down to 0: one step per row; the border covers rows 0 and 255.
    const QImage s = c.surface();
    for (int y : {1, 100, 254})
        EXPECT_EQ(qRed(s.pixel(50, y)), 255 - y) << y;
}

TEST(XPContainer, GradientHalvesGoToTheEvenNumber)
{
    // Each row is filled across the full width, so any column shows that row's value.
    QImage image(4, 3, QImage::Format_RGB32);
    // Red 10 → 7 over 3 rows: 10, 8.5 → 8, 7.
    ASSERT_TRUE(XPContainer::paintGradient(image, 10, 7, 3, 0, 2, 3));
    EXPECT_EQ(qRed(image.pixel(0, 0)), 10);
    EXPECT_EQ(qRed(image.pixel(3, 1)), 8);
    EXPECT_EQ(qRed(image.pixel(2, 2)), 7);
    // Red 11 → 8: 11, 9.5 → 10, 8.
    ASSERT_TRUE(XPContainer::paintGradient(image, 11, 8, 3, 0, 2, 3));
    EXPECT_EQ(qRed(image.pixel(0, 1)), 10);
}

TEST(XPContainer, EqualBackColoursPaintOneColour)
{
    XPContainer c;
    c.resize(120, 200);
    c.show();
    // With both ends equal, every body row from 24 downward must show that single colour; rows are
    // sampled every 7.
    c.setBackDarkColor(c.BackLightColor());
    const QImage s = c.surface();
    for (int y = 24; y < 199; y += 7)
        EXPECT_EQ(at(s, 60, y), rgbOf(c.BackLightColor())) << y;
}

TEST(XPContainer, LoadingKeepsStoredColoursOverTheThemeAndPaintsNothing)
{
    PropertyBag bag;
    // The bag holds only Theme, BorderColor and Caption; every other name falls back to its stored
    // default.
    bag.set(QStringLiteral("Theme"), 3);
    bag.set(QStringLiteral("BorderColor"), 0x80000001u);
    bag.set(QStringLiteral("Caption"), QStringLiteral("为歌曲匹配歌词"));
    XPContainer c;
    const int before = c.repaintCount();
    // Reading sets the colours directly, so theme 3's presets do not overwrite the stored border,
    // and nothing is repainted.
    c.ReadProperties(bag);
    EXPECT_EQ(bag.readOrder(), StoredOrder);
    EXPECT_EQ(c.repaintCount(), before);
    EXPECT_EQ(c.Theme(), 3);
    EXPECT_EQ(c.BorderColor(), 0x80000001u);
    EXPECT_EQ(c.HeaderLightColor(), 16244947u); // absent: the stored default
    c.resize(200, 120);
    c.show();
    EXPECT_EQ(at(c.surface(), 0, 60), qRgb(58, 110, 165) & 0xFFFFFF); // the desktop colour
    EXPECT_EQ(c.Label1()->text(), QStringLiteral("为歌曲匹配歌词"));
    // The caption sits 10 pixels in and is centred vertically within the 23-row strip.
    EXPECT_EQ(c.Label1()->x(), 10);
    EXPECT_EQ(c.Label1()->y(), (23 - c.Label1()->height()) / 2);

    PropertyBag saved;
    c.WriteProperties(saved);
    EXPECT_EQ(saved.writeOrder(), StoredOrder);
    // All names are offered, but only the three that differ from stored defaults are written.
    EXPECT_EQ(saved.names(), (QStringList{"BorderColor", "Caption", "Theme"}));
}

TEST(XPContainer, AColourThatCannotBeTranslatedStopsOnlyItsPainter)
{
    XPContainer c;
    c.resize(100, 100);
    c.show();
    c.setTextColor(0x000000FFu);
    const QImage header = c.headerSurface();
    c.setHeaderLightColor(0x8000007Fu); // system index 127: no such colour
    // The header painter stops at the untranslatable colour, so the header buffer keeps its
    // earlier picture.
    EXPECT_EQ(c.headerSurface(), header);
    EXPECT_EQ(c.Label1()->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    c.setTextColor(0x00FF0000u);
    // The header stops before it sets the caption's colour; body and border still paint.
    EXPECT_EQ(c.Label1()->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    // The body and border painters run on their own and still use their colours.
    EXPECT_EQ(at(c.surface(), 50, 24), rgbOf(c.BackLightColor()));
    EXPECT_EQ(at(c.surface(), 0, 50), rgbOf(c.BorderColor()));
}
