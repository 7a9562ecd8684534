/*
 * Accepts clients on a local socket and on TCP and serves one at a time. A local peer is let in by
 * its kernel uid. A TCP connection first waits as a GuestConnection until it offers a password
 * hash, and becomes the client only after the PasswordGate checks it. The client's bytes pass
 * through the FrameCodec into a queue, processMessages puts each request through the authorization
 * gate to the handler, and sendMessage writes the answers. accept sets m_socket, m_client and
 * m_clientBusy, and onDisconnected clears them.
 */
#include "core/ConnectionServer.h"

#include "base/Clock.h"
#include "base/EventLog.h"
#include "base/SafeFile.h"
#include "common/AdminGroup.h"
#include "core/EitherSocket.h"
#include "core/GuestConnection.h"
#include "core/ServerConfig.h"
#include "protocol/LocalSocketPath.h"
#include "protocol/MessageType.h"
#include "protocol/Request.h"
#include "protocol/ResponseBuilder.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How long a refused or closing connection is given to deliver its last bytes before the socket is
// cut or deleted.
constexpr int kCloseGraceMs = 5000;
// What a socket may hold unread; beyond it the kernel holds the client back.
constexpr qint64 kReadBufferBytes = 1024 * 1024;
// At most one log line a minute is written about TCP clients refused because no password is set.
constexpr int kRemoteRefusalLogMs = 60000;

qint64 peerUid(QLocalSocket *socket)
{
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    // SO_PEERCRED gives the credentials the kernel recorded for the connecting process. When it
    // fails the result is -1, which the peer check refuses.
    if (::getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return -1;
    return credentials.uid;
}

} // namespace

ConnectionServer::ConnectionServer(const ServerConfig &config, QObject *parent) : QObject(parent), m_config(config)
{
    // Lets in the service's own effective account or an administrator, and never an unknown uid
    // (-1).
    m_peerCheck = [](qint64 uid) { return uid >= 0 && (uid_t(uid) == ::geteuid() || AdminGroup::isAdministrator(uid_t(uid))); };
    m_idle.setSingleShot(true);
    m_idle.setInterval(IdleTimeoutMs);
    connect(&m_idle, &QTimer::timeout, this, &ConnectionServer::onIdleTimeOut);
    m_guestDeadlineMs = GuestConnection::DeadlineMs;
    m_guestSummary.setInterval(GuestTally::PeriodMs);
    // The percent drawn for the random early refusal in tooManyGuests, from 0 to 99.
    m_randomPercent = [] { return int(QRandomGenerator::global()->bounded(100)); };
    connect(&m_guestSummary, &QTimer::timeout, this, &ConnectionServer::logGuestSummary);
}

ConnectionServer::~ConnectionServer()
{
    closeListeners();
    // Guests are disconnected so that signals they send while being destroyed do not reach this
    // server.
    for (GuestConnection *guest : std::as_const(m_guests))
        disconnect(guest, nullptr, this, nullptr);
    if (m_socket) {
        disconnect(m_socket, nullptr, this, nullptr);
        m_socket->deleteLater();
    }
}

bool ConnectionServer::listenLocal(const QString &folder)
{
    if (folder.isEmpty())
        return false;
    // Checked before makeFolder, so mode and group are set only on a folder made here and an
    // existing one is left as it is.
    const bool existed = QDir(folder).exists();
    if (!SafeFile::makeFolder(folder, 0750))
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
    // Any socket file left at the path is removed first, since the lock taken above has already
    // decided that the name may be taken.
    QLocalServer::removeServer(m_localPath);
    if (!m_localServer->listen(m_localPath))
        return false;
    // The socket file gets the administrators' group, which GroupAccessOption lets connect.
    if (::geteuid() == 0 && adminGid >= 0)
        [[maybe_unused]] int ignored = ::chown(QFile::encodeName(m_localPath).constData(), 0, gid_t(adminGid));
    return true;
}

bool ConnectionServer::listenTcp(int port)
{
    auto *server = new QTcpServer(this);
    // The new server must be listening before the old one is deleted, so a failed listen keeps the
    // current listener and stores the reason in m_tcpError.
    if (!server->listen(m_tcpAddress, quint16(port))) {
        m_tcpError = server->errorString();
        delete server;
        return false;
    }
    m_tcpError.clear();
    delete m_tcpServer;
    m_tcpServer = server;
    connect(m_tcpServer, &QTcpServer::newConnection, this, &ConnectionServer::onNewConnectionTCP);
    return true;
}

void ConnectionServer::closeListeners()
{
    // Only the listeners stop, so a connected client and any waiting guests stay.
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
        // The administrator check comes before the busy check, so a refused user is never told who
        // holds the service.
        if (!m_peerCheck(uid)) {
            EventLog::instance().addLine(
                QStringLiteral("Local client refused: user %1 is no administrator").arg(uid));
            refuse(socket, ResponseBuilder::notAllowed(MessageType::NotAdministrator));
        } else if (m_clientBusy) {
            refuse(socket, ResponseBuilder::occupied(occupant()));
        } else {
            accept(socket, ClientIdentity::local(uid));
        }
    }
}

void ConnectionServer::onNewConnectionTCP()
{
    while (m_tcpServer && m_tcpServer->hasPendingConnections()) {
        QTcpSocket *socket = m_tcpServer->nextPendingConnection();
        const QHostAddress peer = socket->peerAddress();
        const ServerConfig &config = m_config;
        // The checks run in order: no password, busy (name only), remote access off, password
        // pause, guest crowding, and only then admission as a guest.
        if (config.accessHash.isEmpty()) {
            // Whoever gets in may run programs as root: never without a password over TCP,
            // not even from this machine, whose users the local socket tells apart.
            logRemoteRefusal(peer);
            refuse(socket, ResponseBuilder::remoteAccessDisabled(MessageType::NoPassword));
        } else if (m_clientBusy) {
            // Nobody has proven anything yet: the holder's name as it gave it, as ever, but
            // not where it connects from nor since when.
            refuse(socket, ResponseBuilder::occupied(occupant(OccupantDetail::NameOnly)));
        } else if (!config.allowRemoteAccess) {
            refuse(socket, ResponseBuilder::remoteAccessDisabled(MessageType::RemoteAccessOff));
        } else if (const qint64 wait = m_passwordGate.waitMs(peer.toString()); wait >= m_guestDeadlineMs) {
            // Paused after wrong passwords for longer than it could wait as a guest.
            countGuest(peer);
            refuse(socket, ResponseBuilder::tooManyAttempts(retrySeconds(wait)));
        } else if (tooManyGuests(peer)) {
            // Turned away before it costs anything; who already waits keeps waiting.
            countGuest(peer);
            // Aborted without an answer, so turning it away costs no writing.
            socket->abort();
            socket->deleteLater();
        } else {
            admitGuest(socket);
        }
    }
}

void ConnectionServer::logRemoteRefusal(const QHostAddress &peer)
{
    const qint64 now = nowMs();
    // The first refusal is always logged, and after that at most one per minute. With a line at
    // 10000 ms, a refusal at 50000 ms stays silent and one at 70000 ms is logged.
    if (m_lastProtectedLogMs != 0 && now - m_lastProtectedLogMs < kRemoteRefusalLogMs)
        return;
    m_lastProtectedLogMs = now;
    EventLog::instance().addLine(QStringLiteral("TCP client %1 refused: no password is set. Set a password in the "
                                                "server settings to allow TCP clients; on this machine, "
                                                "administrators connect through the local socket.")
                                     .arg(peer.toString()));
}

bool ConnectionServer::tooManyGuests(const QHostAddress &address)
{
    const auto fromAddress = std::count_if(m_guests.cbegin(), m_guests.cend(),
                                           [&](const GuestConnection *g) { return g->address() == address; });
    // At the per-address cap, the guest to evict is chosen in this order: one that hung up, then
    // one that has been silent too long, then any that has not yet offered a password. When none
    // fits, the newcomer is refused.
    if (fromAddress >= MaxGuestsPerAddress) {
        // An address crowds out only its own, and never who has given its password. One that
        // has hung up already goes first: a client that reconnects in a loop leaves such
        // guests behind faster than their end is read, and they must not push out a client
        // that is still there.
        GuestConnection *room = hungUpGuest(&address);
        if (!room)
            room = silentGuest(&address);
        for (auto it = m_guests.cbegin(); !room && it != m_guests.cend(); ++it) {
            if ((*it)->address() == address && !(*it)->hasOffered())
                room = *it;
        }
        if (!room)
            return true;
        evict(room);
    }
    const qsizetype waiting = m_guests.size();
    // Below StartupsBegin waiting guests, every newcomer gets in.
    if (waiting < StartupsBegin)
        return false;
    // From StartupsBegin on, a hung-up or silent guest from any address makes room before any
    // refusal.
    if (GuestConnection *gone = hungUpGuest(nullptr)) {
        evict(gone);
        return false;
    }
    if (GuestConnection *silent = silentGuest(nullptr)) {
        evict(silent);
        return false;
    }
    if (waiting >= StartupsFull)
        return true;
    // The chance rises linearly from StartupsRate percent at StartupsBegin waiting guests to 100
    // at StartupsFull, and integer division rounds it down. A drawn percent below the chance
    // refuses the newcomer.
    const qsizetype chance =
        StartupsRate + (100 - StartupsRate) * (waiting - StartupsBegin) / (StartupsFull - StartupsBegin);
    return m_randomPercent() < chance;
}

GuestConnection *ConnectionServer::silentGuest(const QHostAddress *address) const
{
    // A guest counts as silent when it has said nothing since SilentMs ago, and the first match in
    // m_guests order is returned.
    const qint64 since = nowMs() - SilentMs;
    for (GuestConnection *guest : m_guests) {
        if ((!address || guest->address() == *address) && guest->silentSince(since))
            return guest;
    }
    return nullptr;
}

GuestConnection *ConnectionServer::hungUpGuest(const QHostAddress *address) const
{
    for (GuestConnection *guest : m_guests) {
        if ((!address || guest->address() == *address) && guest->hasHungUp())
            return guest;
    }
    return nullptr;
}

void ConnectionServer::evict(GuestConnection *guest)
{
    m_guests.removeOne(guest);
    // Disconnected before refuse, so that a finished signal from it does not reach onGuestFinished
    // and count it a second time.
    disconnect(guest, nullptr, this, nullptr);
    countGuest(guest->address());
    guest->refuse(QString());
    guest->deleteLater();
}

void ConnectionServer::admitGuest(QTcpSocket *socket)
{
    // The guest takes the socket along with the deadline it has to offer a password within.
    auto *guest = new GuestConnection(socket, m_guestDeadlineMs, this);
    connect(guest, &GuestConnection::authorizationOffered, this, &ConnectionServer::onGuestAuthorization);
    connect(guest, &GuestConnection::finished, this, &ConnectionServer::onGuestFinished);
    m_guests.append(guest);
}

void ConnectionServer::onGuestAuthorization(GuestConnection *guest, const QString &hash)
{
    // This slot is also reached from the retry timer below, so by then the guest may have left the
    // list or stopped waiting.
    if (!m_guests.contains(guest) || !guest->isWaiting())
        return;
    const QString key = guest->address().toString();
    const ServerConfig &config = m_config;
    if (config.accessHash.isEmpty() || !config.allowRemoteAccess) {
        // Changed while it was on its way in.
        guest->refuse(ResponseBuilder::remoteAccessDisabled(config.accessHash.isEmpty() ? MessageType::NoPassword
                                                                                        : MessageType::RemoteAccessOff));
        return;
    }
    // The retry timer uses the guest as its context, so deleting the guest drops the retry. The
    // hash is carried in the lambda until then.
    if (const qint64 wait = m_passwordGate.waitMs(key); wait > 0) {
        // Not checked while its source is paused: held until then if it can wait so long,
        // so that the right password is never taken for a wrong one.
        if (wait < guest->remainingMs())
            QTimer::singleShot(wait, guest, [this, guest, hash] { onGuestAuthorization(guest, hash); });
        else
            refuseTooManyAttempts(guest, wait);
        return;
    }
    if (!m_passwordGate.tryHash(key, hash, config.accessHash)) {
        EventLog::instance().addLine(QStringLiteral("Authorization failed for %1").arg(key));
        guest->refuse(ResponseBuilder::authorizationFailed());
        return;
    }
    // Busy is checked only after the password, so the full occupant details go only to a client
    // that proved it knows the password.
    if (m_clientBusy) {
        guest->refuse(ResponseBuilder::occupied(occupant()));
        return;
    }
    // The guest leaves the list and its signals are cut before the socket is taken out. The socket
    // is reparented to this server because the guest is deleted later.
    m_guests.removeOne(guest);
    disconnect(guest, nullptr, this, nullptr);
    QTcpSocket *socket = guest->takeSocket();
    guest->deleteLater();
    socket->setParent(this);
    accept(socket, ClientIdentity::remote(socket->peerAddress()));
    // Set after accept, because accept resets it to false.
    m_authorized = true;
    // Reads whatever the client sent after its password, since those bytes arrived before the
    // readyRead connection existed.
    readFromClient();
}

void ConnectionServer::logTooManyAttempts(const QString &who, qint64 waitMs)
{
    EventLog::instance().addLine(QStringLiteral("Password of %1 not checked: too many attempts, %2 s to wait")
                                     .arg(who)
                                     .arg(retrySeconds(waitMs)));
}

void ConnectionServer::refuseTooManyAttempts(GuestConnection *guest, qint64 waitMs)
{
    logTooManyAttempts(guest->address().toString(), waitMs);
    guest->refuse(ResponseBuilder::tooManyAttempts(retrySeconds(waitMs)));
}

void ConnectionServer::onGuestFinished(GuestConnection *guest)
{
    // Counted only while still listed, because an evicted or admitted guest was removed already.
    if (m_guests.removeOne(guest))
        countGuest(guest->address());
    disconnect(guest, nullptr, this, nullptr);
    guest->deleteLater();
}

void ConnectionServer::countGuest(const QHostAddress &address)
{
    // Each refusal or departure is tallied and summarized at once. The timer then keeps
    // summarizing as long as the tally holds anything.
    m_guestTally.count(address.toString());
    logGuestSummary();
    if (!m_guestTally.isEmpty() && !m_guestSummary.isActive())
        m_guestSummary.start();
}

void ConnectionServer::logGuestSummary()
{
    for (const QString &line : m_guestTally.takeSummary())
        EventLog::instance().addLine(line);
    // Stops the periodic summary once nothing is left to report.
    if (m_guestTally.isEmpty())
        m_guestSummary.stop();
}

void ConnectionServer::accept(QIODevice *socket, const ClientIdentity &client)
{
    m_socket = socket;
    m_client = client;
    m_client.setSince(Clock::current().now());
    // Starts each connection fresh, with no frames, queue or authorization left over from the one
    // before.
    m_codec.reset();
    m_queue.clear();
    m_paused = false;
    m_clientBusy = true;
    // Left false here, and onGuestAuthorization sets it after accept for a TCP client.
    m_authorized = false;
    m_authorizationRequested = false;
    // The new client receives all of today's lines.
    EventLog::instance().resetPending();
    emit clientConnectedChanged(true);
    // Bounded so that unread input backs up in the kernel rather than in memory.
    EitherSocket::setReadBufferSize(socket, kReadBufferBytes);
    connect(socket, &QIODevice::readyRead, this, &ConnectionServer::onReadyRead);
    EitherSocket::connectDisconnected(socket, this, &ConnectionServer::onDisconnected);
    m_idle.start();
    // Bytes already in the socket raise no new readyRead, so a read is queued for them.
    if (socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &ConnectionServer::onReadyRead, Qt::QueuedConnection);
}

OccupiedResponse ConnectionServer::occupant(OccupantDetail detail) const
{
    OccupiedResponse occupant;
    occupant.info = m_client.name();
    occupant.program = m_client.program();
    // NameOnly leaves out the peer and the time the client connected.
    if (detail == OccupantDetail::NameOnly)
        return occupant;
    occupant.peer = m_client.peer();
    if (m_client.since().isValid())
        occupant.since = m_client.since().toString(Qt::ISODate);
    return occupant;
}

void ConnectionServer::refuse(QIODevice *socket, const QString &response)
{
    if (!response.isEmpty())
        socket->write(FrameCodec::encode(response));
    QPointer<QIODevice> guard(socket);
    // Deleted once the peer goes, or after the grace time below if it never does. The QPointer
    // keeps the timer from touching a socket that is already gone.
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
    // Ignores signals from any socket but the current client's. The queued call from accept has no
    // sender and goes through.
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
    // A framing error from the codec closes the connection and puts its reason in the log.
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
        // Each request restarts the idle timeout.
        m_idle.start();
        const QString message = m_queue.constFirst();
        // A null message in the queue is dropped.
        if (message.isNull()) {
            m_queue.removeFirst();
            continue;
        }
        m_queue.removeFirst();
        const std::optional<Request> request = Request::read(message);
        // An unreadable request is dropped without an answer.
        if (!request)
            continue;
        if (!passesAuthorizationGate(*request) || !m_handler)
            continue;
        for (const QString &response : m_handler(*request, m_client)) {
            sendMessage(response);
            // sendMessage can abort the socket, and that ends the loop before the remaining
            // answers.
            if (!m_socket)
                return;
        }
    }
}

QString ConnectionServer::peerKey() const
{
    // All local clients share one key at the PasswordGate, while TCP clients get one key per
    // address.
    return m_client.isLocal() ? PasswordGate::LocalPeer : m_client.address().toString();
}

bool ConnectionServer::passesAuthorizationGate(const Request &request)
{
    const QString &accessHash = m_config.accessHash;
    // The Authorization request is handled here and never reaches the handler, whether it succeeds
    // or fails.
    if (request.type == MessageType::Authorization) {
        const QString key = peerKey();
        // While the source is paused, the request is refused and the connection closed without
        // checking the hash.
        if (const qint64 wait = m_passwordGate.waitMs(key); wait > 0) {
            sendMessage(ResponseBuilder::tooManyAttempts(retrySeconds(wait)));
            logTooManyAttempts(clientName(), wait);
            closeClient();
            return false;
        }
        if (m_passwordGate.tryHash(key, request.hash, accessHash)) {
            m_authorized = true;
            return false;
        }
        sendMessage(ResponseBuilder::authorizationFailed());
        EventLog::instance().addLine(QStringLiteral("Authorization failed for %1").arg(m_client.changedBy()));
        closeClient();
        return false;
    }
    // Local clients, and any client when no password is set, need no authorization.
    if (m_client.isLocal() || accessHash.isEmpty())
        m_authorized = true;
    if (m_authorized)
        return true;
    // authorizationRequired is sent only once, and later requests made before authorization are
    // dropped silently.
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
    // No client reads a frame beyond the limit: such an answer would end the connection.
    if (message.size() > FrameCodec::MaxMessageLength) {
        EventLog::instance().addLine(
            QStringLiteral("Answer of %1 characters too long for one message, not sent").arg(message.size()));
        return;
    }
    m_socket->write(FrameCodec::encode(message));
    // A client that asks and never reads must not make the service hold its answers forever.
    if (m_socket->bytesToWrite() > MaxPendingOutput) {
        EventLog::instance().addLine(QStringLiteral("Connection closed: the client does not read its answers"));
        // Cut at once, without the grace time that closeClient gives.
        EitherSocket::abort(m_socket);
    }
}

void ConnectionServer::closeClient()
{
    if (!m_socket)
        return;
    QPointer<QIODevice> socket = m_socket;
    // disconnectFromPeer may finish at once and run onDisconnected, which clears m_socket and
    // deletes the socket. The QPointer and the comparison check that it is still the client.
    EitherSocket::disconnectFromPeer(socket);
    if (socket && socket == m_socket) {
        // Still draining output: give it a moment, then cut.
        m_queue.clear();
        // Pausing keeps further input in the socket and stops processMessages.
        m_paused = true;
        QTimer::singleShot(kCloseGraceMs, this, [socket] { EitherSocket::abort(socket); });
    }
}

void ConnectionServer::onIdleTimeOut()
{
    if (!m_socket)
        return;
    // Logs the idle interval in seconds.
    EventLog::instance().addLine(
        QStringLiteral("Connection to %1 closed: no request for %2 s").arg(clientName()).arg(m_idle.interval() / 1000));
    closeClient();
}

void ConnectionServer::onDisconnected()
{
    QIODevice *socket = qobject_cast<QIODevice *>(sender());
    // Only the current client's socket resets the state, and a socket closed earlier is ignored.
    if (!socket || socket != m_socket)
        return;
    disconnect(socket, nullptr, this, nullptr);
    socket->deleteLater();
    m_socket = nullptr;
    m_idle.stop();
    m_queue.clear();
    m_paused = false;
    m_clientBusy = false;
    m_authorized = false;
    m_authorizationRequested = false;
    emit clientConnectedChanged(false);
    EventLog &log = EventLog::instance();
    // A command-line call is over in a moment: its coming and going said once, on the
    // debug channel, where its connection was logged, rather than twice a call in the log.
    if (!m_client.isCommandLine())
        log.addLine(clientName() + QLatin1String(" has disconnected from the server"));
    // The next client is given all of today's lines again.
    log.resetPending();
    // Whoever comes next is not to be taken for this client.
    m_client = ClientIdentity();
}

qint64 ConnectionServer::nowMs()
{
    // The monotonic clock keeps these timings free of changes to the wall clock.
    return Clock::current().monotonicMs();
}
