/*
 * Tests a painted progress bar through grabbed images: ten colour themes, a fill width that is the
 * value-over-max share of the bar, a value held within 0 to Max, text that is drawn only with text
 * style 3, and painting that leaves no pixel uncovered. Theme numbers outside 1 to 10 are ignored,
 * and the previous theme stays.
 */
#include "controls/ProgressBar.h"

#include <QImage>
#include <QSet>
#include <gtest/gtest.h>

namespace {

QImage picture(ProgressBar &bar)
{
    return bar.grab().toImage();
}

TEST(ProgressBarTest, EveryThemeHasItsOwnColours)
{
    QSet<QRgb> seen;
    for (int t = 1; t <= 10; ++t) {
        // Each theme gives a colour pair whose two colours must differ; the set size proves that
        // the second colour is different for all ten themes.
        const auto c = ProgressBar::themeColours(t);
        EXPECT_NE(c.first, c.second) << t;
        seen << c.second.rgb();
    }
    EXPECT_EQ(seen.size(), 10);

    ProgressBar bar;
    bar.resize(100, 16);
    bar.setValue(100);
    bar.setTheme(3);
    const QImage red = picture(bar);
    bar.setTheme(2);
    EXPECT_NE(picture(bar), red);
    // 11 and 0 are outside 1 to 10, so theme 2 remains.
    bar.setTheme(11);
    bar.setTheme(0);
    EXPECT_EQ(bar.Theme(), 2);
}

TEST(ProgressBarTest, FillFollowsValueOverMaxWithinTheBar)
{
    ProgressBar bar;
    // At 102 pixels wide, a full bar fills 100. For example, 3 of 4 fills 75. A value above Max
    // fills the whole bar, a negative value fills nothing, and a Max of 0 gives 0.
    bar.resize(102, 16);
    const struct { double value, max; int width; } cases[] = {
        {0, 100, 0}, {50, 100, 50}, {100, 100, 100}, {150, 100, 100}, {-5, 100, 0}, {1, 0, 0}, {3, 4, 75},
    };
    for (const auto &c : cases) {
        bar.setMax(c.max);
        bar.setValue(c.value);
        EXPECT_EQ(bar.filledWidth(), c.width) << c.value << "/" << c.max;
    }
}

TEST(ProgressBarTest, ValueStaysWithinTheRange)
{
    ProgressBar bar;
    bar.setValue(150);
    EXPECT_EQ(bar.Value(), 100);
    bar.setValue(-3);
    EXPECT_EQ(bar.Value(), 0);
    bar.setValue(80);
    // Lowering Max below the current value pulls the value down to the new Max.
    bar.setMax(50);
    EXPECT_EQ(bar.Value(), 50);
}

TEST(ProgressBarTest, TextShowsOnlyWithTextStyleThree)
{
    ProgressBar bar;
    bar.resize(200, 20);
    bar.setValue(0);
    const QImage empty = picture(bar);
    bar.setText(QStringLiteral("未设置可插拔磁盘"));
    // Setting the text alone changes nothing on screen while the text style is not 3.
    EXPECT_EQ(picture(bar), empty);
    bar.setTextStyle(3);
    EXPECT_NE(picture(bar), empty);
    EXPECT_EQ(bar.Text(), QStringLiteral("未设置可插拔磁盘"));
}

TEST(ProgressBarTest, PaintsEveryPixelOfItsOwn)
{
    // The bar tells Qt that nothing under it needs painting; then its own paint must cover it.
    ProgressBar bar;
    EXPECT_TRUE(bar.testAttribute(Qt::WA_OpaquePaintEvent));
    bar.resize(120, 18);
    bar.setTextStyle(3);
    bar.setText(QStringLiteral("已完成: 40%"));
    for (const double value : {0.0, 40.0, 100.0}) {
        bar.setValue(value);
        // The image starts transparent, so any pixel still below alpha 255 after render is one the
        // bar's paint left untouched.
        QImage image(bar.size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        bar.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ASSERT_EQ(qAlpha(image.pixel(x, y)), 255) << value << " at " << x << "," << y;
    }
}

} // namespace
