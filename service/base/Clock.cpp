/*
 * Gives the local time and a monotonic millisecond count, from the clock passed to install when
 * there is one, otherwise from a built-in system clock.
 */
#include "base/Clock.h"

#include <QElapsedTimer>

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
    // The timer starts on the first call, so counts run from then.
    static QElapsedTimer origin = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return origin.elapsed();
}

const Clock &Clock::current()
{
    return g_installed ? *g_installed : systemClock();
}

void Clock::install(const Clock *clock)
{
    g_installed = clock;
}
