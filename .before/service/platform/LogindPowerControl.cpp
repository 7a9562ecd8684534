/*
 * Sends power requests to systemd-logind as blocking D-Bus method calls on the login manager
 * interface. Each public method builds its arguments and goes through call(). call() records the
 * bus error text in m_lastError on failure and clears it on success.
 */
#include "platform/LogindPowerControl.h"

#include "base/Clock.h"

#include <QDBusMessage>
#include <QDebug>

#include <limits>

LogindPowerControl::LogindPowerControl(const QDBusConnection &connection) : m_connection(connection) {}

bool LogindPowerControl::scheduleShutdown(bool reboot, qint64 delaySeconds)
{
    // A delay so large that the moment would not fit is no shutdown at all, not an early one.
    constexpr qint64 maxDelay = std::numeric_limits<qint64>::max() / 1000000 / 2;
    // Negative delays become 0, meaning now. The upper bound keeps delay * 1000000 plus the
    // current time within qint64.
    const qint64 delay = qBound<qint64>(0, delaySeconds, maxDelay);
    const qint64 nowUs = Clock::current().now().toMSecsSinceEpoch() * 1000;
    // nowUs is clamped to 0 for clocks before the epoch. For example, now at 1000 s and a delay of
    // 60 give 1060000000 µs.
    const quint64 when = quint64(qMax<qint64>(0, nowUs) + delay * 1000000);
    const QString type = reboot ? QStringLiteral("reboot") : QStringLiteral("poweroff");
    return call(QStringLiteral("ScheduleShutdown"), {type, QVariant::fromValue<qulonglong>(when)});
}

bool LogindPowerControl::suspend()
{
    // false: never ask the user interactively; the service has no one to ask.
    return call(QStringLiteral("Suspend"), {false});
}

bool LogindPowerControl::hibernate()
{
    return call(QStringLiteral("Hibernate"), {false});
}

bool LogindPowerControl::call(const QString &method, const QList<QVariant> &arguments)
{
    if (!m_connection.isConnected()) {
        m_lastError = QStringLiteral("no bus connection: ") + m_connection.lastError().message();
        qDebug() << "logind" << method << "failed:" << m_lastError;
        return false;
    }
    QDBusMessage message = QDBusMessage::createMethodCall(serviceName(), objectPath(), interfaceName(), method);
    message.setArguments(arguments);
    // Blocks this thread for up to m_timeoutMs (25 s by default) while waiting for logind's
    // answer.
    const QDBusMessage reply = m_connection.call(message, QDBus::Block, m_timeoutMs);
    // Both an error reply and a timeout arrive as error messages, not replies.
    if (reply.type() != QDBusMessage::ReplyMessage) {
        m_lastError = reply.errorName() + QStringLiteral(": ") + reply.errorMessage();
        qDebug() << "logind" << method << "failed:" << m_lastError;
        return false;
    }
    m_lastError.clear();
    return true;
}
