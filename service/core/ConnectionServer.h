#pragma once

#include "common/FrameCodec.h"
#include "core/GuestTally.h"
#include "core/InstanceLock.h"
#include "core/PasswordGate.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>

class QIODevice;
class QLocalServer;
class QLocalSocket;
class QTcpServer;
class QTcpSocket;
class GuestConnection;
class Request;
class ServerConfig;

// The service's door: a local socket for this machine and a TCP port for others, one
// client at a time. Cuts the byte stream into messages, keeps out whoever may not come
// in, and hands each admitted request to the request handler. The one client slot is
// only ever held by an administrator on the local socket or a TCP client that gave the
// password; TCP clients wait for that as guests, apart from the slot.
class ConnectionServer : public QObject
{
    Q_OBJECT

public:
    static constexpr int IdleTimeoutMs = 60000;
    static constexpr qint64 MaxPendingOutput = 64 * 1024 * 1024;
    // TCP clients that have not given the password, at once and from one address.
    static constexpr int MaxGuests = 32;
    static constexpr int MaxGuestsPerAddress = 4;

    // Answers one admitted request, given the connection's record of who is connected,
    // which the request may set. Returns the answers in the order to send them.
    using RequestHandlerFunction = std::function<QStringList(const Request &request, QString &clientId)>;

    // config: read as it is at each new connection and each message (whether remote
    // clients may come in, the password hash); it must outlive the server.
    explicit ConnectionServer(const ServerConfig &config, QObject *parent = nullptr);
    ~ConnectionServer() override;

    // Until this is set, admitted requests go unanswered.
    void setRequestHandler(RequestHandlerFunction handler) { m_handler = std::move(handler); }

    // Creates the socket in folder (reachable by root and the administrators group only).
    // False when the folder cannot be made or another service holds the name.
    bool listenLocal(const QString &folder);
    // Every IPv4 address at port. Closing first keeps connected clients connected.
    bool listenTcp(int port);
    void closeListeners();

    QString localSocketPath() const { return m_localPath; }
    bool isLocalListening() const;
    bool isTcpListening() const;
    int tcpPort() const;
    bool isClientConnected() const { return m_clientBusy; }
    QString clientId() const { return m_clientId; }
    // How log lines and "Occupied" name the connected client: what it said in ClientInfo,
    // else its address or "local client, uid N".
    QString clientName() const;
    int guestCount() const { return int(m_guests.size()); }

    // Tests: who may use the local socket (default: AdminGroup::isAdministrator or the service's own user).
    void setLocalPeerCheck(std::function<bool(qint64 uid)> check) { m_peerCheck = std::move(check); }
    void setIdleTimeout(int ms) { m_idle.setInterval(ms); }
    // Tests: how long a TCP client may take to give the password.
    void setGuestDeadline(int ms) { m_guestDeadlineMs = ms; }
    // Tests and fuzzing: where listenTcp listens (default: every IPv4 address), so that a
    // port change they provoke never opens a port to the network.
    void setTcpListenAddress(const QHostAddress &address) { m_tcpAddress = address; }

signals:
    // A client came in or went away: the service watches more closely while one is there.
    void clientConnectedChanged(bool connected);

private slots:
    void onNewConnectionLNP();
    void onNewConnectionTCP();
    void onReadyRead();
    void onDisconnected();
    void onIdleTimeOut();
    void onGuestAuthorization(GuestConnection *guest, const QString &hash);
    void onGuestFinished(GuestConnection *guest);
    void logGuestSummary();

private:
    void admitGuest(QTcpSocket *socket);
    void accept(QIODevice *socket, bool local, const QHostAddress &peer, qint64 uid);
    void refuse(QIODevice *socket, const QString &response);
    void readFromClient();
    void processMessages();
    // True when the request is to be served. Otherwise it was an Authorization (checked
    // here, answered when wrong) or comes before one (answered once with AuthorizationRequired).
    bool passesAuthorizationGate(const Request &request);
    void logRemoteRefusal(const QHostAddress &peer);
    // Who the password gate keeps apart: the address of a TCP client, one key for local ones.
    QString peerKey() const;
    void sendMessage(const QString &message);
    void closeClient();
    static qint64 nowMs();

    const ServerConfig &m_config;
    RequestHandlerFunction m_handler;
    PasswordGate m_passwordGate;
    QTcpServer *m_tcpServer = nullptr;
    QLocalServer *m_localServer = nullptr;
    InstanceLock m_localLock;
    QString m_localPath;
    std::function<bool(qint64)> m_peerCheck;

    QPointer<QIODevice> m_socket;
    bool m_clientLocal = false;
    QHostAddress m_clientAddress;
    qint64 m_clientUid = -1;
    FrameCodec m_codec;
    bool m_clientBusy = false;
    bool m_authorized = false;
    bool m_authorizationRequested = false;
    bool m_paused = false;
    QString m_clientId;
    QTimer m_idle;
    QList<GuestConnection *> m_guests;
    int m_guestDeadlineMs = 10000;
    GuestTally m_guestTally;
    QTimer m_guestSummary;
    QStringList m_queue;
    qint64 m_lastProtectedLogMs = 0;
    QHostAddress m_tcpAddress = QHostAddress(QHostAddress::AnyIPv4);
};
