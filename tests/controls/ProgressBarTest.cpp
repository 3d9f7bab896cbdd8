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
    bar.setTheme(11);
    bar.setTheme(0);
    EXPECT_EQ(bar.Theme(), 2);
}

TEST(ProgressBarTest, FillFollowsValueOverMaxWithinTheBar)
{
    ProgressBar bar;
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

TEST(ProgressBarTest, TextShowsOnlyWithTextStyleThree)
{
    ProgressBar bar;
    bar.resize(200, 20);
    bar.setValue(0);
    const QImage empty = picture(bar);
    bar.setText(QStringLiteral("未设置可插拔磁盘"));
    EXPECT_EQ(picture(bar), empty);
    bar.setTextStyle(3);
    EXPECT_NE(picture(bar), empty);
    EXPECT_EQ(bar.Text(), QStringLiteral("未设置可插拔磁盘"));
}

} // namespace
