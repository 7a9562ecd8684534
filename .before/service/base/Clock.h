#pragma once

#include <QDateTime>

// The service's one source of time. Everything that asks "what time is it" goes
// through Clock::current(), so tests can install a clock of their own and run any
// trigger at any date, in any time zone, without sleeping.
class Clock
{
public:
    virtual ~Clock() = default;

    // Local wall-clock date and time.
    virtual QDateTime now() const;
    // Milliseconds since boot, time spent in suspend included; never jumps with the wall clock.
    virtual qint64 monotonicMs() const;

    static const Clock &current();
    // Installs a clock (not owned); nullptr restores the system clock.
    static void install(const Clock *clock);
};
