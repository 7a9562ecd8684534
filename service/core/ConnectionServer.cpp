#include "core/ConnectionServer.h"

#include "base/Clock.h"
#include "base/EventLog.h"
#include "common/AdminGroup.h"
#include "core/EitherSocket.h"
#include "core/ServerConfig.h"
#include "protocol/LocalSocketPath.h"
#include "protocol/MessageType.h"
#include "protocol/Request.h"
#include "protocol/ResponseBuilder.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTcpServer>
#include <QTcpSocket>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kCloseGraceMs = 5000;
constexpr int kResumePollMs = 250;
// What a socket may hold unread; beyond it the kernel holds the client back.
constexpr qint64 kReadBufferBytes = 1024 * 1024;
// The longest message read from a TCP client that still has to give the password. Its
// Authorization is a hundred characters; a frame of megabytes would cost the DOM half a
// gigabyte and seconds before the gate could drop it.
constexpr qsizetype kMaxUnauthorizedMessage = 4096;

qint64 peerUid(QLocalSocket *socket)
{
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    if (::getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return -1;
    return credentials.uid;
}

} // namespace

ConnectionServer::ConnectionServer(const ServerConfig &config, QObject *parent) : QObject(parent), m_config(config)
{
    m_peerCheck = [](qint64 uid) { return uid >= 0 && (uid_t(uid) == ::geteuid() || AdminGroup::isAdministrator(uid_t(uid))); };
    m_idle.setSingleShot(true);
    m_idle.setInterval(IdleTimeoutMs);
    connect(&m_idle, &QTimer::timeout, this, &ConnectionServer::onIdleTimeOut);
    m_resume.setSingleShot(true);
    connect(&m_resume, &QTimer::timeout, this, &ConnectionServer::onResumeReading);
}

ConnectionServer::~ConnectionServer()
{
    closeListeners();
    if (m_socket) {
        disconnect(m_socket, nullptr, this, nullptr);
        m_socket->deleteLater();
    }
}

bool ConnectionServer::listenLocal(const QString &folder)
{
    if (folder.isEmpty())
        return false;
    const bool existed = QDir(folder).exists();
    if (!QDir().mkpath(folder))
        return false;
    const QByteArray nativeFolder = QFile::encodeName(folder);
    const qint64 adminGid = AdminGroup::gid();
    if (!existed) {
        // Only root and the administrators may even see the socket.
        ::chmod(nativeFolder.constData(), 0750);
        if (::geteuid() == 0 && adminGid >= 0)
            [[maybe_unused]] int ignored = ::chown(nativeFolder.constData(), 0, gid_t(adminGid));
    }
    // QLocalServer takes over an existing name without asking; the lock decides first
    // whether the name is ours to take.
    if (!m_localLock.acquire(LocalSocketPath::inFolder(folder) + QLatin1String(".lock")))
        return false;

    m_localPath = LocalSocketPath::inFolder(folder);
    if (!m_localServer) {
        m_localServer = new QLocalServer(this);
        m_localServer->setSocketOptions(QLocalServer::UserAccessOption | QLocalServer::GroupAccessOption);
        connect(m_localServer, &QLocalServer::newConnection, this, &ConnectionServer::onNewConnectionLNP);
    }
    QLocalServer::removeServer(m_localPath);
    if (!m_localServer->listen(m_localPath))
        return false;
    if (::geteuid() == 0 && adminGid >= 0)
        [[maybe_unused]] int ignored = ::chown(QFile::encodeName(m_localPath).constData(), 0, gid_t(adminGid));
    return true;
}

bool ConnectionServer::listenTcp(int port)
{
    if (!m_tcpServer) {
        m_tcpServer = new QTcpServer(this);
        connect(m_tcpServer, &QTcpServer::newConnection, this, &ConnectionServer::onNewConnectionTCP);
    }
    m_tcpServer->close();
    return m_tcpServer->listen(m_tcpAddress, quint16(port));
}

void ConnectionServer::closeListeners()
{
    if (m_tcpServer)
        m_tcpServer->close();
    if (m_localServer)
        m_localServer->close();
}

bool ConnectionServer::isLocalListening() const
{
    return m_localServer && m_localServer->isListening();
}

bool ConnectionServer::isTcpListening() const
{
    return m_tcpServer && m_tcpServer->isListening();
}

int ConnectionServer::tcpPort() const
{
    return m_tcpServer && m_tcpServer->isListening() ? m_tcpServer->serverPort() : -1;
}

void ConnectionServer::onNewConnectionLNP()
{
    while (m_localServer && m_localServer->hasPendingConnections()) {
        QLocalSocket *socket = m_localServer->nextPendingConnection();
        const qint64 uid = peerUid(socket);
        if (!m_peerCheck(uid)) {
            EventLog::instance().addLine(
                QStringLiteral("Local client refused: user %1 is no administrator").arg(uid));
            refuse(socket, QString());
        } else if (m_clientBusy) {
            refuse(socket, ResponseBuilder::occupied(m_clientId));
        } else {
            accept(socket, true, QHostAddress());
        }
    }
}

void ConnectionServer::onNewConnectionTCP()
{
    while (m_tcpServer && m_tcpServer->hasPendingConnections()) {
        QTcpSocket *socket = m_tcpServer->nextPendingConnection();
        const QHostAddress peer = socket->peerAddress();
        const ServerConfig &config = m_config;
        if (config.accessHash.isEmpty() && (!peer.isLoopback() || m_loopbackIsRemote)) {
            // Whoever gets in may run programs as root: never without a password from afar.
            const qint64 now = nowMs();
            if (m_lastProtectedLogMs == 0 || now - m_lastProtectedLogMs >= 60000) {
                m_lastProtectedLogMs = now;
                EventLog::instance().addLine(
                    QStringLiteral("Remote client %1 refused: no password is set. Set a password in the server "
                                   "settings to allow remote clients.")
                        .arg(peer.toString()));
            }
            refuse(socket, ResponseBuilder::remoteAccessDisabled());
        } else if (m_clientBusy) {
            refuse(socket, ResponseBuilder::occupied(m_clientId));
        } else if (!config.allowRemoteAccess) {
            refuse(socket, ResponseBuilder::remoteAccessDisabled());
        } else {
            accept(socket, false, peer);
        }
    }
}

void ConnectionServer::accept(QIODevice *socket, bool local, const QHostAddress &peer)
{
    m_socket = socket;
    m_clientLocal = local;
    m_clientAddress = peer;
    m_codec.reset();
    m_queue.clear();
    m_paused = false;
    m_clientBusy = true;
    m_authorized = false;
    m_authorizationRequested = false;
    EventLog::instance().resetPending();
    emit clientConnectedChanged(true);
    EitherSocket::setReadBufferSize(socket, kReadBufferBytes);
    connect(socket, &QIODevice::readyRead, this, &ConnectionServer::onReadyRead);
    EitherSocket::connectDisconnected(socket, this, &ConnectionServer::onDisconnected);
    m_idle.start();
    if (socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &ConnectionServer::onReadyRead, Qt::QueuedConnection);
}

void ConnectionServer::refuse(QIODevice *socket, const QString &response)
{
    if (!response.isEmpty())
        socket->write(FrameCodec::encode(response));
    QPointer<QIODevice> guard(socket);
    EitherSocket::connectDisconnected(socket, socket, &QObject::deleteLater);
    EitherSocket::disconnectFromPeer(socket);
    // A peer that never reads would keep the socket forever.
    QTimer::singleShot(kCloseGraceMs, this, [guard] {
        if (guard)
            guard->deleteLater();
    });
}

void ConnectionServer::onReadyRead()
{
    if (!m_socket || (sender() && sender() != m_socket))
        return;
    readFromClient();
}

void ConnectionServer::readFromClient()
{
    // While requests wait (an authorization held back, a connection being closed), what the
    // client sends stays in the socket's bounded buffer instead of piling up in the queue.
    if (!m_socket || m_paused)
        return;
    const QByteArray bytes = m_socket->readAll();
    if (!m_codec.feed(bytes)) {
        EventLog::instance().addLine(QStringLiteral("Connection closed: ") + m_codec.errorString());
        closeClient();
        return;
    }
    while (m_codec.hasMessage())
        m_queue.append(m_codec.takeMessage());
    processMessages();
}

void ConnectionServer::processMessages()
{
    while (m_socket && !m_paused && !m_queue.isEmpty()) {
        m_idle.start();
        const QString message = m_queue.constFirst();
        if (message.isNull()) {
            m_queue.removeFirst();
            continue;
        }
        const bool mayBeServed = m_clientLocal || m_authorized || m_config.accessHash.isEmpty();
        const std::optional<Request> request =
            !mayBeServed && message.size() > kMaxUnauthorizedMessage ? std::nullopt : Request::read(message);
        if (!request) {
            m_queue.removeFirst();
            continue;
        }
        if (request->type == MessageType::Authorization && authorizationMustWait())
            return; // resumed by m_resume, message still first in the queue
        m_queue.removeFirst();
        if (!passesAuthorizationGate(*request) || !m_handler)
            continue;
        for (const QString &response : m_handler(*request, m_clientId)) {
            sendMessage(response);
            if (!m_socket)
                return;
        }
    }
}

bool ConnectionServer::authorizationMustWait()
{
    const qint64 wait = m_passwordGate.waitMs(peerKey());
    if (wait <= 0)
        return false;
    m_paused = true;
    m_resume.start(int(qMin<qint64>(wait, kResumePollMs)));
    return true;
}

void ConnectionServer::onResumeReading()
{
    m_paused = false;
    processMessages();
    readFromClient();
}

QString ConnectionServer::peerKey() const
{
    return m_clientLocal ? QStringLiteral("local") : m_clientAddress.toString();
}

bool ConnectionServer::passesAuthorizationGate(const Request &request)
{
    const QString &accessHash = m_config.accessHash;
    if (request.type == MessageType::Authorization) {
        const QString key = peerKey();
        if (m_passwordGate.tryHash(key, request.hash, accessHash)) {
            m_authorized = true;
            return false;
        }
        sendMessage(ResponseBuilder::authorizationFailed());
        EventLog::instance().addLine(QStringLiteral("Authorization failed for %1").arg(m_clientId.isEmpty() ? key : m_clientId + QLatin1String(" (") + key + QLatin1Char(')')));
        closeClient();
        return false;
    }
    if (m_clientLocal || accessHash.isEmpty())
        m_authorized = true;
    if (m_authorized)
        return true;
    if (m_authorizationRequested)
        return false;
    sendMessage(ResponseBuilder::authorizationRequired());
    m_authorizationRequested = true;
    return false;
}

void ConnectionServer::sendMessage(const QString &message)
{
    if (!m_socket)
        return;
    m_socket->write(FrameCodec::encode(message));
    // A client that asks and never reads must not make the service hold its answers forever.
    if (m_socket->bytesToWrite() > MaxPendingOutput) {
        EventLog::instance().addLine(QStringLiteral("Connection closed: the client does not read its answers"));
        EitherSocket::abort(m_socket);
    }
}

void ConnectionServer::closeClient()
{
    if (!m_socket)
        return;
    QPointer<QIODevice> socket = m_socket;
    EitherSocket::disconnectFromPeer(socket);
    if (socket && socket == m_socket) {
        // Still draining output: give it a moment, then cut.
        m_queue.clear();
        m_paused = true;
        QTimer::singleShot(kCloseGraceMs, this, [socket] { EitherSocket::abort(socket); });
    }
}

void ConnectionServer::onIdleTimeOut()
{
    if (!m_socket)
        return;
    EventLog::instance().addLine(QStringLiteral("Connection closed: no request for %1 s").arg(m_idle.interval() / 1000));
    closeClient();
}

void ConnectionServer::onDisconnected()
{
    QIODevice *socket = qobject_cast<QIODevice *>(sender());
    if (!socket || socket != m_socket)
        return;
    disconnect(socket, nullptr, this, nullptr);
    socket->deleteLater();
    m_socket = nullptr;
    m_idle.stop();
    m_resume.stop();
    m_queue.clear();
    m_paused = false;
    m_clientBusy = false;
    m_authorized = false;
    m_authorizationRequested = false;
    emit clientConnectedChanged(false);
    EventLog &log = EventLog::instance();
    log.addLine(m_clientId + QLatin1String(" has disconnected from the server"));
    log.resetPending();
}

qint64 ConnectionServer::nowMs()
{
    return Clock::current().monotonicMs();
}
