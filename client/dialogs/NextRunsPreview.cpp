/*
 * Builds the trigger dialog's next-runs line from the item map. text() chooses between the
 * upcoming times from RunTimes and a "none" line giving the first reason that applies. moments()
 * formats each time for the locale.
 */
#include "dialogs/NextRunsPreview.h"

#include "items/ItemFields.h"
#include "items/ItemSummary.h"
#include "protocol/RunTimes.h"

#include <algorithm>

QString NextRunsPreview::text(const QVariantMap &map, const QString &problem, const QDateTime &now,
                              const QLocale &locale)
{
    const QString type = ItemFields::text(map, QStringLiteral("Type"));
    if (type != QLatin1String("Countdown") && type != QLatin1String("ScheduleTime"))
        return {};
    // The reasons are checked in order: a problem, disabled, expired. Only after RunTimes gives
    // nothing comes the cause of the empty list.
    const auto none = [](const QString &reason) { return tr("Next runs: none. %1").arg(reason); };
    if (!problem.isEmpty())
        return none(problem);
    if (!ItemFields::truth(map, QStringLiteral("Enabled")))
        return none(tr("The trigger is disabled."));
    // An expiry equal to now already counts as passed.
    const QDateTime expire = ItemFields::dateTime(map, QStringLiteral("Expire"));
    if (expire.isValid() && expire <= now)
        return none(tr("It expired on %1.").arg(moments({expire}, locale).constFirst()));
    // RunTimes::upcoming gets the type, the fields from ItemSummary and now, and is asked for
    // Count (five) moments.
    const QList<QDateTime> runs = RunTimes::upcoming(type, ItemSummary::fields(map), now, Count);
    if (!runs.isEmpty())
        return tr("Next runs: %1").arg(moments(runs, locale).join(QStringLiteral("; ")));
    // An empty list for a schedule whose Mode is not 0 is read as a date that has passed. Any
    // other empty list with an expiry is read as the expiry coming first.
    if (type == QLatin1String("ScheduleTime") && ItemFields::integer(map, QStringLiteral("Mode")) != 0)
        return none(tr("Its date and time have passed."));
    if (expire.isValid())
        return none(tr("It expires on %1, before it would fire.").arg(moments({expire}, locale).constFirst()));
    return none(tr("It has no time to fire at."));
}

QStringList NextRunsPreview::moments(const QList<QDateTime> &runs, const QLocale &locale)
{
    // Example: runs at 22:00:00 and 22:00:30 make seconds true, so a short time format "HH:mm"
    // becomes "HH:mm:ss" and the two read apart.
    const bool seconds =
        std::any_of(runs.cbegin(), runs.cend(), [](const QDateTime &run) { return run.time().second() != 0; });
    QString timeFormat = locale.timeFormat(QLocale::ShortFormat);
    // A format that already shows seconds is left as it is. replace acts on every "mm" in the time
    // format.
    if (seconds && !timeFormat.contains(QLatin1String("ss")))
        timeFormat.replace(QLatin1String("mm"), QLatin1String("mm:ss"));
    const QString format =
        QStringLiteral("ddd ") + locale.dateFormat(QLocale::ShortFormat) + QLatin1Char(' ') + timeFormat;
    QStringList texts;
    for (const QDateTime &run : runs)
        texts << locale.toString(run, format);
    return texts;
}
