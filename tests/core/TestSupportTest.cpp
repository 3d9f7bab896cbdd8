// The suite's own support: what a failing comparison prints, and dialogs nobody answers.
#include "common/DialogGuard.h"

#include <QDialog>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

TEST(QtPrinters, ShowTextsQuotedWithTheUnseenEscaped)
{
    const QString loneHalf(QChar(0xD800));
    const struct
    {
        std::string printed;
        std::string expected;
    } cases[] = {
        {::testing::PrintToString(QStringLiteral("传输失败")), "\"传输失败\""},
        {::testing::PrintToString(QStringLiteral("a\r\n\t\"b\\")), "\"a\\r\\n\\t\\\"b\\\\\""},
        {::testing::PrintToString(QString::fromUtf8("\xF0\x9F\x8E\xB5|") + loneHalf), "\"\xF0\x9F\x8E\xB5|\\uD800\""},
        {::testing::PrintToString(QString(QChar(0x01))), "\"\\x01\""},
        {::testing::PrintToString(QByteArray("\xE4\xBC\xA0\x0D\x0A")), "\"传\\r\\n\""},
        // GBK bytes are no UTF-8: every byte shows as itself.
        {::testing::PrintToString(QByteArray("\xB4\xAB|a")), "\"\\xB4\\xAB|a\""},
        {::testing::PrintToString(QByteArray("a\0b", 3)), "\"a\\x00b\""},
        {::testing::PrintToString(QChar(u'歌')), "\"歌\""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.printed, c.expected);
}

TEST(QtPrinters, AFailingComparisonShowsBothTexts)
{
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(QStringLiteral("传输失败"), QStringLiteral("传输完成")), "\"传输完成\"");
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(QByteArray("a|b"), QByteArray("a|c")), "\"a|c\"");
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(QStringList{QStringLiteral("甲")}, QStringList{QStringLiteral("乙")}),
                            "{ \"乙\" }");
}

// Each of these waited for an answer until CTest's time-out; now it fails the test at once,
// naming the dialog, and the test goes on.
TEST(DialogGuard, ADialogNoTestExpectedFailsAtOnceNamingIt)
{
    EXPECT_NONFATAL_FAILURE(DialogProvider::current().message(nullptr, QMessageBox::Critical, QStringLiteral("传输失败"),
                                                              QStringLiteral("a.mp3")),
                            "message \"传输失败\": \"a.mp3\"");
    EXPECT_NONFATAL_FAILURE(EXPECT_FALSE(DialogProvider::current().confirmDelete(
                                nullptr, QStringLiteral("您确定删除此歌曲吗？"), QStringLiteral("/music/a.mp3"))),
                            "\"您确定删除此歌曲吗？\"");
    EXPECT_NONFATAL_FAILURE(QMessageBox(QMessageBox::Warning, QStringLiteral("传输失败"), QStringLiteral("b.mp3")).exec(),
                            "QMessageBox \"传输失败\": \"b.mp3\"");
    EXPECT_NONFATAL_FAILURE(
        {
            QDialog dialog;
            dialog.setWindowTitle(QStringLiteral("Form2"));
            EXPECT_EQ(dialog.exec(), int(QDialog::Rejected));
        },
        "QDialog \"Form2\"");
}

TEST(DialogGuard, AModalWindowATestExpectsStaysOpenForIt)
{
    const ExpectModalWindows expected;
    QDialog dialog;
    QTimer::singleShot(200, &dialog, [&dialog] { dialog.done(7); });
    EXPECT_EQ(dialog.exec(), 7);
}
