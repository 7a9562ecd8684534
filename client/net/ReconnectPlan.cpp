/*
 * Drives the connection as a state machine over Phase. User events, connection events and periodic
 * tick() calls move the phase, and each returns a Step the caller must carry out. m_attempt counts
 * failed tries for the doubling pause, and m_startedMs marks when the current attempt or look
 * began. m_established records whether the service answered during it.
 */
#include "net/ReconnectPlan.h"

#include <algorithm>

qint64 ReconnectPlan::pauseBefore(int attempt)
{
    if (attempt <= 1)
        return FirstPauseMs;
    // Doubling stops long before the shift could overflow.
    const int doublings = std::min(attempt - 1, 16);
    // Attempt 3 waits 1000 << 2 = 4000 ms; attempt 7 would wait 64000 ms and is cut to 60000.
    return std::min(FirstPauseMs << doublings, LongestPauseMs);
}

void ReconnectPlan::userConnects(qint64 now)
{
    m_phase = Phase::Connecting;
    m_attempt = 0;
    m_startedMs = now;
    m_established = false;
}

void ReconnectPlan::userStops()
{
    m_phase = Phase::Off;
    m_attempt = 0;
}

void ReconnectPlan::refused()
{
    userStops();
}

void ReconnectPlan::established(qint64)
{
    // The answer is noted in any phase; shown() reads it to tell whether a look got through.
    m_established = true;
    if (m_phase == Phase::Connecting || m_phase == Phase::Trying) {
        m_phase = Phase::Up;
        m_attempt = 0;
    }
}

ReconnectPlan::Step ReconnectPlan::startAttempt(qint64 now)
{
    m_phase = Phase::Trying;
    m_startedMs = now;
    m_established = false;
    return Step::Connect;
}

ReconnectPlan::Step ReconnectPlan::rest(qint64 nextLook)
{
    // This is taken before the phase changes: only these phases hold or are making a connection,
    // so only they need a Disconnect.
    const bool connected = m_phase == Phase::Up || m_phase == Phase::Trying || m_phase == Phase::LookingIn;
    m_phase = Phase::Resting;
    m_attempt = 0;
    m_dueMs = nextLook;
    return connected ? Step::Disconnect : Step::Nothing;
}

ReconnectPlan::Step ReconnectPlan::lost(qint64 now)
{
    switch (m_phase) {
    case Phase::Up:
        // While hidden, a lost connection is not retried; it waits for the next look.
        if (m_hidden)
            return rest(now + LookInIntervalMs);
        m_phase = Phase::Waiting;
        m_attempt = 1;
        m_dueMs = now + pauseBefore(m_attempt);
        return Step::Nothing;
    case Phase::Trying:
        m_phase = Phase::Waiting;
        ++m_attempt;
        m_dueMs = now + pauseBefore(m_attempt);
        return Step::Nothing;
    case Phase::Connecting:
        // The user sees that the attempt failed and decides.
        m_phase = Phase::Off;
        return Step::Nothing;
    case Phase::LookingIn:
        // The next look counts from when this one began, which keeps looks a minute apart however
        // long each lasted.
        rest(m_startedMs + LookInIntervalMs);
        return Step::Nothing;
    case Phase::Off:
    case Phase::Waiting:
    case Phase::Resting:
        return Step::Nothing;
    }
    return Step::Nothing;
}

ReconnectPlan::Step ReconnectPlan::hidden(qint64 now, bool mayLetGo)
{
    m_hidden = true;
    switch (m_phase) {
    case Phase::Up:
        return mayLetGo ? rest(now + LookInIntervalMs) : Step::Nothing;
    case Phase::Waiting:
    case Phase::Trying:
        // The looks in take over from the attempts.
        return rest(now + LookInIntervalMs);
    default:
        return Step::Nothing;
    }
}

ReconnectPlan::Step ReconnectPlan::shown(qint64 now)
{
    m_hidden = false;
    if (m_phase == Phase::Resting) {
        m_attempt = 1;
        return startAttempt(now);
    }
    if (m_phase == Phase::LookingIn) {
        // A look that got an answer is simply kept. Otherwise it becomes attempt 1 under way, and
        // its start time is kept, so the attempt limit counts from the look's start.
        if (m_established) {
            m_phase = Phase::Up;
            m_attempt = 0;
        } else {
            m_phase = Phase::Trying;
            m_attempt = 1;
        }
    }
    return Step::Nothing;
}

ReconnectPlan::Step ReconnectPlan::tick(qint64 now, bool mayLetGo)
{
    switch (m_phase) {
    case Phase::Waiting:
        return now >= m_dueMs ? startAttempt(now) : Step::Nothing;
    case Phase::Trying:
        // After 15 s without an answer the attempt counts as failed: the caller drops it and the
        // next pause doubles.
        if (now - m_startedMs < AttemptLimitMs)
            return Step::Nothing;
        m_phase = Phase::Waiting;
        ++m_attempt;
        m_dueMs = now + pauseBefore(m_attempt);
        return Step::Disconnect;
    case Phase::Resting:
        if (now < m_dueMs)
            return Step::Nothing;
        m_phase = Phase::LookingIn;
        m_startedMs = now;
        m_established = false;
        return Step::Connect;
    case Phase::LookingIn:
        return now - m_startedMs >= LookInLimitMs ? rest(m_startedMs + LookInIntervalMs) : Step::Nothing;
    case Phase::Up:
        // An editor whose changes kept the connection may have let them go since.
        return m_hidden && mayLetGo ? rest(now + LookInIntervalMs) : Step::Nothing;
    case Phase::Off:
    case Phase::Connecting:
        return Step::Nothing;
    }
    return Step::Nothing;
}

ReconnectPlan::Step ReconnectPlan::tryNow(qint64 now)
{
    // This skips the pause only while waiting; in any other phase it does nothing.
    return m_phase == Phase::Waiting ? startAttempt(now) : Step::Nothing;
}

ReconnectPlan::Step ReconnectPlan::lookDone()
{
    return m_phase == Phase::LookingIn ? rest(m_startedMs + LookInIntervalMs) : Step::Nothing;
}
