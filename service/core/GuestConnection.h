#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QTimer>

class QTcpSocket;

// A TCP client that has not yet given the password. It never holds the one client slot:
// it may only say who it is by "Authorization", within a fixed deadline that no traffic
// extends; what it sends before is answered once with "AuthorizationRequired" and dropped.
// It is read one short frame at a time and only as far as a login needs: nothing it sends
// piles up, and once it has offered its Authorization it is not read at all until it is
// let in or sent away, so what it sent after stays in the socket for whoever serves it.
class GuestConnection : public QObject
{
    Q_OBJECT

public:
    static constexpr int DeadlineMs = 10000;
    // Its Authorization is a hundred characters; a longer frame is no such request and is
    // skipped without being kept.
    static constexpr qsizetype MaxFrameBytes = 4096;
    // Frames before the Authorization: a client sends a few, and its refreshes while its
    // user types the password; more is no client.
    static constexpr int MaxFramesBeforeAuthorization = 64;
    // All a guest may hold: the socket's read buffer and the frame being read.
    static constexpr qsizetype MaxBufferedBytes = 2 * (MaxFrameBytes + 2);

    GuestConnection(QTcpSocket *socket, int deadlineMs, QObject *parent);
    ~GuestConnection() override;

    QHostAddress address() const { return m_address; }
    // Has sent its Authorization, which waits for an answer.
    bool hasOffered() const { return m_offered; }
    // Still waiting: neither let in, sent away nor gone.
    bool isWaiting() const { return !m_done && m_socket; }
    // Has sent nothing at all since sinceMs (Clock::monotonicMs) and came before then.
    bool silentSince(qint64 sinceMs) const;
    // Whether the peer has closed its end or the connection broke, though the socket has not
    // told so yet: such a guest holds a place for nobody.
    bool hasHungUp() const;
    // Milliseconds left before its deadline.
    qint64 remainingMs() const { return m_deadline.remainingTime(); }
    // Hands the socket over to whoever serves the client now; everything after the
    // Authorization is still unread in it. The guest is done after this.
    QTcpSocket *takeSocket();
    // Sends message and hangs up; without one, cuts the connection at once.
    void refuse(const QString &message);

signals:
    void authorizationOffered(GuestConnection *guest, const QString &hash);
    // Gone without having authorized: hung up, timed out or sent what no client sends.
    void finished(GuestConnection *guest);

private slots:
    void onReadyRead();
    void onDisconnected();
    void onDeadline();

private:
    // True when m_frame holds a whole frame; false when more is to come or the guest was
    // sent away for what it sent.
    bool readFrame();
    void handleFrame();

    QTcpSocket *m_socket = nullptr;
    QHostAddress m_address;
    QByteArray m_frame;
    qint64 m_arrivedMs = 0;
    bool m_spoke = false;
    int m_frames = 0;
    // Bytes of a frame too long to keep still to pass by.
    qint64 m_skip = 0;
    QTimer m_deadline;
    bool m_authorizationRequested = false;
    bool m_offered = false;
    bool m_done = false;
};
