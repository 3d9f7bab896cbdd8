#pragma once
// A private dbus-daemon of its own for a test; DBUS_SYSTEM_BUS_ADDRESS (or the variable given,
// DBUS_SESSION_BUS_ADDRESS for a session bus) points at it while it lives. It names no service
// folders, so it makes nothing outside its own temporary folder.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtGlobal>

class PrivateBus
{
public:
    explicit PrivateBus(const char *variable = "DBUS_SYSTEM_BUS_ADDRESS") : m_variable(variable)
    {
        const QString config = m_dir.path() + QStringLiteral("/bus.conf");
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write(QStringLiteral(
                       "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                       " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                       "<busconfig><type>custom</type><listen>unix:dir=%1</listen><auth>EXTERNAL</auth>\n"
                       "<policy context=\"default\"><allow user=\"*\"/><allow own=\"*\"/>"
                       "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow receive_sender=\"*\"/>"
                       "<allow send_type=\"method_call\"/><allow send_type=\"signal\"/></policy></busconfig>\n")
                       .arg(m_dir.path())
                       .toUtf8());
        file.close();
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--config-file=") + config, QStringLiteral("--print-address"), QStringLiteral("--nofork")});
        if (!m_daemon.waitForStarted(5000))
            return;
        // The address may arrive in pieces: only a whole line is the address.
        while (!m_daemon.canReadLine() && m_daemon.waitForReadyRead(5000)) {
        }
        if (m_daemon.canReadLine())
            m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        m_previous = qgetenv(m_variable);
        qputenv(m_variable, m_address.toUtf8());
    }
    ~PrivateBus()
    {
        if (m_previous.isEmpty())
            qunsetenv(m_variable);
        else
            qputenv(m_variable, m_previous);
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(3000))
            m_daemon.kill();
    }

    bool isRunning() const { return !m_address.isEmpty(); }
    QString address() const { return m_address; }

private:
    const char *m_variable;
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
    QByteArray m_previous;
};
