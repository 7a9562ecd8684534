#include "FakeClock.h"

// The global clock points at this object from construction until destruction.
FakeClock::FakeClock(const QDateTime &start) : m_now(start)
{
    Clock::install(this);
}

FakeClock::~FakeClock()
{
    Clock::install(nullptr);
}

void FakeClock::advance(qint64 ms)
{
    m_now = m_now.addMSecs(ms);
    m_monotonicMs += ms;
}
