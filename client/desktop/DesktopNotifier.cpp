#include "desktop/DesktopNotifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QTimer>

DesktopNotifier::DesktopNotifier(QObject *parent) : DesktopNotifier(QDBusConnection::sessionBus(), parent) {}

DesktopNotifier::DesktopNotifier(const QDBusConnection &connection, QObject *parent)
    : QObject(parent), m_connection(connection)
{
    if (!m_connection.isConnected())
        return;
    // From any sender: naming the service would have the bus asked for its owner first, and
    // wait for the answer. Only ids this notifier was given count.
    m_listening =
        m_connection.connect(QString(), objectPath(), interfaceName(), QStringLiteral("ActionInvoked"), this,
                             SLOT(onActionInvoked(uint, QString))) &&
        m_connection.connect(QString(), objectPath(), interfaceName(), QStringLiteral("NotificationClosed"), this,
                             SLOT(onClosed(uint, uint)));
}

QString DesktopNotifier::escapedBody(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'&')
            escaped += QLatin1String("&amp;");
        else if (c == u'<')
            escaped += QLatin1String("&lt;");
        else if (c == u'>')
            escaped += QLatin1String("&gt;");
        else
            escaped += c;
    }
    return escaped;
}

void DesktopNotifier::show(const QString &summary, const QString &body, const QString &job)
{
    if (!m_connection.isConnected()) {
        // Still after the caller's own work, as an answer from the bus would be.
        QTimer::singleShot(0, this, [this, summary, body, job] { emit notShown(summary, body, job); });
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(serviceName(), objectPath(), interfaceName(), QStringLiteral("Notify"));
    const QString actionLabel = tr("Show history");
    const QStringList actions{QStringLiteral("default"), actionLabel, historyAction(), actionLabel};
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("VestrelPro"));
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(1)));
    // The summary is plain text to every service; only the body may be read as markup.
    call << appName() << uint(0) << QStringLiteral("vestrelpro") << summary << escapedBody(body) << actions << hints
         << int(-1);
    // Without a service the bus answers at once; a service that hangs is given up on.
    auto *watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(call, CallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, summary, body, job](QDBusPendingCallWatcher *done) { onAnswer(done, summary, body, job); });
}

void DesktopNotifier::onAnswer(QDBusPendingCallWatcher *watcher, const QString &summary, const QString &body,
                               const QString &job)
{
    watcher->deleteLater();
    const QDBusPendingReply<uint> reply = *watcher;
    if (reply.isError()) {
        emit notShown(summary, body, job);
        return;
    }
    const uint id = reply.value();
    if (m_listening)
        m_jobs.insert(id, job);
    emit shown(id);
}

void DesktopNotifier::onActionInvoked(uint id, const QString &action)
{
    const auto it = m_jobs.constFind(id);
    if (it == m_jobs.cend())
        return;
    if (action == historyAction() || action == QLatin1String("default"))
        emit historyRequested(*it);
}

void DesktopNotifier::onClosed(uint id, uint /*reason*/)
{
    m_jobs.remove(id);
}
