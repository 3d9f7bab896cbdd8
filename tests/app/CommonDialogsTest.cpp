/*
 * Exercises the small shared windows. The yes/no delete confirmation is tested through a real
 * modal window and through scripted answers. Folder browsing is tested against a ScriptedDialogs
 * that records the start folder and returns folderAnswer. Further tests cover the splash window's
 * single reused instance, the about box's ripple heights driven by the mouse and the timer, and
 * the web menu commands opening addresses built from the HomePageAddress setting, caught by
 * UrlCatcher.
 */
#include "FrameTestSupport.h"
#include "common/ScriptedDialogs.h"
#include "UrlCatcher.h"
#include "core/BrowseForFolder.h"
#include "core/ConfirmDelete.h"
#include "app/Form1.h"
#include "core/Form3.h"
#include "app/Form4.h"
#include "app/FrameCommands.h"
#include "app/frmShowMsg.h"
#include "controls/Label3D.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Runs the action on the yes/no window as soon as it is shown modally.
void whenShown(std::function<void(frmShowMsg *)> act)
{
    // A zero-delay timer fires only once control returns to an event loop, here the modal loop
    // that ConfirmDelete starts, so by then the window is the active modal widget.
    QTimer::singleShot(0, [act] {
        auto *dialog = qobject_cast<frmShowMsg *>(QApplication::activeModalWidget());
        // An ASSERT inside the lambda returns only from the lambda, not from the test.
        ASSERT_NE(dialog, nullptr);
        act(dialog);
    });
}

TEST(ConfirmDeleteWindow, ShowsTheQuestionAndTheFile)
{
    const RealDialogs real;
    QString tip, file;
    whenShown([&](frmShowMsg *d) {
        tip = d->findChild<QLabel *>(QStringLiteral("LabelTip"))->text();
        file = d->findChild<Label3D *>(QStringLiteral("LabelFile"))->Caption();
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Quavermoor"));
        d->isButYes()->click();
    });
    EXPECT_TRUE(ConfirmDelete(QStringLiteral("您确定删除此歌曲吗？"), QStringLiteral("/music/a.mp3")));
    EXPECT_EQ(tip, QStringLiteral("您确定删除此歌曲吗？"));
    EXPECT_EQ(file, QStringLiteral("/music/a.mp3"));
}

TEST(ConfirmDeleteWindow, EnterIsYesWhicheverButtonHasTheFocus)
{
    const RealDialogs real;
    whenShown([](frmShowMsg *d) {
        d->isButNo()->setFocus();
        // Pressing Return on the focused No button still answers yes.
        QTest::keyClick(d->isButNo(), Qt::Key_Return);
    });
    EXPECT_TRUE(ConfirmDelete(QStringLiteral("q"), QStringLiteral("f")));
    // Keypad Enter carries KeypadModifier and is sent to the window itself rather than to a
    // button.
    whenShown([](frmShowMsg *d) { QTest::keyClick(d, Qt::Key_Enter, Qt::KeypadModifier); });
    EXPECT_TRUE(ConfirmDelete(QStringLiteral("q"), QStringLiteral("f")));
}

TEST(ConfirmDeleteWindow, EscAndTheCloseBoxAreNoAlsoRightAfterAYes)
{
    const RealDialogs real;
    // Each no case follows a yes, so an answer left over from the earlier call would show up as a
    // wrong true.
    whenShown([](frmShowMsg *d) { d->isButYes()->click(); });
    ASSERT_TRUE(ConfirmDelete(QStringLiteral("q"), QStringLiteral("f")));
    whenShown([](frmShowMsg *d) { d->close(); });
    EXPECT_FALSE(ConfirmDelete(QStringLiteral("q"), QStringLiteral("f")));

    whenShown([](frmShowMsg *d) { d->isButYes()->click(); });
    ASSERT_TRUE(ConfirmDelete(QStringLiteral("q"), QStringLiteral("f")));
    whenShown([](frmShowMsg *d) {
        d->isButYes()->setFocus();
        QTest::keyClick(d->isButYes(), Qt::Key_Escape);
    });
    EXPECT_FALSE(ConfirmDelete(QStringLiteral("q"), QStringLiteral("f")));
    whenShown([](frmShowMsg *d) { d->isButNo()->click(); });
    EXPECT_FALSE(ConfirmDelete(QStringLiteral("q"), QStringLiteral("f")));
}

TEST(ConfirmDeleteWindow, ScriptedAnswersGoThroughTheProvider)
{
    ScriptedDialogs dialogs;
    // No whenShown is queued here; the result follows confirmAnswer.
    dialogs.confirmAnswer = false;
    EXPECT_FALSE(ConfirmDelete(QStringLiteral("q"), QStringLiteral("f")));
}

TEST(BrowseForFolderTest, CancelGivesEmptyAndKeepsTheStartFolder)
{
    ScriptedDialogs dialogs;
    QString start = QStringLiteral("/home/ann/Music");
    // folderAnswer is left unset, which acts as a cancel: the result is empty, the start folder
    // passed by reference is unchanged, and that folder is the one offered to the dialog.
    EXPECT_EQ(BrowseForFolder(nullptr, start, QStringLiteral("  请选择您要浏览的歌曲文件夹.")), QString());
    EXPECT_EQ(start, QStringLiteral("/home/ann/Music"));
    EXPECT_EQ(dialogs.folderStarts, QStringList{QStringLiteral("/home/ann/Music")});
}

TEST(BrowseForFolderTest, RootComesBackWithItsSlashAndAFolderWithout)
{
    ScriptedDialogs dialogs;
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Songs")));
    const QString songs = QDir(dir.path()).absoluteFilePath(QStringLiteral("Songs"));
    // Each answer maps to its expected result: the root keeps its slash, while a trailing slash or
    // a trailing "/./" is stripped from the folder path.
    const struct { QString answer; QString result; } cases[] = {
        {QStringLiteral("/"), QStringLiteral("/")},
        {songs, songs},
        {songs + QStringLiteral("/"), songs},
        {songs + QStringLiteral("/./"), songs},
    };
    for (const auto &c : cases) {
        dialogs.folderAnswer = c.answer;
        QString start;
        EXPECT_EQ(BrowseForFolder(nullptr, start, QString()), c.result) << c.answer.toStdString();
        // On success the start folder is replaced by the result, ready for the next browse.
        EXPECT_EQ(start, c.result);
    }
}

TEST(Splash, ShowsOneLineAboveEveryWindowAndUnloads)
{
    Form3 *splash = Form3::showText(QStringLiteral("正在加载歌曲文件及文件信息..."));
    ASSERT_NE(splash, nullptr);
    EXPECT_TRUE(splash->isVisible());
    EXPECT_EQ(splash->text(), QStringLiteral("正在加载歌曲文件及文件信息..."));
    EXPECT_TRUE(splash->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(splash->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(splash->windowType(), Qt::SplashScreen);
    // A second showText returns the same window with its label replaced.
    EXPECT_EQ(Form3::showText(QStringLiteral("第二行")), splash);
    EXPECT_EQ(splash->findChild<QLabel *>(QStringLiteral("Label1"))->text(), QStringLiteral("第二行"));
    Form3::unload();
    EXPECT_EQ(Form3::current(), nullptr);
    // A second unload with no window current is still called and must not crash the test.
    Form3::unload();
}

TEST(AboutBox, RipplesFollowTheMouseAndTheTimer)
{
    Form4 about;
    about.show();
    EXPECT_EQ(about.windowTitle(), QStringLiteral("关于Quavermoor"));
    EXPECT_EQ(about.findChild<Label3D *>(QStringLiteral("Label3D1"))->Caption(), QStringLiteral("害谁都不能害我们的孩子！"));
    EXPECT_EQ(about.Timer1()->interval(), 10);
    EXPECT_TRUE(about.Timer1()->isActive());
    ASSERT_TRUE(about.ripple().isReady());
    const QImage still = about.ripple().frame();

    QTest::mousePress(&about, Qt::LeftButton, {}, QPoint(100, 100));
    // Heights are read negated: a press sinks the water by 500 at its point, a later move with no
    // button sinks it by 80, and a point touched by neither stays 0.
    const int deep = -about.ripple().height(100, 100);
    QTest::mouseRelease(&about, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseMove(&about, QPoint(300, 60));
    const int small = -about.ripple().height(300, 60);
    EXPECT_EQ(deep, 500);
    EXPECT_EQ(small, 80);
    EXPECT_EQ(about.ripple().height(200, 150), 0);

    // Twenty timer steps spread the press outward, so a point 30 pixels from it, untouched at
    // first, now moves.
    for (int i = 0; i < 20; ++i)
        about.ripple().WaterTimer();
    EXPECT_NE(about.ripple().height(130, 100), 0); // the wave travelled outwards
    EXPECT_NE(about.ripple().frame(), still);
    about.findChild<QPushButton *>(QStringLiteral("isButton1"))->click();
    EXPECT_FALSE(about.isVisible());
}

TEST(WebCommands, PagesUnderTheHomeAddressOpenThroughTheDesktop)
{
    SettingsFixture settings;
    // With the home address set, the four web items open, in trigger order, the address itself,
    // two pages under it and a local help.chm.
    settings.set(QStringLiteral("Other"), QStringLiteral("HomePageAddress"), QStringLiteral("http://127.0.0.1:8080"));
    UrlCatcher catcher;
    Form1 form;
    FrameCommands::attach(form);
    for (const char *item : {"GotoWeb", "Update", "softMade", "MNUHelp"})
        form.action(QString::fromLatin1(item))->trigger();
    ASSERT_EQ(catcher.urls.size(), 4);
    EXPECT_EQ(catcher.urls[0], QUrl(QStringLiteral("http://127.0.0.1:8080")));
    EXPECT_EQ(catcher.urls[1], QUrl(QStringLiteral("http://127.0.0.1:8080/bbs")));
    EXPECT_EQ(catcher.urls[2], QUrl(QStringLiteral("http://127.0.0.1:8080/selfserve.html")));
    EXPECT_TRUE(catcher.urls[3].isLocalFile());
    EXPECT_TRUE(catcher.urls[3].path().endsWith(QStringLiteral("/help.chm")));

    // An address that is not a web address opens nothing.
    for (const char *bad : {"", "   ", "www.example.com", "javascript:alert(1)"}) {
        settings.set(QStringLiteral("Other"), QStringLiteral("HomePageAddress"), QString::fromLatin1(bad));
        form.action(QStringLiteral("Update"))->trigger();
    }
    // None of the empty, blank, scheme-less or non-web values added a URL, so the catcher still
    // holds four.
    EXPECT_EQ(catcher.urls.size(), 4);
}

} // namespace
