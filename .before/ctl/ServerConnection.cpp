/*
 * Holds one connection to the service over a local or TCP socket owned as a child, with m_device
 * pointing at whichever one was opened. Requests go straight to the socket descriptor by
 * non-blocking send. next() feeds received bytes to the frame codec and waits in a local event
 * loop for data, hang-up or the deadline. The first lasting failure is kept with its text, though
 * a timeout may still be replaced. close() half-closes and waits for the service to hang up before
 * aborting.
 */
#include "ctl/ServerConnection.h"

#include "protocol/ResponseReader.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QLocalSocket>
#include <QTcpSocket>
#include <QTimer>

#include <limits>

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>

namespace {

int remainingMs(const QDeadlineTimer &deadline)
{
    // Clamps the remaining time to the int range that QTimer and poll take; an expired deadline
    // gives 0.
    return int(qBound(qint64(0), deadline.remainingTime(), qint64(std::numeric_limits<int>::max())));
}

} // namespace

ServerConnection::ServerConnection(QObject *parent) : QObject(parent) {}

ServerConnection::~ServerConnection()
{
    // The sockets are children; their last notifications must not reach a half-destroyed object.
    if (m_local) {
        m_local->disconnect(this);
        m_local->abort();
    }
    if (m_tcp) {
        m_tcp->disconnect(this);
        m_tcp->abort();
    }
}

bool ServerConnection::connectLocal(const QString &path, int timeoutMs)
{
    m_local = new QLocalSocket(this);
    m_device = m_local;
    m_local->connectToServer(path);
    // A local connection may complete inside connectToServer, hence the state check before
    // waiting.
    if (m_local->state() == QLocalSocket::ConnectedState || m_local->waitForConnected(timeoutMs))
        return true;
    // Only an access error becomes AccessDenied; every other error is reported as NoService with
    // its own text.
    switch (m_local->error()) {
    case QLocalSocket::SocketAccessError:
        fail(Failure::AccessDenied, QStringLiteral("this user may not open the local socket %1").arg(path));
        break;
    case QLocalSocket::SocketTimeoutError:
        fail(Failure::NoService, QStringLiteral("the local socket %1 did not accept the connection in time").arg(path));
        break;
    case QLocalSocket::ServerNotFoundError:
    case QLocalSocket::ConnectionRefusedError:
        fail(Failure::NoService, QStringLiteral("no service is listening on %1").arg(path));
        break;
    default:
        fail(Failure::NoService, QStringLiteral("cannot connect to %1: %2").arg(path, m_local->errorString()));
        break;
    }
    return false;
}

bool ServerConnection::connectTcp(const QString &host, quint16 port, int timeoutMs)
{
    m_tcp = new QTcpSocket(this);
    m_device = m_tcp;
    m_tcp->connectToHost(host, port);
    if (m_tcp->state() == QAbstractSocket::ConnectedState || m_tcp->waitForConnected(timeoutMs))
        return true;
    const QString where = QStringLiteral("%1 port %2").arg(host).arg(port);
    switch (m_tcp->error()) {
    case QAbstractSocket::ConnectionRefusedError:
        fail(Failure::NoService, QStringLiteral("no service is listening on %1").arg(where));
        break;
    case QAbstractSocket::HostNotFoundError:
        fail(Failure::NoService, QStringLiteral("host %1 not found").arg(host));
        break;
    case QAbstractSocket::SocketTimeoutError:
        fail(Failure::NoService, QStringLiteral("%1 did not answer within %2 s").arg(where).arg(timeoutMs / 1000.0));
        break;
    default:
        fail(Failure::NoService, QStringLiteral("cannot connect to %1: %2").arg(where, m_tcp->errorString()));
        break;
    }
    return false;
}

bool ServerConnection::isOpen() const
{
    // Closed or TimedOut still count as open while the socket is connected; only a broken stream
    // or an unconnected socket ends it.
    return m_device && !peerGone() && m_failure != Failure::Protocol;
}

void ServerConnection::send(const QString &message, int timeoutMs)
{
    // After one failed write, later sends are dropped without a word.
    if (!isOpen() || m_writeFailed)
        return;
    // Written past Qt's socket: a write that fails there aborts the socket and throws away
    // what was already received, and a service that turns us away ("Occupied") has said
    // so before it hung up. A failed write only means that reading tells the rest.
    const qintptr descriptor = m_local ? m_local->socketDescriptor() : m_tcp->socketDescriptor();
    const QByteArray bytes = FrameCodec::encode(message);
    const QDeadlineTimer deadline(timeoutMs);
    qsizetype offset = 0;
    while (offset < bytes.size()) {
        // MSG_NOSIGNAL avoids SIGPIPE from a closed peer, and MSG_DONTWAIT keeps a full buffer
        // from blocking so the deadline can be checked.
        const ssize_t written = ::send(int(descriptor), bytes.constData() + offset, size_t(bytes.size() - offset),
                                       MSG_NOSIGNAL | MSG_DONTWAIT);
        if (written > 0) {
            offset += written;
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (deadline.hasExpired()) {
                fail(Failure::TimedOut,
                     QStringLiteral("the service did not take the request within %1 s").arg(timeoutMs / 1000.0));
                m_writeFailed = true;
                return;
            }
            // Room comes when the other side reads; it may live in this very thread.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            // Then it waits up to 5 ms for room to write, so each retry round lasts about 10 ms at
            // most.
            pollfd waiting{int(descriptor), POLLOUT, 0};
            ::poll(&waiting, 1, 5);
            continue;
        }
        // Any other error ends sending without setting a failure; next() then reports what the
        // service sent and its hang-up.
        m_writeFailed = true;
        return;
    }
}

std::optional<ServerMessage> ServerConnection::next(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        while (m_codec.hasMessage()) {
            const QString text = m_codec.takeMessage();
            if (text.isNull())
                continue;
            // Texts whose type ResponseReader cannot read are never returned; they only raise the
            // skipped count.
            std::optional<QString> type = ResponseReader::type(text);
            if (!type) {
                ++m_skipped;
                continue;
            }
            return ServerMessage{std::move(*type), text};
        }
        // Stops without reading when there is no socket, the stream broke, or a send already ran
        // out of time.
        if (!m_device || m_failure == Failure::Protocol || (m_writeFailed && m_failure == Failure::TimedOut))
            return std::nullopt;
        readAvailable();
        // Messages that arrived together with a hang-up are handed out before the hang-up or
        // deadline is checked.
        if (m_codec.hasMessage())
            continue;
        if (m_failure == Failure::Protocol)
            return std::nullopt;
        if (peerGone()) {
            fail(Failure::Closed, QStringLiteral("the service closed the connection"));
            return std::nullopt;
        }
        if (deadline.hasExpired()) {
            fail(Failure::TimedOut, QStringLiteral("the service did not answer within %1 s").arg(timeoutMs / 1000.0));
            return std::nullopt;
        }
        // Sleeps until data, disconnect, error or the remaining time runs out, then loops to read
        // again.
        waitForActivity(remainingMs(deadline));
    }
}

void ServerConnection::close(int timeoutMs)
{
    if (!m_device)
        return;
    const QDeadlineTimer deadline(timeoutMs);
    // Each flush of earlier Qt-buffered writes may wait the full timeout, not just what is left of
    // the deadline.
    if (m_local && m_local->state() == QLocalSocket::ConnectedState && m_local->bytesToWrite() > 0)
        m_local->waitForBytesWritten(timeoutMs);
    if (m_tcp && m_tcp->state() == QAbstractSocket::ConnectedState && m_tcp->bytesToWrite() > 0)
        m_tcp->waitForBytesWritten(timeoutMs);
    // Say that nothing more comes, then wait until the service hangs up too: once it has,
    // it is free for the next client, so a command run right after this one is not
    // turned away as "Occupied".
    const qintptr descriptor = m_local ? m_local->socketDescriptor() : m_tcp ? m_tcp->socketDescriptor() : -1;
    // SHUT_WR sends end-of-stream but keeps reading; incoming bytes are discarded until the
    // service closes or the deadline passes.
    if (descriptor >= 0 && !peerGone() && ::shutdown(int(descriptor), SHUT_WR) == 0) {
        while (!peerGone() && !deadline.hasExpired()) {
            m_device->readAll();
            waitForActivity(remainingMs(deadline));
        }
    }
    if (m_local)
        m_local->abort();
    if (m_tcp)
        m_tcp->abort();
}

void ServerConnection::fail(Failure failure, const QString &error)
{
    // Keeps the first failure; only TimedOut may be replaced, for example by Closed or Protocol
    // seen later.
    if (m_failure != Failure::None && m_failure != Failure::TimedOut)
        return;
    m_failure = failure;
    m_error = error;
}

void ServerConnection::readAvailable()
{
    if (!m_device || !m_device->isOpen())
        return;
    const QByteArray bytes = m_device->readAll();
    // When feed() rejects the bytes, the state becomes Protocol and the socket is aborted, so
    // isOpen() and next() stop.
    if (bytes.isEmpty() || m_codec.feed(bytes))
        return;
    fail(Failure::Protocol,
         QStringLiteral("the service sent something that is no message (%1)").arg(m_codec.errorString()));
    if (m_local)
        m_local->abort();
    if (m_tcp)
        m_tcp->abort();
}

bool ServerConnection::peerGone() const
{
    if (m_local)
        return m_local->state() == QLocalSocket::UnconnectedState;
    if (m_tcp)
        return m_tcp->state() == QAbstractSocket::UnconnectedState;
    return true;
}

void ServerConnection::waitForActivity(int timeoutMs)
{
    // A non-positive time returns at once without running an event loop.
    if (timeoutMs <= 0)
        return;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(m_device, &QIODevice::readyRead, &loop, &QEventLoop::quit);
    if (m_local) {
        connect(m_local, &QLocalSocket::disconnected, &loop, &QEventLoop::quit);
        connect(m_local, &QLocalSocket::errorOccurred, &loop, &QEventLoop::quit);
    } else if (m_tcp) {
        connect(m_tcp, &QAbstractSocket::disconnected, &loop, &QEventLoop::quit);
        connect(m_tcp, &QAbstractSocket::errorOccurred, &loop, &QEventLoop::quit);
    }
    timer.start(timeoutMs);
    // User input events are excluded, and the loop ends on the first connected signal.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}
