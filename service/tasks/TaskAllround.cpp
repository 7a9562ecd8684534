/*
 * Carries out the built-in task kinds by their type key: shutdown or restart after a delay,
 * hibernate or standby, arming a wake alarm for the next occurrence of a time of day, and ending
 * processes by name. execute() marks the use as begun, opens its record as the service's own
 * account, dispatches on the key, then reports one exit code through finish(). The wake timer is
 * made on first use and kept with its armed instant, so wakeAlarm() can report it and a replacing
 * task can take it over. An unknown key ends as a success with nothing done.
 */
#include "tasks/TaskAllround.h"

#include "base/Clock.h"
#include "common/ValueEncoding.h"
#include "platform/Platform.h"
#include "platform/PowerControl.h"
#include "platform/ProcessTable.h"
#include "platform/WakeTimer.h"

#include <QCoreApplication>
#include <QDebug>

#include <utility>

namespace {

constexpr int Success = 0;
constexpr int Failure = 1;

int exitCode(bool ok)
{
    return ok ? Success : Failure;
}

// The next moment, from now on, at which the wall clock shows timeOfDay: today when it is
// still to come (or is now), else tomorrow. Counting on the calendar rather than adding
// seconds keeps the alarm on the stated time across a daylight-saving change.
QDateTime nextOccurrence(const QDateTime &now, const QTime &wanted)
{
    const QTime nowTime = now.time();
    // Milliseconds are dropped so that a wanted time equal to the current second still counts as
    // today: 07:00:00 wanted at 07:00:00.400 is not below 07:00:00.
    const QTime nowWhole(nowTime.hour(), nowTime.minute(), nowTime.second());
    const QTime timeOfDay(wanted.hour(), wanted.minute(), wanted.second());
    QDateTime due(now.date(), timeOfDay, now.timeSpec());
    // Example: now 22:15, wanted 06:30; 06:30 is below 22:15, so the alarm is tomorrow at 06:30.
    if (timeOfDay < nowWhole)
        due = QDateTime(now.date().addDays(1), timeOfDay, now.timeSpec());
    if (!due.isValid()) {
        // Only reachable inside a zone's own gap; fall back to plain seconds from now.
        qint64 seconds = nowWhole.secsTo(timeOfDay);
        // Example: now 23:00:00, wanted 02:30:00 gives -73800 seconds, plus 86400 makes 12600,
        // three and a half hours ahead.
        if (seconds < 0)
            seconds += 86400;
        due = now.addSecs(seconds);
    }
    return due;
}

} // namespace

TaskAllround::TaskAllround(QObject *parent) : TaskBase(parent) {}

TaskAllround::~TaskAllround() = default;

void TaskAllround::execute()
{
    setLastExitCode(Success);
    setLastUse(Clock::current().now());
    beginRecord(QString());

    int code = Success;
    const QString &key = typeKey();
    if (key == QLatin1String("Shutdown"))
        code = scheduleShutdown(false);
    else if (key == QLatin1String("Restart"))
        code = scheduleShutdown(true);
    else if (key == QLatin1String("Hibernate"))
        code = suspend(true);
    else if (key == QLatin1String("Standby"))
        code = suspend(false);
    else if (key == QLatin1String("WakeUp"))
        code = wakeUp();
    else if (key == QLatin1String("EndProcess"))
        code = endProcesses();

    // One code feeds both the stored exit code and the success flag; finish() then closes the
    // record and emits finished() once.
    setLastExitCode(code);
    setLastUseSuccess(code == Success);
    finish(code);
}

int TaskAllround::scheduleShutdown(bool reboot)
{
    PowerControl *power = Platform::power();
    if (!power)
        return Failure;
    // A negative delay means "at once", never a date far in the future.
    const qint64 delay = qMax(0, ValueEncoding::readInt(field(QStringLiteral("Delay"))));
    return exitCode(power->scheduleShutdown(reboot, delay));
}

int TaskAllround::suspend(bool hibernate)
{
    PowerControl *power = Platform::power();
    if (!power)
        return Failure;
    return exitCode(hibernate ? power->hibernate() : power->suspend());
}

int TaskAllround::wakeUp()
{
    const QTime wakeUpTime = ValueEncoding::readTime(field(QStringLiteral("WakeUpTime")));
    if (!wakeUpTime.isValid())
        return Failure;
    // Made once per task and reused; a failed creation is tried again at the next use.
    if (!m_wakeTimer)
        m_wakeTimer = Platform::createWakeTimer();
    if (!m_wakeTimer)
        return Failure;
    const QDateTime due = nextOccurrence(Clock::current().now(), wakeUpTime);
    const bool armed = m_wakeTimer->armAt(due);
    // A failed arm clears the instant, so wakeAlarm() never reports a stale alarm.
    m_wakeAt = armed ? due : QDateTime();
    return exitCode(armed);
}

QDateTime TaskAllround::wakeAlarm() const
{
    // An alarm counts only while this task still owns the timer and its instant lies ahead.
    if (!m_wakeTimer || !m_wakeAt.isValid() || m_wakeAt <= Clock::current().now())
        return {};
    return m_wakeAt;
}

bool TaskAllround::takeOverWakeAlarm(TaskBase &previous)
{
    auto *other = qobject_cast<TaskAllround *>(&previous);
    const QLatin1String wakeUp("WakeUp");
    // Only between two wake-up tasks, and only when this one has no live alarm and the other has
    // one.
    if (!other || other == this || typeKey() != wakeUp || other->typeKey() != wakeUp || wakeAlarm().isValid() ||
        !other->wakeAlarm().isValid())
        return false;
    const QTime mine = ValueEncoding::readTime(field(QStringLiteral("WakeUpTime")));
    const QTime theirs = ValueEncoding::readTime(other->field(QStringLiteral("WakeUpTime")));
    if (!mine.isValid() || mine != theirs)
        return false;
    // The other task is left without timer or instant, so its wakeAlarm() turns invalid.
    m_wakeTimer = std::move(other->m_wakeTimer);
    m_wakeAt = std::exchange(other->m_wakeAt, QDateTime());
    return true;
}

int TaskAllround::endProcesses()
{
    // Empty parts are dropped: "a//b/" gives a and b; an empty field ends nothing and succeeds.
    const QStringList names = field(QStringLiteral("ProcessName")).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    ProcessTable *table = Platform::processTable();
    bool ok = true;
    for (const QString &name : names) {
        if (!table) {
            qDebug() << "no process table: cannot end" << name;
            ok = false;
            continue;
        }
        // The call comes first so every name is tried even after an earlier failure.
        ok = endProcessesNamed(*table, name) && ok;
    }
    return exitCode(ok);
}

bool TaskAllround::endProcessesNamed(ProcessTable &table, const QString &name)
{
    const qint64 self = QCoreApplication::applicationPid();
    bool result = true;
    // A name that matches no process leaves the result true.
    const QList<ProcessEntry> processes = table.processes();
    for (const ProcessEntry &process : processes) {
        if (process.name != name)
            continue;
        // The table refuses these as well; the service never asks it to end itself or init.
        if (process.pid == self || process.pid <= 1) {
            result = false;
            continue;
        }
        // Each matching process is asked to end even after one refusal.
        result = table.terminate(process.pid) && result;
    }
    return result;
}
