#include "core/GuestConnection.h"

#include "protocol/MessageType.h"
#include "protocol/Request.h"
#include "protocol/ResponseBuilder.h"

#include <QPointer>
#include <QTcpSocket>

namespace {

constexpr qint64 kReadBufferBytes = 64 * 1024;
constexpr int kCloseGraceMs = 2000;

} // namespace

GuestConnection::GuestConnection(QTcpSocket *socket, int deadlineMs, QObject *parent)
    : QObject(parent), m_socket(socket), m_address(socket->peerAddress())
{
    socket->setParent(this);
    socket->setReadBufferSize(kReadBufferBytes);
    connect(socket, &QIODevice::readyRead, this, &GuestConnection::onReadyRead);
    connect(socket, &QAbstractSocket::disconnected, this, &GuestConnection::onDisconnected);
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, &GuestConnection::onDeadline);
    m_deadline.start(deadlineMs);
    if (socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &GuestConnection::onReadyRead, Qt::QueuedConnection);
}

GuestConnection::~GuestConnection() = default;

QTcpSocket *GuestConnection::takeSocket(FrameCodec &codec, QStringList &messages)
{
    QTcpSocket *socket = m_socket;
    m_socket = nullptr;
    m_done = true;
    m_deadline.stop();
    disconnect(socket, nullptr, this, nullptr);
    socket->setParent(nullptr);
    codec = m_codec;
    messages = m_messages;
    m_messages.clear();
    return socket;
}

void GuestConnection::refuse(const QString &message)
{
    m_done = true;
    m_deadline.stop();
    if (!m_socket)
        return;
    if (!message.isEmpty())
        m_socket->write(FrameCodec::encode(message));
    m_socket->disconnectFromHost();
    // A peer that never reads would keep the socket: cut it after a moment.
    QPointer<QTcpSocket> socket = m_socket;
    QTimer::singleShot(kCloseGraceMs, this, [socket] {
        if (socket)
            socket->abort();
    });
}

void GuestConnection::onReadyRead()
{
    if (!m_socket || m_done)
        return;
    if (!m_codec.feed(m_socket->readAll()) || m_codec.pendingBytes() > MaxPendingBytes) {
        refuse(QString());
        return;
    }
    while (m_codec.hasMessage())
        m_messages.append(m_codec.takeMessage());
    process();
}

void GuestConnection::process()
{
    while (!m_done && !m_offered && !m_messages.isEmpty()) {
        const QString message = m_messages.takeFirst();
        if (message.isNull() || message.size() > MaxMessage)
            continue;
        const std::optional<Request> request = Request::read(message);
        if (!request)
            continue;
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
