// This program's windows are on a real X server of its own, through Qt's xcb platform, so
// input reaches them as a user's does: from the server, through the window system's events.
#include "XServer.h"
#include "common/TestMain.h"
#include "device/PrivateBus.h"

#include <QStandardPaths>

int main(int argc, char **argv)
{
    XServer server;
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
        NoDisplayReason = QStringLiteral("xdotool is not installed (scripts/deps.sh installs it)");
    } else if (!server.start()) {
        NoDisplayReason = server.failure();
    }
    // Whatever the caller set: the tests either run on the server or skip.
    qputenv("QT_QPA_PLATFORM", NoDisplayReason.isEmpty() ? "xcb" : "offscreen");
    if (NoDisplayReason.isEmpty())
        qputenv("DISPLAY", server.display().toLatin1());
    // Qt on X asks for the session bus; with none set, libdbus would start one of its own through
    // dbus-launch, which outlives the run and leaves its files in the home and runtime folders.
    const PrivateBus sessionBus("DBUS_SESSION_BUS_ADDRESS");
    return runTestProgram(argc, argv);
}
