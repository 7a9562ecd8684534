/*
 * Times spans on the current Clock's monotonic milliseconds; restart hands back the span just
 * ended and starts the next at once.
 */
#include "base/Stopwatch.h"

#include "base/Clock.h"

void Stopwatch::start()
{
    m_startMs = Clock::current().monotonicMs();
}

qint64 Stopwatch::restart()
{
    return restart(Clock::current().monotonicMs());
}

qint64 Stopwatch::restart(qint64 monotonicMs)
{
    // Before any start, nothing has elapsed: 0.
    const qint64 elapsedMs = isValid() ? monotonicMs - m_startMs : 0;
    m_startMs = monotonicMs;
    return elapsedMs;
}

qint64 Stopwatch::elapsed() const
{
    return isValid() ? Clock::current().monotonicMs() - m_startMs : 0;
}
