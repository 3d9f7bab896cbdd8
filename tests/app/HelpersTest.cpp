/*
 * FormatSize prints whole bytes below 1024 (negative values too) and two decimals above; for
 * example 1048575 bytes is 1023.999 KB, which prints as "1024.00 KB".
 */
#include "app/Helpers.h"
#include <gtest/gtest.h>

TEST(FormatSize, LimitsOfEachUnit)
{
    const struct { double bytes; const char *text; } cases[] = {
        {0, "0 Bytes"}, {1023, "1023 Bytes"}, {-5, "-5 Bytes"}, {1024, "1.00 KB"}, {1536, "1.50 KB"},
        {1048575, "1024.00 KB"}, {1048576, "1.00 MB"}, {3500000, "3.34 MB"}, {1073741823, "1024.00 MB"},
        {1073741824, "1.00 GB"}, {5000000000.0, "4.66 GB"}, {1099511627776.0, "1024.00 GB"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatSize(c.bytes).toStdString(), c.text) << c.bytes;
}
