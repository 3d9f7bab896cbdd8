/*
 * A machine-wide lock taken by binding a Unix socket in the abstract namespace under a prefixed
 * name. Binding fails while another process holds that name, so tryOnce either keeps the bound
 * socket or returns false. acquire polls until its bound runs out, and closing the socket releases
 * the hold.
 */
#include "common/MachineLock.h"

#include <QElapsedTimer>
#include <QThread>
#include <iostream>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

MachineLock::MachineLock(const QByteArray &name) : m_name("quavermoor-" + name) {}

MachineLock::~MachineLock()
{
    if (m_socket >= 0)
        ::close(m_socket);
}

bool MachineLock::tryOnce()
{
    // Close-on-exec: the daemons a test starts must not keep the hold after it ends.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // One byte of sun_path goes to the leading NUL, so a name longer than the remaining space is
    // cut off.
    const size_t length = std::min(size_t(m_name.size()), sizeof address.sun_path - 1);
    std::memcpy(address.sun_path + 1, m_name.constData(), length); // a leading NUL: abstract
    // The length covers only the NUL and the name bytes; abstract names are not NUL-terminated, so
    // any trailing zero bytes would become part of the name.
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), socklen_t(offsetof(sockaddr_un, sun_path) + 1 + length)) != 0) {
        ::close(fd);
        return false;
    }
    m_socket = fd;
    return true;
}

bool MachineLock::acquire(int boundMs)
{
    if (held() || tryOnce())
        return true;
    std::cerr << "waiting up to " << boundMs / 1000 << " s for another test run to free " << m_name.constData()
              << std::endl;
    QElapsedTimer clock;
    clock.start();
    // Retries every 200 ms; a boundMs of 1000 gives about five more tries before giving up.
    while (clock.elapsed() < boundMs) {
        QThread::msleep(200);
        if (tryOnce())
            return true;
    }
    return false;
}
