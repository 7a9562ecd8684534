#pragma once

#include <QtGlobal>

// When the client holds the service's one client connection, and when it tries to get it
// back. A connection that worked and was lost is tried again after a pause that doubles
// from one second up to a minute; a connection the user ended, or one the service turned
// away, is not. While the window is hidden the client lets the connection go, so that other
// tools can use it, and looks in briefly at most once a minute. Pure rules: every event
// comes with the time, and what to do is the answer.
class ReconnectPlan
{
public:
    static constexpr qint64 FirstPauseMs = 1000;
    static constexpr qint64 LongestPauseMs = 60000;
    // An attempt that has not come through by then is given up and counted as failed.
    static constexpr qint64 AttemptLimitMs = 15000;
    static constexpr qint64 LookInIntervalMs = 60000;
    // The longest a look holds the connection.
    static constexpr qint64 LookInLimitMs = 10000;

    enum class Phase {
        Off,        // not wanted: never connected, ended by the user, or turned away
        Connecting, // the user's own attempt
        Up,         // connected, and the service answers
        Waiting,    // lost; the next attempt is due at dueMs()
        Trying,     // an attempt of our own is under way
        Resting,    // hidden and let go; the next look is due at dueMs()
        LookingIn,  // hidden, connected for a look at the job list
    };
    enum class Step { Nothing, Connect, Disconnect };

    // The pause before attempt n (from 1): 1, 2, 4, ... seconds, at most a minute.
    static qint64 pauseBefore(int attempt);

    Phase phase() const { return m_phase; }
    // The attempt waited for or under way, from 1; 0 when there is none.
    int attempt() const { return m_attempt; }
    qint64 dueMs() const { return m_dueMs; }
    bool isHidden() const { return m_hidden; }

    void userConnects(qint64 now);
    // The user ended the connection or stopped the attempts.
    void userStops();
    // The service refused the password or the connection for good.
    void refused();
    // The service answered on the connection: it works.
    void established(qint64 now);
    // The connection ended, or an attempt failed.
    Step lost(qint64 now);
    // mayLetGo: nothing unsaved depends on the connection.
    Step hidden(qint64 now, bool mayLetGo);
    Step shown(qint64 now);
    Step tick(qint64 now, bool mayLetGo);
    Step tryNow(qint64 now);
    // The look has read what it came for.
    Step lookDone();

private:
    Step rest(qint64 nextLook);
    Step startAttempt(qint64 now);

    Phase m_phase = Phase::Off;
    int m_attempt = 0;
    qint64 m_dueMs = 0;
    qint64 m_startedMs = 0;
    bool m_hidden = false;
    bool m_established = false;
};
