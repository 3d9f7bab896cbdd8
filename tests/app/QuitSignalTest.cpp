// The real program ends through its normal shut-down on the signals of kill, Ctrl+C and logging out.
#include "common/TestPaths.h"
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

class QuitSignal : public ::testing::TestWithParam<int>
{
};

TEST_P(QuitSignal, TheProgramClosesNormallyAndPromptly)
{
    FakeSystem sys;
    sys.addStick(QStringLiteral("sdb"), 16, QStringLiteral("PLAYER")); // no chooser at start-up
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
    env.insert(QStringLiteral("QUAVERMOOR_SYSROOT"), sys.root());
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(QM_BINARY_DIR) + QStringLiteral("/bin/quavermoor"), QStringList());
    ASSERT_TRUE(program.waitForStarted(5000));
    const qint64 pid = program.processId();

    QElapsedTimer clock;
    clock.start();
    while (!catches(pid, GetParam()) && clock.elapsed() < 10000 && program.state() == QProcess::Running)
        QThread::msleep(10);
    ASSERT_TRUE(catches(pid, GetParam())) << "the program never took the signal over";
    // Into its event loop, where the audio has started: SDL must not have taken the signal.
    QThread::msleep(300);
    ASSERT_EQ(program.state(), QProcess::Running);

    clock.restart();
    ASSERT_EQ(::kill(pid_t(pid), GetParam()), 0);
    ASSERT_TRUE(program.waitForFinished(5000)) << "still running after the signal";
    EXPECT_LT(clock.elapsed(), 3000);
    // A normal end: the main window closed and the event loop returned, not death by signal.
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitSignal, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return std::string(info.param == SIGTERM ? "Sigterm"
                                                : info.param == SIGINT ? "Sigint"
                                                                       : "Sighup");
                         });

} // namespace
