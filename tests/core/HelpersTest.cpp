/*
 * Tests text helpers. Byte counts are scaled by powers of 1024 and shown with two decimals. Two
 * 32-bit halves are joined as unsigned values into a double. Milliseconds become minutes and
 * seconds, with minutes growing without limit. File extensions are cut, a delimited list is split
 * in place, and a kind is read from the end of a file name.
 */
#include "core/Helpers.h"
#include <gtest/gtest.h>

TEST(FormatSize, LimitsOfEachUnit)
{
    // A unit holds values up to 1024 of itself. For example, 1048575 bytes is 1023.999 KB, which
    // rounds to 1024.00 KB, not 1.00 MB. 3500000 / 1048576 = 3.338, giving 3.34 MB. GB is the
    // largest unit, so 1 TiB shows as 1024.00 GB.
    const struct { double bytes; const char *text; } cases[] = {
        {0, "0 Bytes"}, {1023, "1023 Bytes"}, {-5, "-5 Bytes"}, {1024, "1.00 KB"}, {1536, "1.50 KB"},
        {1048575, "1024.00 KB"}, {1048576, "1.00 MB"}, {3500000, "3.34 MB"}, {1073741823, "1024.00 MB"},
        {1073741824, "1.00 GB"}, {5000000000.0, "4.66 GB"}, {1099511627776.0, "1024.00 GB"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatSize(c.bytes).toStdString(), c.text) << c.bytes;
}

TEST(LargeIntToDouble, HalvesAreUnsigned)
{
    // Each half counts as unsigned, and the second is multiplied by 2^32. For example, 1000 + 2 ×
    // 4294967296 = 8589935592, and a half of -1 counts as 4294967295.
    EXPECT_EQ(LargeIntToDouble(0, 0), 0.0);
    EXPECT_EQ(LargeIntToDouble(-1, 0), 4294967295.0);
    EXPECT_EQ(LargeIntToDouble(0, 1), 4294967296.0);
    EXPECT_EQ(LargeIntToDouble(1000, 2), 8589935592.0);
    EXPECT_EQ(LargeIntToDouble(-1, -1), 18446744073709551615.0);
}

TEST(FormatTime, MinutesGrowPastAnHour)
{
    // Seconds are truncated: 1999.9 ms shows 00:01. For -1500 ms, the seconds truncate toward zero
    // to -1.
    const struct { double ms; const char *text; } cases[] = {
        {0, "00:00"}, {1999.9, "00:01"}, {59999, "00:59"}, {60000, "01:00"}, {61000, "01:01"},
        {119999, "01:59"}, {120000, "02:00"}, {3599999, "59:59"},
        {3600000, "60:00"}, {6000000, "100:00"}, {-1500, "00:-01"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatTime(c.ms).toStdString(), c.text) << c.ms;
}

TEST(FormatTimeLong, MillisecondsAreNotPadded)
{
    // Fractional milliseconds round half to even: 1000.5 gives 0 and 1001.5 gives 2.
    const struct { double ms; const char *text; } cases[] = {
        {0, "00分00秒0毫秒"}, {59999, "00分59秒999毫秒"}, {60000, "01分00秒0毫秒"}, {61005, "01分01秒5毫秒"}, {215250, "03分35秒250毫秒"}, {3600000, "60分00秒0毫秒"},
        {1000.5, "00分01秒0毫秒"}, {1001.5, "00分01秒2毫秒"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatTimeLong(c.ms), QString::fromUtf8(c.text)) << c.ms;
}

TEST(StripExtension, CutsAtTheLastDot)
{
    EXPECT_EQ(StripExtension(QStringLiteral("song.mp3")), QStringLiteral("song"));
    EXPECT_EQ(StripExtension(QStringLiteral("/music/a.b.mp3")), QStringLiteral("/music/a.b"));
    EXPECT_EQ(StripExtension(QStringLiteral("/media/G/Music/歌.WMA")), QStringLiteral("/media/G/Music/歌"));
    EXPECT_EQ(StripExtension(QStringLiteral("noext")), QStringLiteral("noext"));
}

TEST(SplitFirst, WalksADelimitedList)
{
    // The result runs up to and including the first delimiter, and the rest is left in the
    // argument. With no delimiter, the result is empty and the text is left whole.
    const struct { const char *before, *result, *after; } cases[] = {
        {"a,b,c", "a,", "b,c"}, {",x", ",", "x"}, {"ab,", "ab,", ""}, {"abc", "", "abc"},
    };
    for (const auto &c : cases) {
        QString text = QString::fromUtf8(c.before);
        EXPECT_EQ(SplitFirst(text, QLatin1Char(',')), QString::fromUtf8(c.result)) << c.before;
        EXPECT_EQ(text, QString::fromUtf8(c.after)) << c.before;
    }

    // A NUL-separated list is walked until nothing is left, and the call after the last item
    // returns empty.
    QString names = QStringLiteral("/music") + QChar(0) + QStringLiteral("一.mp3") + QChar(0);
    EXPECT_EQ(SplitFirst(names, QChar(0)), QStringLiteral("/music") + QChar(0));
    EXPECT_EQ(SplitFirst(names, QChar(0)), QStringLiteral("一.mp3") + QChar(0));
    EXPECT_EQ(SplitFirst(names, QChar(0)), QString());
    EXPECT_TRUE(names.isEmpty());
}

TEST(KindText, ThreeOrFourLastCharacters)
{
    // The kind is the last four characters, upper-cased, or the last three when the fourth from
    // the end is a dot. For example, "x.ra" gives "X.RA" but "song.Ape" gives "APE".
    const struct { const char *name, *kind; } cases[] = {
        {"song.mp3", "MP3"}, {"song.flac", "FLAC"}, {"song.Ape", "APE"}, {"x.ra", "X.RA"},
        {"歌.aiff", "AIFF"}, {"a.b.wma", "WMA"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(KindText(QString::fromUtf8(c.name)), QString::fromUtf8(c.kind)) << c.name;
}
