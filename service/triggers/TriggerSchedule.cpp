#include "triggers/TriggerSchedule.h"

#include "common/ValueEncoding.h"
#include "protocol/RunTimes.h"

TriggerSchedule::TriggerSchedule(QObject *parent) : TriggerBase(parent) {}

void TriggerSchedule::load()
{
    TriggerBase::load();
    m_mode = ValueEncoding::readInt(field(QStringLiteral("Mode")));
    m_time = ValueEncoding::readTime(field(QStringLiteral("Time")));
    m_date = ValueEncoding::readDate(field(QStringLiteral("Date")));
    m_triggerMissed = ValueEncoding::readBool(field(QStringLiteral("TriggerMissed")));
    if (m_mode == OneTime) {
        // One use, unless the moment has had its firing already: a trigger saved between its
        // firing and the evaluation that disables it would fire for the same moment again
        // when the service starts next.
        const QDateTime target = ValueEncoding::localDateTime(m_date, m_time);
        const bool fired = target.isValid() && hasLastTriggerEvent() &&
                           lastTriggerEventMs() >= target.toMSecsSinceEpoch() - WindowLateMs;
        setUses(fired ? 0 : 1, false);
    }
    m_days = RunTimes::weekdays(fields());
    m_plannedDay = QDate();
}

void TriggerSchedule::arm(const EvaluationContext &) {}

bool TriggerSchedule::condition(const EvaluationContext &context)
{
    // Without a time (or, once only, without a date) there is no moment to wait for.
    if (!m_time.isValid() || (!isWeekly() && !m_date.isValid()) || !context.today.isValid()) {
        clearNextRun();
        return false;
    }
    // Re-planned daily, and whenever the zone moves local time against UTC: the targets
    // are local times, so a change of the machine's zone moves them.
    if (!isPlannedFor(context))
        planDay(context);
    return isWeekly() ? weeklyCondition(context) : oneTimeCondition(context);
}

void TriggerSchedule::planDay(const EvaluationContext &context)
{
    const QDate &today = context.today;
    m_plannedDay = today;
    m_plannedOffsetMs = context.utcOffsetMs;
    if (!isWeekly()) {
        m_oneTimeTargetMs = ValueEncoding::localDateTime(m_date, m_time).toMSecsSinceEpoch();
        return;
    }

    // No weekday selected means every day.
    const int weekday = today.dayOfWeek();
    m_todaySelected = RunTimes::isSelected(m_days, weekday);
    const int laterOffset = RunTimes::nextWeekdayOffset(m_days, weekday);

    m_onlyToday = true;
    for (int offset = 1; offset < 7; ++offset) {
        if (m_days[(weekday - 1 + offset) % 7])
            m_onlyToday = false;
    }
    // Resolved through the zone rules of each day, so a target on a day when the clocks
    // change lands on the right instant, and a time the clock skips becomes the jump.
    m_todayTargetMs = ValueEncoding::localDateTime(today, m_time).toMSecsSinceEpoch();
    m_laterTargetMs = ValueEncoding::localDateTime(today.addDays(laterOffset), m_time).toMSecsSinceEpoch();
}

bool TriggerSchedule::firedFor(qint64 targetMs) const
{
    // The window opens WindowEarlyMs before the target; the document keeps whole seconds,
    // so a firing read back may look up to a second earlier than it was.
    return hasLastTriggerEvent() && lastTriggerEventMs() >= targetMs - WindowLateMs &&
           lastTriggerEventMs() <= targetMs + WindowLateMs;
}

qint64 TriggerSchedule::msUntilConditionDue(const EvaluationContext &context) const
{
    if (!m_time.isValid() || (!isWeekly() && !m_date.isValid()) || !context.today.isValid())
        return NeverDue;
    // Not planned for this day or this zone yet: the next check plans it.
    if (!isPlannedFor(context))
        return 0;
    // Until the window opens; inside it (held back by Start, say) until it closes, when
    // the target moves on or a missed moment is made up for. A weekly window opens at
    // WindowEarlyMs before the target, a one-time window just after that.
    const qint64 msecsTo = m_targetMs - context.nowMs;
    const qint64 opensIn = isWeekly() ? msecsTo - WindowEarlyMs : msecsTo - WindowEarlyMs + 1;
    if (opensIn > 0)
        return opensIn;
    return msecsTo + WindowLateMs + (isWeekly() ? 0 : 1);
}

qint64 TriggerSchedule::msUntilDueAfterPause(const EvaluationContext &context, qint64 pauseLeftMs) const
{
    // Fired for the moment it looked at: the next is on a later day, and a sleeping service
    // need not wake before its window just to see that.
    if (isWeekly() && isPlannedFor(context) && m_targetMs != m_laterTargetMs && firedFor(m_targetMs))
        return qMax(pauseLeftMs, m_laterTargetMs - WindowEarlyMs - context.nowMs);
    return TriggerBase::msUntilDueAfterPause(context, pauseLeftMs);
}

bool TriggerSchedule::weeklyCondition(const EvaluationContext &context)
{
    const bool firedToday = hasLastTriggerEvent() && lastTriggerDate() == context.today;
    const bool todayDone = !m_todaySelected || firedToday || firedFor(m_todayTargetMs);
    // Today's moment stays the target until its window has closed, so a check that comes
    // late still catches it.
    const bool todayOpen = !todayDone && context.nowMs - m_todayTargetMs < WindowLateMs;
    const qint64 targetMs = todayOpen ? m_todayTargetMs : m_laterTargetMs;
    m_targetMs = targetMs;
    m_msecsTo = targetMs - context.nowMs;
    setNextRunMs(targetMs);

    // Once a calendar day; and once per moment, which matters for a time just after
    // midnight that fired early on the day before.
    if (firedToday || firedFor(targetMs))
        return false;
    if (m_msecsTo > -WindowLateMs && m_msecsTo <= WindowEarlyMs)
        return true;
    // Today's moment has gone by without a firing and no other selected weekday comes
    // within the next six days: make up for it once. A moment before Start is not owed.
    if (m_triggerMissed && m_onlyToday && !todayDone && !todayOpen)
        return !(hasStart() && m_todayTargetMs < startMs());
    return false;
}

bool TriggerSchedule::oneTimeCondition(const EvaluationContext &context)
{
    const qint64 targetMs = m_oneTimeTargetMs;
    m_targetMs = targetMs;
    m_msecsTo = targetMs - context.nowMs;
    setNextRunMs(targetMs);

    // Mode 1 ends through its single use. Other one-time modes keep the uses of the
    // document, which must not let the one moment fire more than once.
    if (m_mode != OneTime && hasLastTriggerEvent() && lastTriggerEventMs() >= targetMs - WindowLateMs) {
        setEnabled(false);
        clearNextRun();
        return false;
    }

    bool missed = false;
    if (m_msecsTo < -WindowLateMs) {
        // A moment before Start could never fire; it is not made up for either.
        missed = m_triggerMissed && !(hasStart() && targetMs < startMs());
        setEnabled(missed);
        clearNextRun();
    }
    return missed || (m_msecsTo > -WindowLateMs && m_msecsTo < WindowEarlyMs);
}
