#include "harness/FuzzClock.h"

QDateTime FuzzClock::startTime()
{
    // A Monday a few weeks before the spring daylight-saving change, so that inputs can walk
    // the clock across it.
    return QDateTime(QDate(2024, 3, 4), QTime(12, 0));
}

void FuzzClock::restart()
{
    m_now = startTime();
    m_monotonicMs = StartMonotonicMs;
}

void FuzzClock::advance(qint64 ms)
{
    m_now = m_now.addMSecs(ms);
    m_monotonicMs += ms;
}
