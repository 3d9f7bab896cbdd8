// The real program ends through its normal shut-down on the signals of kill, Ctrl+C and logging out.
#include "common/TestPaths.h"
#include "common/TimeBounds.h"
#include "platform/FakeSystem.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>

namespace {

// Whether the process has its own handler for the signal (the SigCgt mask of /proc).
bool catches(qint64 pid, int signalNumber)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signalNumber - 1)) & 1;
    return false;
}

// The real program under a fixture system, with or without a stick at start-up.
class RealProgram
{
public:
    explicit RealProgram(bool withStick)
    {
        if (withStick)
            m_sys.addStick(QStringLiteral("sdb"), 16, QStringLiteral("PLAYER"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
        env.insert(QStringLiteral("QUAVERMOOR_SYSROOT"), m_sys.root());
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(QM_BINARY_DIR) + QStringLiteral("/bin/quavermoor"), QStringList());
    }
    ~RealProgram()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(scaledMs(2000));
        }
    }
    // Started and holding its own handler for the signal; then a moment to reach its loop.
    bool ready(int signalNumber)
    {
        if (!process.waitForStarted(scaledMs(5000)))
            return false;
        QElapsedTimer clock;
        clock.start();
        while (!catches(process.processId(), signalNumber) && clock.elapsed() < scaledMs(10000)
               && process.state() == QProcess::Running)
            QThread::msleep(10);
        QThread::msleep(300);
        return process.state() == QProcess::Running && catches(process.processId(), signalNumber);
    }
    // Sends the signal and expects the program to end normally with status 0 within 3 s (scaled).
    void expectNormalEndAfter(int signalNumber)
    {
        QElapsedTimer clock;
        clock.start();
        ASSERT_EQ(::kill(pid_t(process.processId()), signalNumber), 0);
        ASSERT_TRUE(process.waitForFinished(scaledMs(5000))) << "still running after the signal";
        EXPECT_LT(clock.elapsed(), scaledMs(3000));
        // A normal end: the main window closed and the event loop returned, not death by signal.
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
    }

    QProcess process;

private:
    FakeSystem m_sys;
};

class QuitSignal : public ::testing::TestWithParam<int>
{
};

TEST_P(QuitSignal, TheProgramClosesNormallyAndPromptly)
{
    RealProgram program(true); // no chooser at start-up
    // The audio has started by then: SDL must not have taken the signal.
    ASSERT_TRUE(program.ready(GetParam())) << "the program never took the signal over";
    program.expectNormalEndAfter(GetParam());
}

TEST(QuitSignalAtStartUp, TheChooserOfStartUpIsDismissedAndTheProgramCloses)
{
    RealProgram program(false); // start-up waits in the chooser
    ASSERT_TRUE(program.ready(SIGTERM));
    program.expectNormalEndAfter(SIGTERM);
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitSignal, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return std::string(info.param == SIGTERM ? "Sigterm"
                                                : info.param == SIGINT ? "Sigint"
                                                                       : "Sighup");
                         });

} // namespace
