#pragma once

#include <QString>

// What the running server tells the service manager about its life. Start-up and the
// signal handling speak to this, never to systemd itself, so tests can stand in for it.
class ServiceNotifier
{
public:
    virtual ~ServiceNotifier() = default;

    // The listeners are up: clients can connect now. status is a one-line summary.
    virtual void notifyReady(const QString &status) = 0;
    // The server was asked to end and is saving.
    virtual void notifyStopping() = 0;
};
