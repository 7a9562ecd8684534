#pragma once

#include "common/FrameCodec.h"

#include <QHostAddress>
#include <QObject>
#include <QStringList>
#include <QTimer>

class QTcpSocket;

// A TCP client that has not yet given the password. It never holds the one client slot:
// it may only say who it is by "Authorization", within a fixed deadline that no traffic
// extends; what it sends before is answered once with "AuthorizationRequired" and dropped.
class GuestConnection : public QObject
{
    Q_OBJECT

public:
    static constexpr int DeadlineMs = 10000;
    // Its Authorization is a hundred characters; anything much longer is no such request.
    static constexpr qsizetype MaxMessage = 4096;
    // What an unfinished frame of a guest may hold before the guest is cut off.
    static constexpr qsizetype MaxPendingBytes = 64 * 1024;

    GuestConnection(QTcpSocket *socket, int deadlineMs, QObject *parent);
    ~GuestConnection() override;

    QHostAddress address() const { return m_address; }
    // Hands the socket over to whoever serves the client now, with what it sent after its
    // Authorization (the decoder keeps an unfinished frame). The guest is done after this.
    QTcpSocket *takeSocket(FrameCodec &codec, QStringList &messages);
    // Sends message, if any, and hangs up.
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
    void process();

    QTcpSocket *m_socket = nullptr;
    QHostAddress m_address;
    FrameCodec m_codec;
    QStringList m_messages;
    QTimer m_deadline;
    bool m_authorizationRequested = false;
    bool m_offered = false;
    bool m_done = false;
};
