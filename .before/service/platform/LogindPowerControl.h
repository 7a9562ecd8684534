#pragma once

#include "platform/PowerControl.h"

#include <QDBusConnection>
#include <QString>

class QDBusMessage;

// Power requests through systemd-logind's manager interface. The service hands in the
// system bus; any bus with a login manager on it will do.
class LogindPowerControl : public PowerControl
{
public:
    explicit LogindPowerControl(const QDBusConnection &connection);

    // "poweroff" or "reboot" at now + delaySeconds; logind counts microseconds since the epoch.
    bool scheduleShutdown(bool reboot, qint64 delaySeconds) override;
    bool suspend() override;
    bool hibernate() override;

    // The bus error of the last refused request; empty after a success.
    QString lastError() const { return m_lastError; }
    // How long a request may wait for its answer.
    void setTimeoutMs(int timeoutMs) { m_timeoutMs = timeoutMs; }

    static QString serviceName() { return QStringLiteral("org.freedesktop.login1"); }
    static QString objectPath() { return QStringLiteral("/org/freedesktop/login1"); }
    static QString interfaceName() { return QStringLiteral("org.freedesktop.login1.Manager"); }

private:
    bool call(const QString &method, const QList<QVariant> &arguments);

    QDBusConnection m_connection;
    QString m_lastError;
    int m_timeoutMs = 25000;
};
