#pragma once

#include "protocol/RunTimes.h"
#include "triggers/TriggerBase.h"

#include <QDate>
#include <QTime>

#include <array>

// Fires on selected weekdays at a time of day, or once at a date and time.
//
// A check runs four times a second for every trigger, so nothing here builds local
// date-times or converts zones per check: the targets are worked out as epoch
// milliseconds once per calendar day, and a check only compares integers.
class TriggerSchedule : public TriggerBase
{
    Q_OBJECT

public:
    enum Mode { Weekly = 0, OneTime = 1 };

    // Firing window around a target: from WindowEarlyMs before it to WindowLateMs after it.
    static constexpr qint64 WindowEarlyMs = 1'000;
    static constexpr qint64 WindowLateMs = 2'000;

    explicit TriggerSchedule(QObject *parent = nullptr);

    void arm(const EvaluationContext &context) override;

    int mode() const { return m_mode; }
    bool isWeekly() const { return m_mode == Weekly; }
    QTime time() const { return m_time; }
    QDate date() const { return m_date; }
    bool triggerMissed() const { return m_triggerMissed; }
    // Day 1 is Monday, day 7 Sunday.
    bool day(int dayOfWeek) const { return dayOfWeek >= 1 && dayOfWeek <= 7 && m_days[dayOfWeek - 1]; }
    // Milliseconds from the last check to the target it looked at.
    qint64 msecsTo() const { return m_msecsTo; }

protected:
    void load() override;
    bool condition(const EvaluationContext &context) override;
    qint64 msUntilConditionDue(const EvaluationContext &context) const override;
    qint64 msUntilDueAfterPause(const EvaluationContext &context, qint64 pauseLeftMs) const override;

private:
    bool weeklyCondition(const EvaluationContext &context);
    bool oneTimeCondition(const EvaluationContext &context);
    void planDay(const EvaluationContext &context);
    bool isPlannedFor(const EvaluationContext &context) const
    {
        return context.today == m_plannedDay && context.utcOffsetMs == m_plannedOffsetMs;
    }
    // Whether the last firing belongs to the window of the target at targetMs.
    bool firedFor(qint64 targetMs) const;

    int m_mode = Weekly;
    RunTimes::Weekdays m_days{};
    bool m_triggerMissed = false;
    QTime m_time;
    QDate m_date;
    qint64 m_msecsTo = 0;

    // Targets as planned for m_plannedDay.
    QDate m_plannedDay;
    qint64 m_plannedOffsetMs = 0;
    qint64 m_oneTimeTargetMs = 0;
    bool m_todaySelected = false; // today's time is a target (no weekday selected counts as all)
    bool m_onlyToday = false;     // no selected weekday other than today: the missed rule applies
    qint64 m_todayTargetMs = 0;
    qint64 m_laterTargetMs = 0; // the first target on a later day
    qint64 m_targetMs = 0;      // the target the last check looked at
};
