/*
 * Builds short readable lines for trigger and task maps by switching on the Type text and reading
 * each kind's fields through ItemFields, so typed and loaded maps summarise alike. Durations share
 * one formatter indexed by unit, and weekday sets are compressed into ranges. Long free texts such
 * as paths and process names are cut to a fixed length. An unknown Type falls through and is shown
 * as its own text.
 */
#include "items/ItemSummary.h"

#include "items/ItemFields.h"

#include <QDateTime>
#include <QLocale>

namespace {

constexpr int MaximumLength = 60;

QString shortened(const QString &text)
{
    // A text over 60 characters keeps its first 59 and gains one ellipsis character, so the result
    // is never longer than 60.
    return text.size() <= MaximumLength ? text : text.left(MaximumLength - 1) + QChar(0x2026);
}

} // namespace

AttributeMap ItemSummary::fields(const QVariantMap &map)
{
    AttributeMap fields;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        fields.insert(it.key(), ItemFields::text(map, it.key()));
    return fields;
}

QString ItemSummary::duration(int value, int unit)
{
    // Units 0, 1 and 2 select the seconds, minutes and hours texts. qBound clamps any other unit
    // to the nearest end, so -1 reads as seconds and 5 as hours.
    static const char *const units[] = {QT_TR_NOOP("%1 s"), QT_TR_NOOP("%1 min"), QT_TR_NOOP("%1 h")};
    return tr(units[qBound(0, unit, 2)]).arg(value);
}

QString ItemSummary::weekdays(const QVariantMap &map)
{
    const QLocale locale;
    QList<int> days;
    // Day1 to Day7 are passed to QLocale::dayName, where 1 is Monday and 7 is Sunday; the list
    // comes out in ascending order.
    for (int day = 1; day <= 7; ++day) {
        if (ItemFields::truth(map, QStringLiteral("Day%1").arg(day)))
            days << day;
    }
    // No days and all seven days both read as Daily.
    if (days.isEmpty() || days.size() == 7)
        return tr("Daily");
    // Runs of three or more days read as a range: Mon–Fri.
    QStringList parts;
    for (int i = 0; i < days.size();) {
        int j = i;
        // Extends j over consecutive day numbers. Days 1, 2, 3, 5 give the run 1–3 and then the
        // single 5, read as Mon–Wed, Fri.
        while (j + 1 < days.size() && days[j + 1] == days[j] + 1)
            ++j;
        const QString first = locale.dayName(days[i], QLocale::ShortFormat);
        // A run of two stays as two names because j - i is 1 there: days 6 and 7 read as Sat, Sun.
        if (j - i >= 2)
            parts << first + QChar(0x2013) + locale.dayName(days[j], QLocale::ShortFormat);
        else
            for (int k = i; k <= j; ++k)
                parts << locale.dayName(days[k], QLocale::ShortFormat);
        i = j + 1;
    }
    return parts.join(QStringLiteral(", "));
}

QString ItemSummary::trigger(const QVariantMap &map)
{
    const QString type = ItemFields::text(map, QStringLiteral("Type"));
    const QLocale locale;
    if (type == QLatin1String("Countdown")) {
        QStringList parts;
        const char *keys[] = {"Days", "Hours", "Minutes", "Seconds"};
        const QString units[] = {tr("%1 d"), tr("%1 h"), tr("%1 min"), tr("%1 s")};
        for (int i = 0; i < 4; ++i) {
            // Fields that are zero or missing are left out. Hours 1 and Seconds 30 give "Every 1 h
            // 30 s"; all zero gives "Every moment".
            if (const int value = ItemFields::integer(map, QLatin1String(keys[i])))
                parts << units[i].arg(value);
        }
        return tr("Every %1").arg(parts.isEmpty() ? tr("moment") : parts.join(QLatin1Char(' ')));
    }
    if (type == QLatin1String("ScheduleTime")) {
        const QString time = locale.toString(ItemFields::time(map, QStringLiteral("Time")), QLocale::ShortFormat);
        // Any nonzero Mode means a single date; Mode 0 means the weekday set.
        if (ItemFields::integer(map, QStringLiteral("Mode")) != 0)
            return locale.toString(ItemFields::date(map, QStringLiteral("Date")), QLocale::ShortFormat) +
                   QLatin1Char(' ') + time;
        return weekdays(map) + QLatin1Char(' ') + time;
    }
    static const std::pair<const char *, const char *> usages[] = {{"CpuUsage", QT_TR_NOOP("CPU")},
                                                                   {"MemUsage", QT_TR_NOOP("Memory")},
                                                                   {"DiskUsage", QT_TR_NOOP("Disk")},
                                                                   {"NetUsage", QT_TR_NOOP("Network")}};
    for (const auto &[key, name] : usages) {
        if (type != QLatin1String(key))
            continue;
        // ThresholdSide 1 means below; any other value, a missing one included, reads as above.
        const bool below = ItemFields::integer(map, QStringLiteral("ThresholdSide")) == 1;
        return (below ? tr("%1 below %2 % for %3") : tr("%1 above %2 % for %3"))
            .arg(tr(name))
            .arg(ItemFields::integer(map, QStringLiteral("ThresholdMark")))
            .arg(duration(ItemFields::integer(map, QStringLiteral("TimeValue")),
                          ItemFields::integer(map, QStringLiteral("TimeUnit"))));
    }
    if (type == QLatin1String("ProcessState")) {
        const QString names = ItemFields::text(map, QStringLiteral("Process"));
        // Condition 1 means not running. The whole sentence is shortened, so a long process list
        // loses its tail.
        return shortened(ItemFields::integer(map, QStringLiteral("Condition")) == 1 ? tr("%1 not running").arg(names)
                                                                                    : tr("%1 running").arg(names));
    }
    return type;
}

QString ItemSummary::task(const QVariantMap &map)
{
    const QString type = ItemFields::text(map, QStringLiteral("Type"));
    if (type == QLatin1String("RunProgram")) {
        QString text = ItemFields::text(map, QStringLiteral("Path"));
        const QString args = ItemFields::text(map, QStringLiteral("Args")).trimmed();
        if (!args.isEmpty())
            text += QLatin1Char(' ') + args;
        // Only the path and arguments are shortened, so the account and the time limit stay
        // visible after the cut.
        text = shortened(text);
        const QString account = ItemFields::text(map, QStringLiteral("RunAs")).trimmed();
        if (!account.isEmpty())
            text += QLatin1Char(' ') + tr("(as %1)").arg(account);
        // The time limit is shown only when it is positive.
        if (const int limit = ItemFields::integer(map, QStringLiteral("TimeLimitValue")); limit > 0)
            text +=
                QLatin1Char(' ') +
                tr("(stop after %1)").arg(duration(limit, ItemFields::integer(map, QStringLiteral("TimeLimitUnit"))));
        return text;
    }
    if (type == QLatin1String("EndProcess"))
        return shortened(tr("End %1").arg(ItemFields::text(map, QStringLiteral("ProcessName"))));
    if (type == QLatin1String("Restart") || type == QLatin1String("Shutdown")) {
        const int delay = ItemFields::integer(map, QStringLiteral("Delay"));
        const QString what = type == QLatin1String("Restart") ? tr("Restart") : tr("Shut down");
        // The delay is always formatted as seconds (unit 0).
        return delay > 0 ? tr("%1 after %2").arg(what, duration(delay, 0)) : what;
    }
    if (type == QLatin1String("WakeUp"))
        return tr("Wake up at %1")
            .arg(QLocale().toString(ItemFields::time(map, QStringLiteral("WakeUpTime")), QLocale::ShortFormat));
    if (type == QLatin1String("Hibernate"))
        return tr("Hibernate");
    if (type == QLatin1String("Standby"))
        return tr("Standby");
    // Unknown kinds, an empty Type included, show their raw Type text.
    return type;
}
