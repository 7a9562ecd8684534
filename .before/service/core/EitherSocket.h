#pragma once

#include <QLocalSocket>
#include <QObject>
#include <QTcpSocket>

// A client's connection is a QLocalSocket or a QTcpSocket. The two share QIODevice but
// not the calls that set up and end a connection; these make the same call on either
// kind. A device of neither kind is left alone.
class EitherSocket
{
public:
    static void setReadBufferSize(QIODevice *socket, qint64 bytes);
    // Sends what is still buffered, then disconnects.
    static void disconnectFromPeer(QIODevice *socket);
    // Drops the connection at once with whatever is unsent.
    static void abort(QIODevice *socket);

    // Connects the socket's disconnected signal to slot of receiver.
    template <typename Receiver, typename Slot>
    static QMetaObject::Connection connectDisconnected(QIODevice *socket, const Receiver *receiver, Slot slot)
    {
        if (auto *local = qobject_cast<QLocalSocket *>(socket))
            return QObject::connect(local, &QLocalSocket::disconnected, receiver, slot);
        if (auto *tcp = qobject_cast<QTcpSocket *>(socket))
            return QObject::connect(tcp, &QAbstractSocket::disconnected, receiver, slot);
        return {};
    }
};
