/*
 * Checks the message showFailureReport shows: the title and the text, joined by a bar as the
 * scripted dialogs record them, then one line per failed song. Past twenty songs it adds a line
 * with the whole count.
 */
#include "LibraryTestSupport.h"
#include "library/FailureReport.h"

namespace {
// Lines are numbered from 1, so the first twenty lines of any longer list equal names(20).
QStringList names(int n)
{
    QStringList list;
    for (int i = 1; i <= n; ++i)
        list << QString::number(i) + QStringLiteral(".mp3: 无法复制");
    return list;
}
} // namespace

// Up to twenty failures are all listed; past that the first twenty and the whole count.
TEST(FailureReport, ListsTheFirstTwentyAndCountsTheRest)
{
    const struct
    {
        int failures;
        int listed;
        bool counted;
    } cases[] = {{1, 1, false}, {20, 20, false}, {21, 20, true}, {57, 20, true}};
    for (const auto &c : cases) {
        ScriptedDialogs dialogs;
        showFailureReport(dialogs, nullptr, QStringLiteral("回传失败"), QStringLiteral("以下歌曲未能回传到硬盘:\n"),
                          names(c.failures));
        QString expected = QStringLiteral("回传失败|以下歌曲未能回传到硬盘:\n") + names(c.listed).join(QLatin1Char('\n'));
        if (c.counted)
            expected += QStringLiteral("\n…… 共 ") + QString::number(c.failures) + QStringLiteral(" 首歌曲");
        EXPECT_EQ(dialogs.messages, QStringList{expected}) << c.failures;
    }
}
