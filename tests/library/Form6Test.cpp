// The copy window shows the song being copied on one line inside the window.
#include "library/Form6.h"

#include <QFontMetrics>
#include <QLabel>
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
