/*
 * Computes the moments at which Countdown and ScheduleTime triggers fire, from the string fields
 * of their job document and local time. upcoming picks the kind and clamps the count to the uses
 * left, then walks forward from now. Each candidate moment goes through one filter, which skips
 * moments before Start and within the pause after the last kept moment, and stops at Expire or at
 * count. The weekday helpers treat an empty selection as every day.
 */
#include "protocol/RunTimes.h"

#include "common/ValueEncoding.h"

#include <algorithm>

namespace {

// Looks the field up by its Latin-1 name and decodes it with the shared integer reading.
qint64 readInt(const AttributeMap &fields, const char *name)
{
    return ValueEncoding::readInt(fields.value(QLatin1String(name)));
}

} // namespace

qint64 RunTimes::countdownPeriodMs(const AttributeMap &fields)
{
    // Days 1, Hours 2, Minutes 0, Seconds 30 gives 86400 + 7200 + 30 = 93630 s.
    const qint64 seconds = readInt(fields, "Days") * 86'400 + readInt(fields, "Hours") * 3'600 +
                           readInt(fields, "Minutes") * 60 + readInt(fields, "Seconds");
    // 93630 s becomes 93,630,000 ms; a negative total becomes 0.
    return qMax<qint64>(seconds * 1'000, 0);
}

RunTimes::Weekdays RunTimes::weekdays(const AttributeMap &fields)
{
    Weekdays days{};
    // Field DayN fills index N-1, so Day1 lands at index 0.
    for (int day = 1; day <= 7; ++day)
        days[day - 1] = ValueEncoding::readBool(fields.value(QStringLiteral("Day%1").arg(day)));
    return days;
}

bool RunTimes::isSelected(const Weekdays &days, int weekday)
{
    const bool anyDay = std::find(days.begin(), days.end(), true) != days.end();
    // A weekday outside 1..7 is never selected, even when no day is.
    return weekday >= 1 && weekday <= 7 && (!anyDay || days[weekday - 1]);
}

int RunTimes::nextWeekdayOffset(const Weekdays &days, int weekday)
{
    // Wraps Sunday to Monday: from weekday 7, offset 1 gives (6 + 1) % 7 + 1 = 1. When only the
    // starting weekday is selected, no offset up to 6 matches and 7 is returned.
    for (int offset = 1; offset < 7; ++offset) {
        if (isSelected(days, (weekday - 1 + offset) % 7 + 1))
            return offset;
    }
    return 7;
}

QList<QDateTime> RunTimes::upcoming(const QString &type, const AttributeMap &fields, const QDateTime &now, int count)
{
    QList<QDateTime> moments;
    // A one-time schedule has its one use, whatever the document says.
    const bool oneTime = type == QLatin1String("ScheduleTime") && readInt(fields, "Mode") != 0;
    const bool unlimited = ValueEncoding::readBool(fields.value(QStringLiteral("UnlimitedUse")));
    qint64 usesLeft = readInt(fields, "NumUsesLeft");
    // Without NumUsesLeft, the configured NumUsesSet is the number of uses left.
    if (!fields.contains(QStringLiteral("NumUsesLeft")))
        usesLeft = readInt(fields, "NumUsesSet");
    if (oneTime)
        count = qMin(count, 1);
    else if (!unlimited)
        count = int(qMin<qint64>(count, usesLeft));
    // A count of 0 or less, after clamping, or an invalid now gives no moments.
    if (count <= 0 || !now.isValid())
        return moments;

    const QDateTime start = ValueEncoding::readDateTime(fields.value(QStringLiteral("Start")));
    const QDateTime expire = ValueEncoding::readDateTime(fields.value(QStringLiteral("Expire")));
    const qint64 pauseMs = ValueEncoding::durationMs(
        readInt(fields, "ReUseTimeValue"), ValueEncoding::readTimeUnit(fields.value(QStringLiteral("ReUseTimeUnit"))));
    // True while the moment may still be added; false once no later one can be.
    const auto take = [&](const QDateTime &moment) {
        if (expire.isValid() && moment >= expire)
            return false;
        if (start.isValid() && moment < start)
            return true;
        if (!moments.isEmpty() && moments.last().msecsTo(moment) < pauseMs)
            return true;
        moments.append(moment);
        return moments.size() < count;
    };

    if (type == QLatin1String("Countdown")) {
        // The period starts over when the pause after a firing has ended.
        const qint64 stepMs = qMax(countdownPeriodMs(fields) + qMax<qint64>(pauseMs, 0), MinFiringGapMs);
        // The first firing is one whole period after arming, moved forward to Start when that is
        // later.
        QDateTime moment = now.addMSecs(countdownPeriodMs(fields));
        if (start.isValid() && moment < start)
            moment = start;
        while (take(moment))
            moment = moment.addMSecs(stepMs);
        return moments;
    }
    if (type != QLatin1String("ScheduleTime"))
        return moments;

    const QTime time = ValueEncoding::readTime(fields.value(QStringLiteral("Time")));
    if (!time.isValid())
        return moments;
    if (oneTime) {
        const QDateTime moment =
            ValueEncoding::localDateTime(ValueEncoding::readDate(fields.value(QStringLiteral("Date"))), time);
        if (moment.isValid() && moment >= now)
            take(moment);
        return moments;
    }
    const Weekdays days = weekdays(fields);
    QDate day = now.date();
    // When today is not selected, or today's time has already passed, the walk starts on the next
    // selected day.
    if (!isSelected(days, day.dayOfWeek()) || ValueEncoding::localDateTime(day, time) < now)
        day = day.addDays(nextWeekdayOffset(days, day.dayOfWeek()));
    // Bounded: a Start far ahead is reached by whole weeks, not day by day.
    for (int step = 0; step < 4000; ++step) {
        // take stops the walk at Expire or once count moments are kept.
        if (!take(ValueEncoding::localDateTime(day, time)))
            break;
        day = day.addDays(nextWeekdayOffset(days, day.dayOfWeek()));
    }
    return moments;
}
