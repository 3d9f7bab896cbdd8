#include "common/TestMain.h"
#include "common/DialogGuard.h"
#include "platform/PlayerRoot.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>

namespace {

// What a session bus that libdbus started by itself leaves behind (dbus-launch, when a program
// on X asks for a session bus and none is set): the bus's address file for this display in the
// home folder and its service folder in the runtime folder.
QStringList sessionBusTraces()
{
    QStringList traces;
    if (const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR"); !runtime.isEmpty())
        traces << QFile::decodeName(runtime) + QStringLiteral("/dbus-1");
    const QString display = QString::fromLocal8Bit(qgetenv("DISPLAY"));
    QFile machine(QStringLiteral("/etc/machine-id"));
    if (display.startsWith(QLatin1Char(':')) && machine.open(QIODevice::ReadOnly))
        traces << QDir::homePath() + QStringLiteral("/.dbus/session-bus/") + QString::fromLatin1(machine.readAll().trimmed())
                      + QLatin1Char('-') + display.mid(1).section(QLatin1Char('.'), 0, 0);
    return traces;
}

QStringList existing(const QStringList &paths)
{
    QStringList found;
    for (const QString &path : paths)
        if (QFileInfo::exists(path))
            found << path;
    return found;
}

} // namespace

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
    // The suite runs its swapped-disk tests a second time as on a kernel without the never
    // reused mount id (before Linux 6.8): see tests/CMakeLists.txt.
    if (qEnvironmentVariableIntValue("QM_WITHOUT_UNIQUE_MOUNT_ID") == 1)
        PlayerRoot::useUniqueMountId(false);
    const QStringList traces = sessionBusTraces();
    const QStringList before = existing(traces);
    int status = 0;
    {
        QApplication app(argc, argv);
        DialogProvider::install(&unexpectedDialogs());
        installModalWindowGuard();
        ::testing::InitGoogleTest(&argc, argv);
        status = RUN_ALL_TESTS();
    }
    // A run leaves the home and runtime folders as it found them.
    for (const QString &left : existing(traces))
        if (!before.contains(left)) {
            std::fprintf(stderr, "The tests left %s behind\n", qPrintable(left));
            status = 1;
        }
    return status;
}
