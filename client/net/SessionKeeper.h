#pragma once

#include "net/FailureWatch.h"
#include "net/ReconnectPlan.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class ServerSession;
class SessionClock;

// Carries out the ReconnectPlan on the window's session: tries a lost connection again,
// lets the connection go while the window is hidden and looks in now and then for jobs
// that failed meanwhile. It moves on the session's refresh ticks, reading the time from
// its clock.
class SessionKeeper : public QObject
{
    Q_OBJECT

public:
    explicit SessionKeeper(ServerSession *session, QObject *parent = nullptr);

    // Not owned; nullptr brings back the system's.
    void setClock(const SessionClock *clock);
    // Whether nothing unsaved depends on the connection, so that a hidden window may let it go.
    void setLetGoCheck(std::function<bool()> mayLetGo) { m_mayLetGo = std::move(mayLetGo); }

    const ReconnectPlan &plan() const { return m_plan; }
    // What the status bar says about the connection; empty when there is nothing to say.
    QString statusText() const;
    // Whether "Try now" and "Stop trying" mean anything now.
    bool isRetrying() const;

public slots:
    void windowHidden();
    void windowShown();
    void tryNow();
    void stopTrying();
    void onTick();

signals:
    void statusChanged(const QString &text);
    // A job ended in a failure while the client was not connected: "Backup failed (exit 3)".
    void failureNoticed(const QString &text);

private:
    qint64 now() const;
    bool mayLetGo() const { return !m_mayLetGo || m_mayLetGo(); }
    void apply(ReconnectPlan::Step step);
    void onJobList(const QString &text);
    void updateStatus();

    QPointer<ServerSession> m_session;
    const SessionClock *m_clock = nullptr;
    std::function<bool()> m_mayLetGo;
    ReconnectPlan m_plan;
    FailureWatch m_watch;
    QString m_status;
    // Why the client stopped trying by itself, until the user connects again.
    QString m_gaveUp;
};
