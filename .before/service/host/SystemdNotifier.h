#pragma once

#include "host/ServiceNotifier.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

// The service's half of systemd's readiness protocol (Type=notify): datagrams such as
// "READY=1" to the socket named by $NOTIFY_SOCKET, and "WATCHDOG=1" keep-alives at half
// the $WATCHDOG_USEC that systemd asks for (WatchdogSec=). The keep-alives come from a
// timer on the event loop, so a loop that hangs stops them and systemd steps in.
//
// The constructor takes the three variables out of the environment: the programs that
// tasks start must not talk to systemd in the service's name. Without $NOTIFY_SOCKET
// (a console, a test) every notification does nothing.
class SystemdNotifier : public QObject, public ServiceNotifier
{
    Q_OBJECT

public:
    explicit SystemdNotifier(QObject *parent = nullptr);
    ~SystemdNotifier() override;

    // Whether there is a socket to notify.
    bool isActive() const { return m_socket >= 0; }
    // $NOTIFY_SOCKET as it was given: a path, or '@' and an abstract name.
    QByteArray address() const { return m_address; }
    // How often keep-alives go out; 0 when systemd watches nothing.
    int keepAliveIntervalMs() const { return m_keepAlive.interval(); }
    bool isSendingKeepAlives() const { return m_keepAlive.isActive(); }

    void notifyReady(const QString &status) override;
    void notifyStopping() override;
    void sendKeepAlive();

    // One datagram of "KEY=value" lines; false when it could not be sent.
    bool send(const QByteArray &message);

    // Half of WATCHDOG_USEC in milliseconds, at least 1; 0 without a watchdog for this
    // process (no or a bad value, or WATCHDOG_PID names another process).
    static int keepAliveIntervalFor(const QByteArray &watchdogUsec, const QByteArray &watchdogPid, qint64 ownPid);

private:
    QByteArray m_address;
    int m_socket = -1;
    QTimer m_keepAlive;
};
