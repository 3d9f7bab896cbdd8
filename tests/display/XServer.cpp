/*
 * Launches Xvfb for the tests and stops it again. start asks the server, through -displayfd, to
 * choose a display and print its number, then reads standard output until a whole line arrives.
 * The destructor allows five seconds for an orderly exit before it kills the server.
 */
#include "XServer.h"

#include <QElapsedTimer>
#include <QStandardPaths>

QString NoDisplayReason;

XServer::~XServer()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Asked to end, the server removes its lock file and socket.
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
}

bool XServer::start()
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) {
        m_failure = QStringLiteral("Xvfb is not installed (scripts/deps.sh installs it)");
        return false;
    }
    // -displayfd: the server takes a free display and writes its number once it accepts clients.
    m_process.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                           QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                           QStringLiteral("tcp")});
    QByteArray number;
    QElapsedTimer clock;
    clock.start();
    // Only a line ending in a newline counts as the number. A server that exits early ends the
    // wait at once, and the error text it printed becomes the failure.
    while (!number.contains('\n') && clock.elapsed() < 20000) {
        if (m_process.state() == QProcess::NotRunning)
            break;
        m_process.waitForReadyRead(200);
        number += m_process.readAllStandardOutput();
    }
    if (!number.contains('\n')) {
        m_failure = QStringLiteral("Xvfb did not start: ") + QString::fromLocal8Bit(m_process.readAllStandardError()).trimmed();
        return false;
    }
    // Output "99\n" gives the display ":99".
    m_display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
    return true;
}
