#pragma once
#include <QByteArray>

// A hold on what the whole machine shares (udev, loop devices, udisksd), for one test run at a
// time, also across builds of the program. It is an abstract Unix socket name, not a file: the
// kernel frees it when the process ends, however it ends, and nothing is left behind.
class MachineLock
{
public:
    explicit MachineLock(const QByteArray &name);
    ~MachineLock();
    MachineLock(const MachineLock &) = delete;
    MachineLock &operator=(const MachineLock &) = delete;

    // Takes the hold, waiting up to boundMs for another run to give it up; says on stderr that
    // it waits when it cannot have it at once. False when it could not have it in time.
    bool acquire(int boundMs);
    bool held() const { return m_socket >= 0; }

private:
    bool tryOnce();

    QByteArray m_name;
    int m_socket = -1;
};
