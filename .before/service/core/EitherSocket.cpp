/*
 * Forwards each call to the matching QLocalSocket or QTcpSocket member, chosen by qobject_cast; a
 * null or other device matches neither cast and nothing happens.
 */
#include "core/EitherSocket.h"

void EitherSocket::setReadBufferSize(QIODevice *socket, qint64 bytes)
{
    // The two classes are unrelated, so at most one cast succeeds.
    if (auto *local = qobject_cast<QLocalSocket *>(socket))
        local->setReadBufferSize(bytes);
    else if (auto *tcp = qobject_cast<QTcpSocket *>(socket))
        tcp->setReadBufferSize(bytes);
}

void EitherSocket::disconnectFromPeer(QIODevice *socket)
{
    if (auto *local = qobject_cast<QLocalSocket *>(socket))
        local->disconnectFromServer();
    else if (auto *tcp = qobject_cast<QTcpSocket *>(socket))
        tcp->disconnectFromHost();
}

void EitherSocket::abort(QIODevice *socket)
{
    if (auto *local = qobject_cast<QLocalSocket *>(socket))
        local->abort();
    else if (auto *tcp = qobject_cast<QTcpSocket *>(socket))
        tcp->abort();
}
