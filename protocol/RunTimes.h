#pragma once

#include "protocol/JobDocument.h"

#include <QDateTime>
#include <QList>

#include <array>

// When the time triggers fire, from the fields of their job document: the rules the service
// fires by and the client previews with, in one place. Pure computation on local time.
class RunTimes
{
public:
    using Weekdays = std::array<bool, 7>; // Monday first

    // However short its period and pause, a trigger fires no more often than the service's
    // heartbeat checks a watched machine: a countdown of 0 must not keep the processor busy.
    static constexpr qint64 MinFiringGapMs = 250;

    // Days, Hours, Minutes and Seconds as one period; a negative sum counts as 0. Any 32-bit
    // field values fit: 2^31 days are about 1.9e17 ms.
    static qint64 countdownPeriodMs(const AttributeMap &fields);
    // Day1 (Monday) to Day7 (Sunday).
    static Weekdays weekdays(const AttributeMap &fields);
    // Days from weekday (1 Monday .. 7 Sunday) to the next selected weekday after it, 1 to 7;
    // no day selected counts as every day.
    static int nextWeekdayOffset(const Weekdays &days, int weekday);
    static bool isSelected(const Weekdays &days, int weekday);

    // The next moments, at most count, at which a Countdown or ScheduleTime trigger with these
    // fields fires when armed at now: no moment before Start, none at or after Expire, no more
    // than the uses left (unless unlimited), none within the pause after a use. Empty for
    // other kinds and for a schedule that cannot fire.
    static QList<QDateTime> upcoming(const QString &type, const AttributeMap &fields, const QDateTime &now, int count);
};
