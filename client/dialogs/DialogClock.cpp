/*
 * Holds one swappable time source in a function-local static; now() uses the system clock while
 * that function is empty.
 */
#include "dialogs/DialogClock.h"

#include <utility>

namespace {

std::function<QDateTime()> &installed()
{
    static std::function<QDateTime()> now;
    return now;
}

} // namespace

QDateTime DialogClock::now()
{
    return installed() ? installed()() : QDateTime::currentDateTime();
}

QDateTime DialogClock::nextFullHour()
{
    const QDateTime now = DialogClock::now();
    // 14:37:12 gives 15:00:00 the same day; 23:20 gives midnight of the next day.
    return QDateTime(now.date(), QTime(now.time().hour(), 0)).addSecs(3600);
}

std::function<QDateTime()> DialogClock::install(std::function<QDateTime()> now)
{
    return std::exchange(installed(), std::move(now));
}
