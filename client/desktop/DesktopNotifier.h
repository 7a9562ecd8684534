#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QString>

class QDBusPendingCallWatcher;

// Shows notifications through the desktop's notification service on the session bus, each
// with an action that opens the job's history. Nothing here waits for the bus: a
// notification the desktop cannot show (no bus, nobody owning the service's name, an error
// or no answer in time) comes back as notShown(), for the caller to show another way.
class DesktopNotifier : public QObject
{
    Q_OBJECT

public:
    static constexpr int CallTimeoutMs = 5000;

    // The session bus by default; tests hand in a private one.
    explicit DesktopNotifier(QObject *parent = nullptr);
    explicit DesktopNotifier(const QDBusConnection &connection, QObject *parent = nullptr);

    // summary and body are plain text; job is what the action's signal carries.
    void show(const QString &summary, const QString &body, const QString &job);

    // The service may read the body as markup: only its three special characters are
    // escaped, since servers differ in the entities they know.
    static QString escapedBody(const QString &text);

    static QString serviceName() { return QStringLiteral("org.freedesktop.Notifications"); }
    static QString objectPath() { return QStringLiteral("/org/freedesktop/Notifications"); }
    static QString interfaceName() { return QStringLiteral("org.freedesktop.Notifications"); }
    static QString appName() { return QStringLiteral("Vestrel Pro"); }
    // The action key; "default" is what a click on the notification itself invokes.
    static QString historyAction() { return QStringLiteral("history"); }

signals:
    // The user chose "Show history" on the notification about job.
    void historyRequested(const QString &job);
    void shown(uint id);
    void notShown(const QString &summary, const QString &body, const QString &job);

private slots:
    void onActionInvoked(uint id, const QString &action);
    void onClosed(uint id, uint reason);

private:
    void onAnswer(QDBusPendingCallWatcher *watcher, const QString &summary, const QString &body, const QString &job);

    QDBusConnection m_connection;
    bool m_listening = false;
    // The job of each notification still on the screen.
    QHash<uint, QString> m_jobs;
};
