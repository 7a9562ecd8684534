/*
 * Reads a steady millisecond count; system() hands out one shared clock for callers without their
 * own.
 */
#include "net/SessionClock.h"

#include <chrono>

qint64 SessionClock::nowMs() const
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

const SessionClock &SessionClock::system()
{
    static const SessionClock clock;
    return clock;
}
