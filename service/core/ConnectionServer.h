#pragma once

#include "common/FrameCodec.h"
#include "core/InstanceLock.h"

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

class Core;
class QIODevice;
class QLocalServer;
class QLocalSocket;
class QTcpServer;
class QTcpSocket;
class Request;
class RequestHandler;

// The service's door: a local socket for this machine and a TCP port for others, one
// client at a time. Cuts the byte stream into messages, keeps out whoever may not come
// in, and hands each admitted request to the request handler.
class ConnectionServer : public QObject
{
    Q_OBJECT

public:
    static constexpr int IdleTimeoutMs = 60000;
    static constexpr qint64 MaxPendingOutput = 64 * 1024 * 1024;
    static constexpr int FirstAuthorizationDelayMs = 1000;
    static constexpr int MaxAuthorizationDelayMs = 5 * 60 * 1000;

    explicit ConnectionServer(Core &core, QObject *parent = nullptr);
    ~ConnectionServer() override;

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

    // Tests: who may use the local socket (default: AdminGroup::isAdministrator or the service's own user).
    void setLocalPeerCheck(std::function<bool(qint64 uid)> check) { m_peerCheck = std::move(check); }
    void setIdleTimeout(int ms) { m_idle.setInterval(ms); }
    // Tests: treat loopback peers as if they came from elsewhere.
    void setLoopbackIsRemote(bool remote) { m_loopbackIsRemote = remote; }
    // Tests and fuzzing: where listenTcp listens (default: every IPv4 address), so that a
    // port change they provoke never opens a port to the network.
    void setTcpListenAddress(const QHostAddress &address) { m_tcpAddress = address; }

private slots:
    void onNewConnectionLNP();
    void onNewConnectionTCP();
    void onReadyRead();
    void onDisconnected();
    void onIdleTimeOut();
    void onResumeReading();

private:
    struct Backoff
    {
        int failures = 0;
        qint64 notBeforeMs = 0;
    };

    void accept(QIODevice *socket, bool local, const QHostAddress &peer);
    void refuse(QIODevice *socket, const QString &response);
    void readFromClient();
    void processMessages();
    // The authorization gate. True when the request is to be served.
    bool passGate(const Request &request);
    bool authorizationMustWait();
    void sendMessage(const QString &message);
    void closeClient();
    static qint64 nowMs();

    Core &m_core;
    std::unique_ptr<RequestHandler> m_handler;
    QTcpServer *m_tcpServer = nullptr;
    QLocalServer *m_localServer = nullptr;
    InstanceLock m_localLock;
    QString m_localPath;
    std::function<bool(qint64)> m_peerCheck;

    QPointer<QIODevice> m_socket;
    bool m_clientLocal = false;
    QHostAddress m_clientAddress;
    FrameCodec m_codec;
    bool m_clientBusy = false;
    bool m_authorized = false;
    bool m_authorizationRequested = false;
    bool m_paused = false;
    QString m_clientId;
    QTimer m_idle;
    QTimer m_resume;
    QHash<QString, Backoff> m_backoff;
    QStringList m_queue;
    qint64 m_lastProtectedLogMs = 0;
    bool m_loopbackIsRemote = false;
    QHostAddress m_tcpAddress = QHostAddress(QHostAddress::AnyIPv4);
};
