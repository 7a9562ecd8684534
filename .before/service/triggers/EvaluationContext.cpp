/*
 * Builds a pass's context from one wall-clock moment and a steady millisecond count; epoch
 * milliseconds, date and time of day all come from that same moment, so they agree.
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
    return context;
}
