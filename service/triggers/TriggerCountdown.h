#pragma once

#include "base/Stopwatch.h"
#include "triggers/TriggerBase.h"

// Fires after a fixed period, then starts over. The period is measured on the steady
// clock, so changes of the wall clock neither shorten nor stretch it.
class TriggerCountdown : public TriggerBase
{
    Q_OBJECT

public:
    explicit TriggerCountdown(QObject *parent = nullptr);

    void arm(const EvaluationContext &context) override;

    // Days, Hours, Minutes and Seconds as one period in milliseconds.
    qint64 periodMs() const { return m_periodMs; }
    qint64 remainingMs() const { return m_remaining; }

protected:
    void load() override;
    bool condition(const EvaluationContext &context) override;
    qint64 msUntilConditionDue(const EvaluationContext &context) const override;
    qint64 msUntilDueAfterPause(const EvaluationContext &context, qint64 pauseLeftMs) const override;
    void rearmAfterPause(const EvaluationContext &context, qint64 sinceMs) override;

private:
    void restartPeriod(const EvaluationContext &context);

    qint64 m_periodMs = 0;
    qint64 m_remaining = 0;
    bool m_armed = false;
    Stopwatch m_countdownClock;
};
