#include "net/Client.h"

#include "protocol/LocalSocketPath.h"

#include <QDir>
#include <QFileInfo>
#include <QTcpSocket>

Client::Client(QObject *parent) : QObject(parent)
{
    m_connectTimer.setSingleShot(true);
    m_connectTimer.setInterval(ConnectTimeoutMs);
    connect(&m_connectTimer, &QTimer::timeout, this, &Client::onTimeOutTCP);
    connect(this, &Client::sendRequest, this, &Client::onSendRequest);
}

Client::~Client()
{
    // The sockets are children and go with us; their last notifications must not reach
    // a half-destroyed object.
    if (m_tcpSocket)
        m_tcpSocket->disconnect(this);
    if (m_localSocket)
        m_localSocket->disconnect(this);
}

void Client::setProtocol(int protocol)
{
    m_protocol = protocol;
    if (protocol == TCP && !m_tcpSocket) {
        auto *socket = new QTcpSocket(this);
        connect(socket, &QTcpSocket::connected, this, &Client::onConnected);
        connect(socket, &QTcpSocket::disconnected, this, &Client::onDisconnected);
        connect(socket, &QTcpSocket::readyRead, this, &Client::onReadyRead);
        connect(socket, &QTcpSocket::errorOccurred, this, qOverload<QAbstractSocket::SocketError>(&Client::onError));
        m_tcpSocket = socket;
    } else if (protocol == LNP && !m_localSocket) {
        auto *socket = new QLocalSocket(this);
        connect(socket, &QLocalSocket::connected, this, &Client::onConnected);
        connect(socket, &QLocalSocket::disconnected, this, &Client::onDisconnected);
        connect(socket, &QLocalSocket::readyRead, this, &Client::onReadyRead);
        connect(socket, &QLocalSocket::errorOccurred, this,
                qOverload<QLocalSocket::LocalSocketError>(&Client::onError));
        m_localSocket = socket;
    }
}

QIODevice *Client::currentSocket() const
{
    if (m_protocol == TCP)
        return m_tcpSocket;
    if (m_protocol == LNP)
        return m_localSocket;
    return nullptr;
}

void Client::onConnect()
{
    m_decoder.reset();
    if (m_protocol == TCP && m_tcpSocket) {
        m_tcpSocket->connectToHost(m_host, m_port, QIODevice::ReadWrite);
        m_connectTimer.start();
    } else if (m_protocol == LNP && m_localSocket) {
        const QString path = LocalSocketPath::resolve();
        if (path.isEmpty()) {
            // Nowhere to look for the service; report it as the socket would.
            QTimer::singleShot(0, this, [this] { emit connectionChanged(false); });
            return;
        }
        m_localSocket->connectToServer(path, QIODevice::ReadWrite);
    }
}

void Client::onDisconnect()
{
    // The socket goes silently and the state is reported once from here: whether the
    // socket was connected, still connecting or already closed, the window hears one
    // "not connected" and the next attempt starts on a fresh socket.
    m_connectTimer.stop();
    QIODevice *socket = currentSocket();
    if (!socket)
        return;
    socket->disconnect(this);
    if (auto *tcp = qobject_cast<QTcpSocket *>(socket)) {
        m_tcpSocket = nullptr;
        tcp->abort();
    } else if (auto *local = qobject_cast<QLocalSocket *>(socket)) {
        m_localSocket = nullptr;
        local->abort();
    }
    socket->deleteLater();
    m_decoder.reset();
    emit connectionChanged(false);
}

void Client::onSendRequest(const QString &request)
{
    QIODevice *socket = currentSocket();
    if (!socket || !socket->isOpen())
        return;
    socket->write(FrameCodec::encode(request));
}

void Client::onReadyRead()
{
    auto *socket = qobject_cast<QIODevice *>(sender());
    if (!socket || socket != currentSocket())
        return;
    const bool good = m_decoder.feed(socket->readAll());
    // Whole frames before any damage are handed on. A slot may disconnect us meanwhile;
    // stop once the socket is gone.
    QPointer<QIODevice> alive(socket);
    while (m_decoder.hasMessage() && alive && alive == currentSocket()) {
        const QString message = m_decoder.takeMessage();
        if (!message.isNull())
            emit passMessage(message);
    }
    if (!good && alive && alive == currentSocket())
        abortAfterBadStream(socket);
}

void Client::abortAfterBadStream(QIODevice *socket)
{
    // After a malformed frame nothing later in the stream can be trusted.
    qWarning("Client: closing the connection after a malformed frame: %s", qPrintable(m_decoder.errorString()));
    if (auto *tcp = qobject_cast<QTcpSocket *>(socket))
        tcp->abort();
    else if (auto *local = qobject_cast<QLocalSocket *>(socket))
        local->abort();
    m_decoder.reset();
    emit connectionChanged(false);
}

void Client::onConnected()
{
    if (sender() && sender() == m_tcpSocket)
        m_connectTimer.stop();
    emit connectionChanged(true);
}

void Client::onDisconnected()
{
    emit connectionChanged(false);
}

void Client::onTimeOutTCP()
{
    if (m_tcpSocket && m_tcpSocket->state() != QAbstractSocket::ConnectedState) {
        m_tcpSocket->abort();
        emit connectionChanged(false);
    }
}

void Client::onError(QAbstractSocket::SocketError)
{
    m_connectTimer.stop();
    emit connectionChanged(false);
}

void Client::onError(QLocalSocket::LocalSocketError error)
{
    if (error == QLocalSocket::SocketAccessError)
        emit localAccessRefused();
    emit connectionChanged(false);
}
