#pragma once

#include <QtGlobal>

// Where the connection's keeper reads the time: a steady count of milliseconds that never
// jumps with the wall clock. Tests hand the keeper a clock of their own and move it on by
// hand, so that pauses of a minute pass without waiting.
class SessionClock
{
public:
    virtual ~SessionClock() = default;
    virtual qint64 nowMs() const;

    static const SessionClock &system();
};
