/*
 * Builds one clock snapshot per pass, with the UTC offset derived from its own fields.
 */
#include "triggers/EvaluationContext.h"

#include "base/Clock.h"

EvaluationContext EvaluationContext::fromClock()
{
    const Clock &clock = Clock::current();
    return at(clock.now(), clock.monotonicMs());
}

EvaluationContext EvaluationContext::at(const QDateTime &now, qint64 monotonicMs)
{
    EvaluationContext context;
    context.now = now;
    context.nowMs = now.toMSecsSinceEpoch();
    context.today = now.date();
    context.timeOfDay = now.time();
    context.monotonicMs = monotonicMs;
    // From the fields already at hand rather than through another zone lookup.
    constexpr qint64 DayMs = 86'400'000;
    constexpr qint64 UnixEpochJulianDay = 2'440'588;
    if (context.today.isValid())
        context.utcOffsetMs = (context.today.toJulianDay() - UnixEpochJulianDay) * DayMs +
                              context.timeOfDay.msecsSinceStartOfDay() - context.nowMs;
    return context;
}
