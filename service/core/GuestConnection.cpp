/*
 * Reads a client that has not yet authorized, one length-prefixed frame at a time, until it offers
 * an Authorization; then it stops reading and signals, so the socket can be handed over with
 * takeSocket() or the guest sent off with refuse(). onReadyRead() drives readFrame(), which
 * gathers a two-byte big-endian length and the body into m_frame or skips oversized bodies through
 * m_skip, and handleFrame(), which decodes each whole frame. A single-shot deadline, which traffic
 * never restarts, and the frame count cut guests that linger or chatter.
 */
#include "core/GuestConnection.h"

#include "base/Clock.h"
#include "common/FrameCodec.h"
#include "protocol/MessageType.h"
#include "protocol/Request.h"
#include "protocol/ResponseBuilder.h"

#include <QPointer>
#include <QTcpSocket>
#include <QtEndian>

#include <poll.h>
#include <sys/ioctl.h>

namespace {

constexpr int kCloseGraceMs = 2000;
constexpr qsizetype kLengthBytes = 2;

} // namespace

GuestConnection::GuestConnection(QTcpSocket *socket, int deadlineMs, QObject *parent)
    : QObject(parent), m_socket(socket), m_address(socket->peerAddress()), m_arrivedMs(Clock::current().monotonicMs())
{
    socket->setParent(this);
    // Room for one largest kept frame plus its length prefix; with m_frame this bounds what a
    // guest holds to MaxBufferedBytes.
    socket->setReadBufferSize(MaxFrameBytes + kLengthBytes);
    connect(socket, &QIODevice::readyRead, this, &GuestConnection::onReadyRead);
    connect(socket, &QAbstractSocket::disconnected, this, &GuestConnection::onDisconnected);
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, &GuestConnection::onDeadline);
    m_deadline.start(deadlineMs);
    // Bytes that arrived before the readyRead connection raise no signal. The call is queued, so
    // it runs only after the constructor has returned.
    if (socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &GuestConnection::onReadyRead, Qt::QueuedConnection);
}

GuestConnection::~GuestConnection() = default;

bool GuestConnection::silentSince(qint64 sinceMs) const
{
    // A guest that arrived after sinceMs is not silent since then: arrived at 5000 with sinceMs
    // 4000 gives false.
    if (m_spoke || !isWaiting() || m_socket->bytesAvailable() > 0 || m_arrivedMs > sinceMs)
        return false;
    // Not even a byte waiting in the kernel, unread.
    int unread = 0;
    return ::ioctl(int(m_socket->socketDescriptor()), FIONREAD, &unread) == 0 && unread == 0;
}

bool GuestConnection::hasHungUp() const
{
    if (!isWaiting() || !m_socket)
        return false;
    pollfd watched{int(m_socket->socketDescriptor()), POLLRDHUP, 0};
    // A zero timeout makes poll only look at the current state, without waiting.
    return ::poll(&watched, 1, 0) == 1 && (watched.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

QTcpSocket *GuestConnection::takeSocket()
{
    QTcpSocket *socket = m_socket;
    m_socket = nullptr;
    m_done = true;
    m_deadline.stop();
    disconnect(socket, nullptr, this, nullptr);
    socket->setParent(nullptr);
    return socket;
}

void GuestConnection::refuse(const QString &message)
{
    m_done = true;
    m_deadline.stop();
    if (!m_socket)
        return;
    if (message.isEmpty()) {
        // Nothing to say: nothing to wait for either.
        m_socket->abort();
        return;
    }
    m_socket->write(FrameCodec::encode(message));
    m_socket->disconnectFromHost();
    // A peer that never reads would keep the socket: cut it after a moment.
    QPointer<QTcpSocket> socket = m_socket;
    // The QPointer turns null if onDisconnected deleted the socket first, so the lambda only
    // aborts a socket that still exists.
    QTimer::singleShot(kCloseGraceMs, this, [socket] {
        if (socket)
            socket->abort();
    });
}

void GuestConnection::onReadyRead()
{
    m_spoke = true;
    // Stopping at m_offered leaves everything after the Authorization unread in the socket.
    while (isWaiting() && !m_offered && readFrame())
        handleFrame();
}

bool GuestConnection::readFrame()
{
    while (m_skip > 0) {
        // A frame longer than any login passes by unread and unkept.
        const qint64 skipped = m_socket->skip(m_skip);
        // Nothing buffered to skip: wait for more; m_skip keeps the remainder across calls.
        if (skipped <= 0)
            return false;
        m_skip -= skipped;
    }
    if (m_frame.size() < kLengthBytes) {
        m_frame.append(m_socket->read(kLengthBytes - m_frame.size()));
        if (m_frame.size() < kLengthBytes)
            return false;
    }
    // The long frame (0xFFFF and a 32-bit length) is for answers, never for a login.
    const quint16 length = qFromBigEndian<quint16>(m_frame.constData());
    // m_frames also counts skipped frames, so a stream of oversized frames still hits the limit.
    if (length == FrameCodec::ExtendedMarker || m_frames > MaxFramesBeforeAuthorization) {
        refuse(QString());
        return false;
    }
    if (length > MaxFrameBytes) {
        ++m_frames;
        m_frame.clear();
        // A length of 5000 clears the prefix, sets m_skip to 5000 and recurses to skip whatever is
        // already buffered.
        m_skip = length;
        return readFrame();
    }
    const qsizetype missing = kLengthBytes + length - m_frame.size();
    if (missing > 0)
        m_frame.append(m_socket->read(missing));
    // A partial body stays in m_frame and is completed on a later readyRead.
    return m_frame.size() == kLengthBytes + length;
}

void GuestConnection::handleFrame()
{
    ++m_frames;
    FrameCodec codec;
    // Each frame goes to a fresh codec, so nothing carries over between frames; a frame that does
    // not decode to one whole message cuts the connection.
    const bool whole = codec.feed(m_frame) && codec.hasMessage();
    m_frame.clear();
    if (!whole) {
        refuse(QString());
        return;
    }
    const QString message = codec.takeMessage();
    // Frames with no message or no readable request are dropped, though m_frames still counted
    // them.
    if (message.isNull())
        return;
    const std::optional<Request> request = Request::read(message);
    if (!request)
        return;
    if (request->type == MessageType::Authorization) {
        m_offered = true;
        emit authorizationOffered(this, request->hash);
        return;
    }
    // Requests before the password are lost, not kept: the client sends them again.
    if (!m_authorizationRequested) {
        m_authorizationRequested = true;
        m_socket->write(FrameCodec::encode(ResponseBuilder::authorizationRequired()));
    }
}

void GuestConnection::onDisconnected()
{
    if (m_socket)
        m_socket->deleteLater();
    m_socket = nullptr;
    m_deadline.stop();
    emit finished(this);
}

void GuestConnection::onDeadline()
{
    if (!m_done)
        refuse(QString());
}
