// Under a window manager (openbox), the dialogs that have no minimise or maximise box by design
// ask for neither: their Motif hints, which the window managers that draw such boxes read, name
// no minimise or maximise function or box, and openbox's own list of what a user may do with
// the window has no maximise and no resize. (openbox keeps a minimise action for every window it
// manages, whatever the window asks: only a menu, toolbar or splash window goes without.)
#include "XServer.h"
#include "app/Form4.h"
#include "app/FormSet.h"
#include "app/frmOpenDrive.h"
#include "app/frmShowMsg.h"
#include "common/TimeBounds.h"
#include "core/SongListModel.h"
#include "core/ListColumns.h"
#include "device/Form5.h"
#include "device/FrmRemoveinfo.h"
#include "library/Form6.h"
#include "library/local/frmSearch.h"
#include "songinfo/Form2.h"
#include "songinfo/TagLibrary.h"

#include <QDir>
#include <QItemSelectionModel>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// openbox on the test's X server, for as long as this lives.
class WindowManager
{
public:
    WindowManager()
    {
        m_process.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        m_started = m_process.waitForStarted(scaledMs(5000));
        // It takes over the screen at once; a window mapped before that gets no frame.
        QTest::qWait(scaledMs(500));
    }
    ~WindowManager()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(scaledMs(5000)))
            m_process.kill();
    }
    bool started() const { return m_started && m_process.state() == QProcess::Running; }

private:
    QProcess m_process;
    bool m_started = false;
};

// The actions the window manager allows on the window (_NET_WM_ALLOWED_ACTIONS), once it has
// framed it; empty while it has not.
QString allowedActions(QWidget *w)
{
    QString actions;
    (void)QTest::qWaitFor( // an empty answer tells that it was never framed
        [&] {
            QProcess xprop;
            xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(w->winId()),
                                                  QStringLiteral("_NET_WM_ALLOWED_ACTIONS")});
            xprop.waitForFinished(scaledMs(5000));
            const QString out = QString::fromLatin1(xprop.readAllStandardOutput());
            if (out.contains(QLatin1String("_NET_WM_ACTION_")))
                actions = out;
            return !actions.isEmpty();
        },
        scaledMs(5000));
    return actions;
}

// The window's _MOTIF_WM_HINTS as the five numbers flags, functions, decorations, input mode and
// status; empty when it has none.
QList<quint32> motifHints(QWidget *w)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(w->winId()),
                                          QStringLiteral("_MOTIF_WM_HINTS")});
    xprop.waitForFinished(scaledMs(5000));
    const QString out = QString::fromLatin1(xprop.readAllStandardOutput());
    QList<quint32> numbers;
    const qsizetype equals = out.indexOf(QLatin1Char('='));
    if (equals < 0)
        return numbers;
    for (const QString &part : out.mid(equals + 1).split(QLatin1Char(','))) {
        bool ok = false;
        const quint32 n = part.trimmed().toUInt(&ok, 0);
        if (ok)
            numbers << n;
    }
    return numbers;
}

struct Window
{
    const char *name;
    std::function<QWidget *(QWidget *owner)> make;
};

class FramedDialog : public ::testing::TestWithParam<Window>
{
protected:
    void SetUp() override
    {
        if (!NoDisplayReason.isEmpty())
            GTEST_SKIP() << "no X server here: " << NoDisplayReason.toStdString();
        if (QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty())
            GTEST_SKIP() << "openbox or xprop is not installed (scripts/deps.sh installs them)";
    }
};

TEST_P(FramedDialog, OffersNeitherMinimiseNorMaximise)
{
    WindowManager manager;
    ASSERT_TRUE(manager.started());
    QWidget owner;
    owner.resize(800, 600);
    owner.show();
    QWidget *w = GetParam().make(&owner);
    ASSERT_TRUE(w);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w, scaledMs(10000)));
    const QString actions = allowedActions(w);
    const QList<quint32> hints = motifHints(w);
    w->close();
    if (w != Form6::current())
        delete w;
    Form6::unload();
    ASSERT_FALSE(actions.isEmpty()) << "openbox did not frame " << GetParam().name;
    EXPECT_TRUE(actions.contains(QLatin1String("_NET_WM_ACTION_CLOSE"))) << actions.toStdString();
    EXPECT_FALSE(actions.contains(QLatin1String("_NET_WM_ACTION_MAXIMIZE"))) << actions.toStdString();
    EXPECT_FALSE(actions.contains(QLatin1String("_NET_WM_ACTION_RESIZE"))) << actions.toStdString();
    // The functions are given (flag 1) and hold close (32) but neither minimise (8) nor maximise
    // (16), nor "all but these" (1); the boxes drawn hold a title (8) but neither minimise (32)
    // nor maximise (64).
    ASSERT_EQ(hints.size(), 5) << GetParam().name << " has no Motif hints";
    const quint32 flags = hints[0], functions = hints[1], decorations = hints[2];
    EXPECT_TRUE(flags & 1u) << "functions not given";
    EXPECT_EQ(functions & (1u | 8u | 16u), 0u) << "functions " << functions;
    EXPECT_TRUE(functions & 32u) << "functions " << functions;
    EXPECT_TRUE(flags & 2u) << "decorations not given";
    EXPECT_EQ(decorations & (1u | 32u | 64u), 0u) << "decorations " << decorations;
    EXPECT_TRUE(decorations & 8u) << "decorations " << decorations;
}

SongListModel &localList()
{
    static SongListModel model(ListColumns::localColumns());
    return model;
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, FramedDialog,
    ::testing::Values(
        Window{"FormSet", [](QWidget *owner) -> QWidget * { return new FormSet(owner); }},
        Window{"frmShowMsg", [](QWidget *owner) -> QWidget * { return new frmShowMsg(owner); }},
        Window{"Form4", [](QWidget *owner) -> QWidget * { return new Form4(owner); }},
        Window{"frmOpenDrive", [](QWidget *owner) -> QWidget * { return new frmOpenDrive(owner, owner, QDir::tempPath()); }},
        Window{"Form5", [](QWidget *owner) -> QWidget * { return new Form5(owner); }},
        Window{"FrmRemoveinfo", [](QWidget *owner) -> QWidget * { return new FrmRemoveinfo(owner); }},
        Window{"frmSearch",
               [](QWidget *owner) -> QWidget * {
                   auto *selection = new QItemSelectionModel(&localList(), owner);
                   return new frmSearch(localList(), *selection, owner);
               }},
        Window{"Form2", [](QWidget *owner) -> QWidget * { return new Form2(TagLibrary::instance(), owner); }},
        Window{"Form6", [](QWidget *owner) -> QWidget * { return Form6::showWindow(owner); }}),
    [](const ::testing::TestParamInfo<Window> &info) { return std::string(info.param.name); });

} // namespace
