/*
 * Opens and binds the datagram socket in the constructor, reads one message per next call, and in
 * the destructor closes it and removes a path socket's file.
 */
#include "NotifySocket.h"

#include <cstddef>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

NotifySocket::NotifySocket(const QByteArray &address) : m_address(address)
{
    m_fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un sa = {};
    sa.sun_family = AF_UNIX;
    if (m_fd < 0 || size_t(address.size()) > sizeof sa.sun_path)
        return;
    std::memcpy(sa.sun_path, address.constData(), size_t(address.size()));
    // A leading '@' becomes a NUL byte, making the name abstract; the length given to bind counts
    // only the address bytes.
    if (address.startsWith('@'))
        sa.sun_path[0] = '\0';
    m_bound = ::bind(m_fd, reinterpret_cast<sockaddr *>(&sa),
                     socklen_t(offsetof(sockaddr_un, sun_path) + size_t(address.size()))) == 0;
}

NotifySocket::~NotifySocket()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // Only a path socket leaves a file behind; an abstract name goes away with the socket.
    if (m_bound && address().startsWith('/'))
        ::unlink(m_address.constData());
}

QByteArray NotifySocket::next(int timeoutMs) const
{
    pollfd ready = {m_fd, POLLIN, 0};
    if (::poll(&ready, 1, timeoutMs) != 1)
        return {};
    char buffer[4096];
    const ssize_t size = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
    return size < 0 ? QByteArray() : QByteArray(buffer, size);
}
