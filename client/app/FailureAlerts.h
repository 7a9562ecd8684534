#pragma once

#include "net/FailureNotices.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

class DesktopNotifier;
class JobDocument;
class MainWindow;
class ServerSession;

// Tells the user when a use of a job fails while the client is connected: FailureNotices
// decides what is news, the desktop's notifications show it, and where the desktop has no
// notification service the tray icon does. Quiet when the client's switch is off, and for
// each job whose own "Notify me when it fails" is off: the job list says so. A service that
// never says so in its list may predate it; there the jobs the client has seen switched off
// (in an Edit answer or a job it submitted), kept in its settings per server, stay quiet.
class FailureAlerts : public QObject
{
    Q_OBJECT

public:
    // notifier: nullptr makes one on the session bus. Both live as long as the window.
    FailureAlerts(MainWindow *window, DesktopNotifier *notifier = nullptr);

    FailureNotices *notices() { return &m_notices; }
    DesktopNotifier *notifier() const { return m_notifier; }
    // Whether notices about job are wanted now.
    bool wanted(const QString &job) const;

    // The text that tells servers apart: where the session connects to.
    static QString serverKey(const ServerSession *session);

signals:
    // The user chose "Show history" on a notice; the window is shown by then.
    void historyRequested(const QString &job);

private:
    void noteChoice(const JobDocument &job, const QString &oldName = QString());
    QString quietKey(const QString &job) const;
    // The run history's question and answer, on the session's own connection.
    void wireHistory(ServerSession *session);

    QPointer<MainWindow> m_window;
    FailureNotices m_notices;
    DesktopNotifier *m_notifier = nullptr;
    // Jobs whose own choice is not to be told, as "server TAB job".
    QSet<QString> m_quiet;
};
