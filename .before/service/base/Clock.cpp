#include "base/Clock.h"

#include <ctime>

namespace {

const Clock *g_installed = nullptr;

const Clock &systemClock()
{
    static const Clock clock;
    return clock;
}

} // namespace

QDateTime Clock::now() const
{
    return QDateTime::currentDateTime();
}

qint64 Clock::monotonicMs() const
{
    // The boot-time clock goes on while the machine sleeps: a two-hour countdown armed
    // before an eight-hour suspend has run out when the machine wakes.
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

const Clock &Clock::current()
{
    return g_installed ? *g_installed : systemClock();
}

void Clock::install(const Clock *clock)
{
    g_installed = clock;
}
