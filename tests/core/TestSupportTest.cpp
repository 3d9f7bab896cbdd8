// The suite's own support: what a failing comparison prints, dialogs nobody answers, and
// what the helpers leave behind.
#include "common/DialogGuard.h"
#include "common/MachineLock.h"
#include "common/ScratchDir.h"
#include "device/PrivateBus.h"
#include "platform/FakeSystem.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <optional>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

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

namespace {
// The raw names in a folder.
QList<QByteArray> entries(const QByteArray &folder)
{
    QList<QByteArray> names;
    if (DIR *d = ::opendir(folder.constData())) {
        while (const dirent *e = ::readdir(d))
            if (qstrcmp(e->d_name, ".") != 0 && qstrcmp(e->d_name, "..") != 0)
                names << QByteArray(e->d_name);
        ::closedir(d);
    }
    return names;
}
} // namespace

// The fixtures that make folders named in GBK, read-only folders and a runtime folder of their
// own leave the temporary folder as they found it.
TEST(TestHelpers, LeaveNothingInTheTemporaryFolder)
{
    const ScratchDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QByteArray previous = qgetenv("TMPDIR");
    qputenv("TMPDIR", tmp.rawPath());
    {
        FakeSystem sys;
        sys.useOwnRuntimeFolder();
        sys.addStick(QStringLiteral("sdb"), 16, QStringLiteral("PLAYER"));
        const QByteArray gbk = sys.rawFolder("\xce\xd2\xb5\xc4 MP3/\xd2\xf4\xc0\xd6"); // 我的 MP3/音乐
        const int fd = ::open((gbk + "/\xb8\xe8.mp3").constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644); // 歌.mp3
        EXPECT_GE(fd, 0);
        ::close(fd);
        EXPECT_EQ(::chmod(gbk.constData(), 0500), 0);

        const ScratchDir own;
        EXPECT_EQ(::mkdir((own.rawPath() + "/\xd2\xf4\xc0\xd6").constData(), 0755), 0);
        EXPECT_FALSE(entries(tmp.rawPath()).isEmpty()); // the helpers did make their folders here
    }
    previous.isNull() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", previous);
    EXPECT_EQ(entries(tmp.rawPath()), QList<QByteArray>{});
}

// The session bus the display tests give their windows, used and ended, leaves the home, the
// runtime and the temporary folder as it found them.
TEST(TestHelpers, APrivateSessionBusLeavesNothingBehind)
{
    const ScratchDir home, runtime, tmp;
    ASSERT_TRUE(home.isValid() && runtime.isValid() && tmp.isValid());
    const QByteArray saved[] = {qgetenv("HOME"), qgetenv("XDG_RUNTIME_DIR"), qgetenv("TMPDIR")};
    qputenv("HOME", home.rawPath());
    qputenv("XDG_RUNTIME_DIR", runtime.rawPath());
    qputenv("TMPDIR", tmp.rawPath());
    const QByteArray sessionBefore = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    {
        const PrivateBus bus("DBUS_SESSION_BUS_ADDRESS");
        ASSERT_TRUE(bus.isRunning());
        EXPECT_EQ(qgetenv("DBUS_SESSION_BUS_ADDRESS"), bus.address().toUtf8());
        {
            const QDBusConnection connection = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("leftovers"));
            EXPECT_TRUE(connection.isConnected());
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("leftovers"));
    }
    const char *names[] = {"HOME", "XDG_RUNTIME_DIR", "TMPDIR"};
    for (int i = 0; i < 3; ++i)
        saved[i].isNull() ? qunsetenv(names[i]) : qputenv(names[i], saved[i]);
    EXPECT_EQ(qgetenv("DBUS_SESSION_BUS_ADDRESS"), sessionBefore);
    EXPECT_EQ(entries(home.rawPath()), QList<QByteArray>{});
    EXPECT_EQ(entries(runtime.rawPath()), QList<QByteArray>{});
    EXPECT_EQ(entries(tmp.rawPath()), QList<QByteArray>{});
}

// A second run waits for the machine, says so, and gives up after its bound; the hold is free
// again once its holder lets it go.
TEST(MachineLock, OneHolderAtATimeAndTheOtherSaysItWaits)
{
    const QByteArray name = "lock-test-" + QByteArray::number(QCoreApplication::applicationPid());
    std::optional<MachineLock> first;
    first.emplace(name);
    ASSERT_TRUE(first->acquire(0));
    MachineLock second(name);
    ::testing::internal::CaptureStderr();
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(second.acquire(300));
    EXPECT_GE(clock.elapsed(), 300);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("for another test run to free quavermoor-" + name.toStdString()),
              std::string::npos);
    first.reset();
    EXPECT_TRUE(second.acquire(0));
}
