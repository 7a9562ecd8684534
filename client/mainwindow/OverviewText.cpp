/*
 * Turns a job's status and its counted tasks into the overview's words. outlook picks one reason
 * for when the job runs next, and nextRun and nextRunHint render that same choice as a short cell
 * text and a longer tooltip, both using condition for a condition trigger. The other functions
 * each map a few flags or a status to one translated string for a cell, its tooltip or its
 * accessible text. No state is kept between calls.
 */
#include "mainwindow/OverviewText.h"

#include <QFileInfo>

// The task counts are checked before the next-run date, so a job with no task, or no enabled task,
// reads as never running even when a date was given. For example, a triggerState of 3 with an
// empty waitsFor gives OnCondition, a state of 1 gives NotKnownYet, and a state with neither bit 1
// nor bit 4 gives NoTriggerEnabled.
OverviewText::Outlook OverviewText::outlook(const JobStatus &job, const TaskCount &tasks, bool hasNextRun)
{
    // A trigger that fires into tasks that are all off starts nothing: no date is promised.
    if (tasks.tasks == 0)
        return Outlook::NoTasks;
    // Used-up tasks outrank plainly disabled ones, so one used-up task among all-off tasks gives
    // TasksUsedUp.
    if (tasks.enabled == 0)
        return tasks.usedUp > 0 ? Outlook::TasksUsedUp : Outlook::NoTaskEnabled;
    if (hasNextRun)
        return Outlook::At;
    if (job.triggerState & 1u) {
        // Without a usage or process trigger an enabled trigger that shows no date has not
        // been worked out yet (a job just made): no condition is promised.
        if (!job.waitsFor.isEmpty() || (job.triggerState & 3u) == 3u)
            return Outlook::OnCondition;
        return Outlook::NotKnownYet;
    }
    return (job.triggerState & 4u) ? Outlook::TriggersUsedUp : Outlook::NoTriggerEnabled;
}

QString OverviewText::condition(const JobStatus &job)
{
    // QT_TR_NOOP only marks these texts for extraction; tr below translates the matching one at
    // run time.
    static const std::pair<const char *, const char *> usages[] = {
        {"CpuUsage", QT_TR_NOOP("when the CPU is %1 %2 %")},
        {"MemUsage", QT_TR_NOOP("when the memory use is %1 %2 %")},
        {"DiskUsage", QT_TR_NOOP("when the disk use is %1 %2 %")},
        {"NetUsage", QT_TR_NOOP("when the network use is %1 %2 %")}};
    for (const auto &[key, text] : usages) {
        // For example, waitsFor "CpuUsage", thresholdSide 0 and thresholdMark 90 give "when the
        // CPU is above 90 %". Only side 1 reads as "below".
        if (job.waitsFor == QLatin1String(key))
            return tr(text).arg(job.thresholdSide == 1 ? tr("below") : tr("above")).arg(job.thresholdMark);
    }
    // A process condition needs the process name. Without one, or for any other waitsFor, the
    // result is empty and the callers fall back on general words. A condition of 1 means "not
    // running"; any other value means "running".
    if (job.waitsFor == QLatin1String("ProcessState") && !job.process.isEmpty())
        return job.condition == 1 ? tr("when %1 is not running").arg(job.process)
                                  : tr("when %1 is running").arg(job.process);
    return {};
}

QString OverviewText::nextRun(Outlook outlook, const QString &when, const JobStatus &job)
{
    // Every Outlook value returns inside the switch; the empty string after it is reached only for
    // a value outside the enumerators.
    switch (outlook) {
    case Outlook::At:
        return when;
    case Outlook::OnCondition:
        if (const QString waits = condition(job); !waits.isEmpty())
            return waits;
        return tr("when its condition is met");
    case Outlook::NotKnownYet:
        return tr("not known yet");
    case Outlook::NoTriggerEnabled:
        return tr("never: no trigger is on");
    case Outlook::NoTasks:
        return tr("never: no task");
    case Outlook::NoTaskEnabled:
        return tr("never: no task is on");
    case Outlook::TriggersUsedUp:
    // Both kinds of used-up share the short text; only the hint says whether the triggers or the
    // tasks ran out.
    case Outlook::TasksUsedUp:
        return tr("no runs left");
    }
    return {};
}

QString OverviewText::nextRunHint(Outlook outlook, const QString &when, const JobStatus &job)
{
    switch (outlook) {
    case Outlook::At:
        return tr("Next run: %1").arg(when);
    case Outlook::OnCondition:
        if (const QString waits = condition(job); !waits.isEmpty())
            return tr("Runs %1").arg(waits);
        return tr("Runs when a usage or process trigger's condition is met");
    case Outlook::NotKnownYet:
        return tr("The service has not shown when it runs next yet; it shows here once the service has worked "
                  "it out.");
    case Outlook::NoTriggerEnabled:
        return tr("Never runs by itself: none of its triggers is on");
    case Outlook::NoTasks:
        return tr("Never runs: the job has no task");
    case Outlook::NoTaskEnabled:
        return tr("Never runs: none of its tasks is on");
    case Outlook::TriggersUsedUp:
        return tr("No runs left: its triggers have used up their runs. Edit the job and apply the trigger again "
                  "to give it its runs back.");
    case Outlook::TasksUsedUp:
        return tr("No runs left: its tasks have used up their runs. Edit the job and apply the task again to "
                  "give it its runs back.");
    }
    return {};
}

QString OverviewText::result(bool running, bool performed, bool succeeded, int exitCode)
{
    // A running task reads as running even when an earlier result is recorded, and a task never
    // performed gets an empty cell.
    if (running)
        return tr("Running");
    if (!performed)
        return {};
    return succeeded ? tr("Succeeded (exit %1)").arg(exitCode) : tr("Failed (exit %1)").arg(exitCode);
}

QString OverviewText::jobResult(const JobStatus &job)
{
    // A zero or negative finished count means no result. Otherwise, for example, 3 succeeded of 4
    // finished gives "3 of 4 tasks succeeded".
    if (job.finishedTasks <= 0)
        return tr("No result yet");
    return tr("%1 of %2 tasks succeeded").arg(job.succeededTasks).arg(job.finishedTasks);
}

QString OverviewText::taskName(const TaskStatus &task, const QString &kindName)
{
    // A path wins over a process name. For example, path "/usr/bin/rsync" with args " -a " gives
    // "rsync -a", and whitespace-only args give just "rsync".
    if (!task.path.isEmpty()) {
        // The program's own name is what the user recognises; the folder is in the tooltip.
        const QString program = QFileInfo(task.path).fileName();
        const QString args = task.args.trimmed();
        return args.isEmpty() ? program : program + QLatin1Char(' ') + args;
    }
    if (!task.processName.isEmpty())
        return tr("End %1").arg(task.processName);
    return kindName;
}

QString OverviewText::taskHint(const TaskStatus &task, const QString &kindName)
{
    if (!task.path.isEmpty()) {
        const QString args = task.args.trimmed();
        return kindName + QStringLiteral(": ") + (args.isEmpty() ? task.path : task.path + QLatin1Char(' ') + args);
    }
    if (!task.processName.isEmpty())
        return kindName + QStringLiteral(": ") + task.processName;
    return kindName;
}

QString OverviewText::enabledState(bool enabled, bool usedUp)
{
    // Used up outranks the enabled flag, so a used-up item reads "Used up" whatever enabled says.
    if (usedUp)
        return tr("Used up");
    return enabled ? tr("Enabled") : tr("Disabled");
}

QString OverviewText::enabledHint(bool enabled, bool usedUp)
{
    if (usedUp)
        return tr("Used up: no runs left. Switch it on again to give it its runs back.");
    return enabled ? tr("Enabled: double-click to switch off") : tr("Disabled: double-click to switch on");
}

QString OverviewText::running(bool running)
{
    return running ? tr("Running") : tr("Not running");
}

QString OverviewText::recentResults(const QString &marks)
{
    const qsizetype runs = marks.size();
    if (runs == 0)
        return tr("No runs recorded");
    // The newest run is the last mark, and any character other than '1' counts as a failure here.
    // The failed count below likewise counts everything that is not '1'.
    const bool newestFailed = marks.back() != QLatin1Char('1');
    if (runs == 1)
        return newestFailed ? tr("One run recorded: it failed.") : tr("One run recorded: it succeeded.");
    // For example, "1101" gives 4 runs, 3 succeeded and 1 failed, and the newest succeeded.
    const qsizetype succeeded = marks.count(QLatin1Char('1'));
    const QString text = newestFailed ? tr("Last %1 runs: %2 succeeded, %3 failed; the newest failed.")
                                      : tr("Last %1 runs: %2 succeeded, %3 failed; the newest succeeded.");
    return text.arg(runs).arg(succeeded).arg(runs - succeeded);
}

QString OverviewText::recentResultsOfTask()
{
    return tr("The job's row shows how its last runs ended");
}

QString OverviewText::usedUp()
{
    return tr("used up");
}

QString OverviewText::neverRun()
{
    return tr("Never run");
}

QString OverviewText::job()
{
    return tr("Job");
}
