#pragma once
#include <QProcess>
#include <QString>

// An X server of the test's own (Xvfb) on a display it finds free, stopped when this goes.
class XServer
{
public:
    XServer() = default;
    ~XServer();
    XServer(const XServer &) = delete;
    XServer &operator=(const XServer &) = delete;

    // False, with failure() saying why, where no X server can start here.
    bool start();
    QString display() const { return m_display; }
    QString failure() const { return m_failure; }

private:
    QProcess m_process;
    QString m_display;
    QString m_failure;
};

// Set before the tests run: why the program has no real display, empty when it has one.
extern QString NoDisplayReason;
