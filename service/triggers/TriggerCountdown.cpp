#include "triggers/TriggerCountdown.h"

#include "protocol/RunTimes.h"

TriggerCountdown::TriggerCountdown(QObject *parent) : TriggerBase(parent) {}

void TriggerCountdown::load()
{
    TriggerBase::load();

    // The fields change only through a new field map, which loads again, so reading
    // them once here is the same as reading them at every arming. A negative period would
    // put the next run in the past; it fires like an empty one.
    m_periodMs = RunTimes::countdownPeriodMs(fields());
    m_armed = false;
}

void TriggerCountdown::arm(const EvaluationContext &context)
{
    restartPeriod(context);
    m_countdownClock.start(context.monotonicMs);
    m_armed = true;
}

qint64 TriggerCountdown::msUntilDueAfterPause(const EvaluationContext &, qint64 pauseLeftMs) const
{
    // A whole period after the pause; the check that comes then re-arms and fires at once.
    return pauseLeftMs + m_periodMs;
}

void TriggerCountdown::rearmAfterPause(const EvaluationContext &context, qint64 sinceMs)
{
    // The cycle is the period plus the pause, whenever the check that ends the pause comes.
    arm(context);
    m_remaining -= sinceMs;
    setNextRunMs(context.nowMs + m_remaining);
}

bool TriggerCountdown::condition(const EvaluationContext &context)
{
    // Never armed: count from now rather than fire at once.
    if (!m_armed)
        arm(context);

    if (m_remaining <= 0) {
        restartPeriod(context);
        return true;
    }
    m_remaining -= m_countdownClock.restart(context.monotonicMs);
    setNextRunMs(context.nowMs + m_remaining);
    return false;
}

qint64 TriggerCountdown::msUntilConditionDue(const EvaluationContext &context) const
{
    // A run-out period fires at the check after the one that counted it down.
    if (!m_armed)
        return 0;
    return m_remaining - m_countdownClock.elapsed(context.monotonicMs);
}

void TriggerCountdown::restartPeriod(const EvaluationContext &context)
{
    m_remaining = m_periodMs;
    setNextRunMs(context.nowMs + m_remaining);
}
