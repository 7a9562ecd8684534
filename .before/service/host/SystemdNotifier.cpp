#include "host/SystemdNotifier.h"

#include <cstddef>
#include <cstring>
#include <limits>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The socket address for $NOTIFY_SOCKET, with its length; length 0 for an address this
// program cannot reach (relative, empty or too long).
socklen_t toSocketAddress(const QByteArray &address, sockaddr_un *out)
{
    std::memset(out, 0, sizeof *out);
    out->sun_family = AF_UNIX;
    const bool abstract = address.startsWith('@');
    if ((!abstract && !address.startsWith('/')) || address.size() < 2 || size_t(address.size()) > sizeof out->sun_path)
        return 0;
    std::memcpy(out->sun_path, address.constData(), size_t(address.size()));
    // An abstract name starts with a zero byte and is not terminated: the length given
    // with it is what tells where it ends.
    if (abstract)
        out->sun_path[0] = '\0';
    return socklen_t(offsetof(sockaddr_un, sun_path) + size_t(address.size()));
}

} // namespace

SystemdNotifier::SystemdNotifier(QObject *parent) : QObject(parent)
{
    m_address = qgetenv("NOTIFY_SOCKET");
    const int interval = keepAliveIntervalFor(qgetenv("WATCHDOG_USEC"), qgetenv("WATCHDOG_PID"), ::getpid());
    qunsetenv("NOTIFY_SOCKET");
    qunsetenv("WATCHDOG_USEC");
    qunsetenv("WATCHDOG_PID");

    sockaddr_un address;
    if (toSocketAddress(m_address, &address) == 0)
        return;
    m_socket = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (m_socket < 0)
        return;
    if (interval > 0) {
        m_keepAlive.setInterval(interval);
        connect(&m_keepAlive, &QTimer::timeout, this, &SystemdNotifier::sendKeepAlive);
        m_keepAlive.start();
    }
}

SystemdNotifier::~SystemdNotifier()
{
    if (m_socket >= 0)
        ::close(m_socket);
}

int SystemdNotifier::keepAliveIntervalFor(const QByteArray &watchdogUsec, const QByteArray &watchdogPid, qint64 ownPid)
{
    if (!watchdogPid.isEmpty()) {
        bool ok = false;
        if (watchdogPid.toLongLong(&ok) != ownPid || !ok)
            return 0;
    }
    bool ok = false;
    const qulonglong usec = watchdogUsec.toULongLong(&ok);
    if (!ok || usec == 0)
        return 0;
    // Half the time systemd allows, so that one late keep-alive is not yet a failure.
    const qulonglong ms = usec / 2000;
    return int(qBound<qulonglong>(1, ms, qulonglong(std::numeric_limits<int>::max())));
}

void SystemdNotifier::notifyReady(const QString &status)
{
    QByteArray line = status.toUtf8();
    line.replace('\n', ' ');
    send("READY=1\nSTATUS=" + line);
}

void SystemdNotifier::notifyStopping()
{
    m_keepAlive.stop();
    send("STOPPING=1");
}

void SystemdNotifier::sendKeepAlive()
{
    send("WATCHDOG=1");
}

bool SystemdNotifier::send(const QByteArray &message)
{
    sockaddr_un address;
    const socklen_t length = toSocketAddress(m_address, &address);
    if (m_socket < 0 || length == 0)
        return false;
    const ssize_t sent = ::sendto(m_socket, message.constData(), size_t(message.size()), MSG_NOSIGNAL,
                                  reinterpret_cast<const sockaddr *>(&address), length);
    return sent == message.size();
}
