#pragma once

#include "common/FrameCodec.h"
#include "core/ClientIdentity.h"
#include "core/GuestConnection.h"
#include "core/GuestTally.h"
#include "core/InstanceLock.h"
#include "core/PasswordGate.h"
#include "protocol/OccupiedResponse.h"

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
    // TCP clients that have not given the password yet. Beyond StartupsBegin of them a
    // newcomer takes the place of the oldest guest that has said nothing for SilentMs; when
    // there is none, it is turned away at once with a chance that grows from StartupsRate
    // percent to all at StartupsFull. An address with MaxGuestsPerAddress guests makes room
    // among its own: one that has hung up, else its oldest mute one, else its oldest one that
    // has not given a password. Guests that have hung up make room first everywhere.
    // A guest that has given its password is never pushed out for a newcomer.
    static constexpr int StartupsBegin = 10;
    static constexpr int StartupsRate = 30;
    static constexpr int StartupsFull = 100;
    static constexpr int MaxGuestsPerAddress = 4;
    // Every client speaks as soon as it is connected; its first bytes come right behind
    // the connection itself, even from far away.
    static constexpr int SilentMs = 10;
    // What all guests together may hold in buffers.
    static constexpr qint64 MaxGuestBytes = 2 * 1024 * 1024;
    static_assert(StartupsFull * GuestConnection::MaxBufferedBytes <= MaxGuestBytes);

    // Answers one admitted request, given the connection's record of who is connected,
    // which the request may add to. Returns the answers in the order to send them.
    using RequestHandlerFunction = std::function<QStringList(const Request &request, ClientIdentity &client)>;

    // config: read as it is at each new connection and each message (whether remote
    // clients may come in, the password hash); it must outlive the server.
    explicit ConnectionServer(const ServerConfig &config, QObject *parent = nullptr);
    ~ConnectionServer() override;

    // Until this is set, admitted requests go unanswered.
    void setRequestHandler(RequestHandlerFunction handler) { m_handler = std::move(handler); }

    // Creates the socket in folder (reachable by root and the administrators group only).
    // False when the folder cannot be made or another service holds the name.
    bool listenLocal(const QString &folder);
    // Every IPv4 address at port. The new port is opened before the old one is closed:
    // when it cannot be, the old one stays open and false is returned (the reason in
    // tcpError()). Connected clients stay connected either way.
    bool listenTcp(int port);
    QString tcpError() const { return m_tcpError; }
    void closeListeners();

    QString localSocketPath() const { return m_localPath; }
    bool isLocalListening() const;
    bool isTcpListening() const;
    int tcpPort() const;
    bool isClientConnected() const { return m_clientBusy; }
    QString clientId() const { return m_client.claimedId(); }
    // How log lines and "Occupied" name the connected client: what it said in ClientInfo,
    // else its address or "local client, uid N".
    QString clientName() const { return m_client.name(); }
    // Who holds the slot, for the "Occupied" answer to others: its name as above, the
    // program it says it is and, for an asker who has proven who it is (an administrator
    // on the local socket, a TCP client with the password), who the holder is as far as
    // the socket tells and since when.
    enum class OccupantDetail { NameOnly, Full };
    OccupiedResponse occupant(OccupantDetail detail = OccupantDetail::Full) const;
    int guestCount() const { return int(m_guests.size()); }
    // Wrong passwords TCP clients gave since the server was made.
    qint64 failedLogins() const { return m_passwordGate.failedTries(); }

    // Tests: who may use the local socket (default: AdminGroup::isAdministrator or the service's own user).
    void setLocalPeerCheck(std::function<bool(qint64 uid)> check) { m_peerCheck = std::move(check); }
    void setIdleTimeout(int ms) { m_idle.setInterval(ms); }
    // Tests: how long a TCP client may take to give the password.
    void setGuestDeadline(int ms) { m_guestDeadlineMs = ms; }
    // Tests and fuzzing: where listenTcp listens (default: every IPv4 address), so that a
    // port change they provoke never opens a port to the network.
    void setTcpListenAddress(const QHostAddress &address) { m_tcpAddress = address; }
    // Tests: the dice that decide which newcomers are turned away once many guests wait;
    // returns a number from 0 to 99.
    void setRandomPercent(std::function<int()> percent) { m_randomPercent = std::move(percent); }
    // Tests: how often the lines about guests that went without authorizing are written.
    void setGuestSummaryInterval(int ms) { m_guestSummary.setInterval(ms); }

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
    // Whether a newcomer from address is turned away for the guests already waiting; when
    // not, there is room for it, made if need be.
    bool tooManyGuests(const QHostAddress &address);
    // The oldest guest (of address, when given) that has said nothing for long; or none.
    GuestConnection *silentGuest(const QHostAddress *address) const;
    GuestConnection *hungUpGuest(const QHostAddress *address) const;
    void evict(GuestConnection *guest);
    // A connection that went away, or was sent away, without authorizing.
    void countGuest(const QHostAddress &address);
    void refuseTooManyAttempts(GuestConnection *guest, qint64 waitMs);
    static void logTooManyAttempts(const QString &who, qint64 waitMs);
    static int retrySeconds(qint64 waitMs) { return int((waitMs + 999) / 1000); }
    void accept(QIODevice *socket, const ClientIdentity &client);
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
    ClientIdentity m_client;
    FrameCodec m_codec;
    bool m_clientBusy = false;
    bool m_authorized = false;
    bool m_authorizationRequested = false;
    bool m_paused = false;
    QTimer m_idle;
    QList<GuestConnection *> m_guests;
    int m_guestDeadlineMs = 10000;
    GuestTally m_guestTally;
    QTimer m_guestSummary;
    QStringList m_queue;
    qint64 m_lastProtectedLogMs = 0;
    QHostAddress m_tcpAddress = QHostAddress(QHostAddress::AnyIPv4);
    QString m_tcpError;
    std::function<int()> m_randomPercent;
};
