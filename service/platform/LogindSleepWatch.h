#pragma once

#include "platform/SleepWatch.h"

#include <QDBusConnection>

// Listens for systemd-logind's PrepareForSleep signal; its argument false says the
// machine has just resumed.
class LogindSleepWatch : public SleepWatch
{
    Q_OBJECT

public:
    explicit LogindSleepWatch(const QDBusConnection &connection, QObject *parent = nullptr);

    // False when the bus refused the subscription (no system bus, say).
    bool isWatching() const { return m_watching; }

private slots:
    void onPrepareForSleep(bool goingToSleep);

private:
    QDBusConnection m_connection;
    bool m_watching = false;
};
