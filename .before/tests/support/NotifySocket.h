#pragma once

#include <QByteArray>

// systemd's end of the readiness protocol, for tests: a datagram socket bound to a path
// or, after '@', to an abstract name, the value to give a service as $NOTIFY_SOCKET.
class NotifySocket
{
public:
    explicit NotifySocket(const QByteArray &address);
    ~NotifySocket();
    NotifySocket(const NotifySocket &) = delete;
    NotifySocket &operator=(const NotifySocket &) = delete;

    bool isBound() const { return m_bound; }
    QByteArray address() const { return m_address; }
    // The next message, waiting at most timeoutMs for it; empty when none came.
    QByteArray next(int timeoutMs = 0) const;

private:
    QByteArray m_address;
    int m_fd = -1;
    bool m_bound = false;
};
