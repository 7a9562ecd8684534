#pragma once

#include "protocol/TcpPort.h"

#include "common/FrameCodec.h"

#include <QAbstractSocket>
#include <QLocalSocket>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpSocket>
#include <QTimer>

// The control client's one connection to the service, over the local socket or TCP.
// It frames outgoing requests, cuts incoming bytes back into messages and reports the
// connection state; it knows nothing of what the messages say.
class Client : public QObject
{
    Q_OBJECT

public:
    enum Protocol { TCP = 0, LNP = 1 };

    static constexpr int ConnectTimeoutMs = 1500;

    explicit Client(QObject *parent = nullptr);
    ~Client() override;

    void setHost(const QString &host) { m_host = host; }
    QString host() const { return m_host; }
    void setPort(quint16 port) { m_port = port; }
    quint16 port() const { return m_port; }

    // Makes the socket for `protocol` when it does not exist yet. Its notifications are
    // connected when it is made, once, so a retry on the same socket never doubles them.
    void setProtocol(int protocol);
    int protocol() const { return m_protocol; }

    QTcpSocket *tcpSocket() const { return m_tcpSocket; }
    QLocalSocket *localSocket() const { return m_localSocket; }
    // Bytes of an unfinished frame held since the last notification.
    qsizetype pendingBytes() const { return m_decoder.pendingBytes(); }

signals:
    // The local socket refused us: its permissions do not admit this user.
    void localAccessRefused();
    // Every change of the connection, and every failure to make one; the same state
    // may be reported more than once.
    void connectionChanged(bool connected);
    void sendRequest(const QString &request);
    void passMessage(const QString &message);

public slots:
    void onSendRequest(const QString &request);
    void onDisconnect();
    void onConnect();
    void onReadyRead();
    void onConnected();
    void onDisconnected();
    void onTimeOutTCP();
    void onError(QAbstractSocket::SocketError error);
    void onError(QLocalSocket::LocalSocketError error);

private:
    QIODevice *currentSocket() const;
    void abortAfterBadStream(QIODevice *socket);

    int m_protocol = TCP;
    QPointer<QTcpSocket> m_tcpSocket;
    QPointer<QLocalSocket> m_localSocket;
    FrameCodec m_decoder;
    QString m_host;
    quint16 m_port = TcpPort::Default;
    QTimer m_connectTimer;
};
