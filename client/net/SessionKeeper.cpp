/*
 * Links the session's signals to a ReconnectPlan and carries out the plan's steps on the session.
 * Every signal, window change, button and refresh tick first moves the plan on with the current
 * time. It then applies the Step the plan returns, as reconnect() or letGo(), and finally calls
 * updateStatus(). The plan, the FailureWatch baseline and m_gaveUp are the shared state.
 * statusText() reads them after each change, so the status bar always follows the plan's latest
 * phase.
 */
#include "net/SessionKeeper.h"

#include "net/ServerSession.h"
#include "net/SessionClock.h"

#include <algorithm>

SessionKeeper::SessionKeeper(ServerSession *session, QObject *parent)
    : QObject(parent), m_session(session), m_clock(&SessionClock::system())
{
    // A new connection by the user clears the reason for giving up, so the Off phase shows no
    // stale refusal.
    connect(session, &ServerSession::connectAsked, this, [this] {
        m_gaveUp.clear();
        m_plan.userConnects(now());
        updateStatus();
    });
    connect(session, &ServerSession::disconnectAsked, this, &SessionKeeper::stopTrying);
    connect(session, &ServerSession::connectionChanged, this, [this](bool connected) {
        if (!connected)
            apply(m_plan.lost(now()));
        updateStatus();
    });
    // A connection counts as established only when the first usage answer arrives, not on
    // connectionChanged(true).
    connect(session, &ServerSession::usageReceived, this, [this] {
        if (m_plan.phase() != ReconnectPlan::Phase::Up)
            m_plan.established(now());
        updateStatus();
    });
    connect(session, &ServerSession::jobListChanged, this, &SessionKeeper::onJobList);
    // Turned away for good: trying again would only be turned away again.
    const auto refused = [this] {
        m_plan.refused();
        updateStatus();
    };
    connect(session, &ServerSession::authorizationFailed, this, refused);
    connect(session, &ServerSession::tooManyAttempts, this, refused);
    connect(session, &ServerSession::remoteAccessDisabled, this, refused);
    // A refusal that is not final, such as another client holding the service, leaves the plan
    // trying.
    connect(session, &ServerSession::automaticAttemptRefused, this, [this, refused](bool final) {
        if (!final)
            return;
        m_gaveUp = tr("Not connected: the service turned the new connection away. Connect again to sign in.");
        refused();
    });
    connect(&session->refreshTimer(), &QTimer::timeout, this, &SessionKeeper::onTick);
}

void SessionKeeper::setClock(const SessionClock *clock)
{
    // m_clock is never null after this, so now() reads it without a check.
    m_clock = clock ? clock : &SessionClock::system();
}

qint64 SessionKeeper::now() const
{
    return m_clock->nowMs();
}

void SessionKeeper::windowHidden()
{
    apply(m_plan.hidden(now(), mayLetGo()));
    updateStatus();
}

void SessionKeeper::windowShown()
{
    apply(m_plan.shown(now()));
    updateStatus();
}

void SessionKeeper::tryNow()
{
    apply(m_plan.tryNow(now()));
    updateStatus();
}

void SessionKeeper::stopTrying()
{
    // An attempt under way is called off too: what the user stopped must not come back.
    const bool attempting = m_plan.phase() == ReconnectPlan::Phase::Trying;
    m_plan.userStops();
    if (attempting && m_session)
        m_session->letGo();
    updateStatus();
}

void SessionKeeper::onTick()
{
    apply(m_plan.tick(now(), mayLetGo()));
    updateStatus();
}

void SessionKeeper::apply(ReconnectPlan::Step step)
{
    // A session already destroyed makes every step a no-op; any step other than Connect or
    // Disconnect does nothing.
    if (!m_session)
        return;
    if (step == ReconnectPlan::Step::Connect)
        m_session->reconnect();
    else if (step == ReconnectPlan::Step::Disconnect)
        m_session->letGo();
}

void SessionKeeper::onJobList(const QString &text)
{
    // Outside a look-in, a list only moves the baseline that later failures are measured against.
    if (m_plan.phase() != ReconnectPlan::Phase::LookingIn) {
        m_watch.remember(text);
        return;
    }
    for (const QString &failure : m_watch.newFailures(text))
        emit failureNoticed(failure);
    // After a look-in reports its failures, its step is applied, which may let the connection go
    // again.
    apply(m_plan.lookDone());
    updateStatus();
}

bool SessionKeeper::isRetrying() const
{
    // While the window is hidden, the controls for trying again are not offered, even though the
    // plan waits or tries.
    return !m_plan.isHidden() &&
           (m_plan.phase() == ReconnectPlan::Phase::Waiting || m_plan.phase() == ReconnectPlan::Phase::Trying);
}

QString SessionKeeper::statusText() const
{
    if (m_plan.phase() == ReconnectPlan::Phase::Off)
        return m_gaveUp;
    if (!isRetrying())
        return QString();
    if (m_plan.phase() == ReconnectPlan::Phase::Trying)
        return tr("Connection lost; trying to connect again (attempt %1)").arg(m_plan.attempt());
    // Rounds up to whole seconds: 1500 ms left gives (1500+999)/1000 = 2 s, and a time already
    // past gives 0 s.
    const qint64 seconds = (std::max<qint64>(m_plan.dueMs() - now(), 0) + 999) / 1000;
    return tr("Connection lost; trying again in %1 s (attempt %2)").arg(seconds).arg(m_plan.attempt());
}

void SessionKeeper::updateStatus()
{
    const QString text = statusText();
    // This is called on every 250 ms tick, so a signal goes out only when the text really changes.
    if (text == m_status)
        return;
    m_status = text;
    emit statusChanged(text);
}
