// The copy window shows the song being copied on one line inside the window, and paints no
// more often than a display shows.
#include "library/Form6.h"

#include "controls/ProgressBar.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

TEST(Form6, ALongFileLineIsCutInItsMiddleSoTheNamesEndShows)
{
    Form6 &window = *Form6::showWindow();
    const QString name = QStringLiteral("一首名字非常非常非常非常非常非常非常非常非常非常非常非常非常长的歌曲 - 陈奕迅.mp3");
    const QString text = QStringLiteral("正在同步歌曲文件 ") + name + QStringLiteral(" ...");
    window.setFileText(text);
    QLabel *line = window.lblFile();
    EXPECT_TRUE(line->text().startsWith(QStringLiteral("正在同步歌曲文件"))) << line->text().toStdString();
    EXPECT_TRUE(line->text().endsWith(QStringLiteral("陈奕迅.mp3 ..."))) << line->text().toStdString();
    EXPECT_TRUE(line->text().contains(QChar(0x2026)));
    EXPECT_LE(line->geometry().right(), window.width());
    EXPECT_LE(line->fontMetrics().horizontalAdvance(line->text()), line->width());
    EXPECT_EQ(line->toolTip(), text);

    // A short line is shown whole.
    window.setFileText(QStringLiteral("正在同步歌曲文件 a.mp3 ..."));
    EXPECT_EQ(line->text(), QStringLiteral("正在同步歌曲文件 a.mp3 ..."));
    Form6::unload();
}

namespace {
// The bar's value at each of its paints.
struct PaintWatch : QObject
{
    ProgressBar *bar = nullptr;
    QList<double> painted;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == bar && event->type() == QEvent::Paint)
            painted << bar->Value();
        return false;
    }
};
} // namespace

TEST(Form6, ABarChangedEveryMillisecondIsPaintedOnceAFrameAndEndsOnItsLastValue)
{
    Form6 &window = *Form6::showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
    PaintWatch watch;
    watch.bar = window.PBar();
    watch.bar->installEventFilter(&watch);
    QElapsedTimer clock;
    clock.start();
    int value = 0;
    while (clock.elapsed() < 320) {
        watch.bar->setValue(++value % 100);
        QTest::qWait(1);
    }
    const qint64 spent = clock.elapsed();
    const double last = watch.bar->Value();
    // A paint a frame of 16 ms, with room for a late timer; without pacing every change paints.
    EXPECT_LE(watch.painted.size(), int(spent / 16) + 3) << value << " changes";
    EXPECT_GE(watch.painted.size(), 3) << "the window went on painting meanwhile";
    // The last change is shown within a frame or two.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !watch.painted.isEmpty() && watch.painted.last() == last; }, 100));
    Form6::unload();
}
