#pragma once

#include "common/FrameCodec.h"

#include <QObject>
#include <QString>

#include <optional>

class QIODevice;
class QLocalSocket;
class QTcpSocket;

// One message from the service: well-formed, a Response with a Type.
struct ServerMessage
{
    QString type;
    QString text;
};

// The wire to the service, local socket or TCP: frames requests, cuts answers out of the
// byte stream and waits for them, never longer than it is told. Whatever the other side
// sends is checked before it is believed: a broken frame ends the connection, a message
// that is no Response is skipped.
class ServerConnection : public QObject
{
    Q_OBJECT

public:
    enum class Failure {
        None,
        // Nothing listens there (or the host is unknown or unreachable).
        NoService,
        // The local socket exists but this user may not open it.
        AccessDenied,
        // The service ended the connection.
        Closed,
        TimedOut,
        // The service sent bytes that are no frame.
        Protocol,
    };

    explicit ServerConnection(QObject *parent = nullptr);
    ~ServerConnection() override;

    bool connectLocal(const QString &path, int timeoutMs);
    bool connectTcp(const QString &host, quint16 port, int timeoutMs);
    bool isLocal() const { return m_local != nullptr; }
    bool isOpen() const;

    // Waits at most timeoutMs for room to write. A write to a service that has hung up is
    // no error here: next() reports what it said before and that it is gone.
    void send(const QString &message, int timeoutMs = 10000);
    // The next Response, or nothing when the connection ended, broke or time ran out
    // (failure() says which). Messages that arrived earlier are handed out first.
    std::optional<ServerMessage> next(int timeoutMs);
    // Writes what is still buffered (bounded) and hangs up.
    void close(int timeoutMs = 1000);

    Failure failure() const { return m_failure; }
    QString errorString() const { return m_error; }
    // Messages skipped because they were not XML or not a Response.
    int skippedMessages() const { return m_skipped; }

private:
    void fail(Failure failure, const QString &error);
    void readAvailable();
    bool peerGone() const;
    void waitForActivity(int timeoutMs);

    QLocalSocket *m_local = nullptr; // child
    QTcpSocket *m_tcp = nullptr;     // child
    QIODevice *m_device = nullptr;
    FrameCodec m_codec;
    Failure m_failure = Failure::None;
    QString m_error;
    int m_skipped = 0;
    bool m_writeFailed = false;
};
