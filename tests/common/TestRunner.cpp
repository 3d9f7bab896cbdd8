#include "common/TestMain.h"
#include "common/DialogGuard.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <sys/stat.h>

int runTestProgram(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER"))
        qputenv("SDL_AUDIODRIVER", "dummy");
    // The runtime folder Qt and the program would otherwise make in the temporary folder, and
    // leave there, is the build's own.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QByteArray runtime = QM_BINARY_DIR "/tests/runtime";
        ::mkdir(runtime.constData(), 0700);
        qputenv("XDG_RUNTIME_DIR", runtime);
    }
    QApplication app(argc, argv);
    DialogProvider::install(&unexpectedDialogs());
    installModalWindowGuard();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
