#pragma once

#include "protocol/JobStatus.h"

#include <QCoreApplication>
#include <QLocale>
#include <QString>

// The words of the job overview, made from what the job list says: when a job runs next or
// why it will not, what a task does, how its last use ended, and what each cell says to a
// screen reader and in its tooltip. Pure text, so the view only decides where it goes.
class OverviewText
{
    Q_DECLARE_TR_FUNCTIONS(OverviewText)

public:
    // What the tasks of one job allow, counted while the view walks them.
    struct TaskCount
    {
        int tasks = 0;
        int enabled = 0;
        int usedUp = 0;
        int running = 0;
    };

    // Why a job has no next run, or that it has one.
    enum class Outlook {
        At,
        OnCondition,
        NotKnownYet,
        NoTriggerEnabled,
        TriggersUsedUp,
        NoTasks,
        NoTaskEnabled,
        TasksUsedUp
    };

    static Outlook outlook(const JobStatus &job, const TaskCount &tasks, bool hasNextRun);
    // The Next Run cell: the moment in the locale's short form, or the reason in words.
    static QString nextRun(Outlook outlook, const QString &when, const JobStatus &job);
    // The longer form for the tooltip and the screen reader.
    static QString nextRunHint(Outlook outlook, const QString &when, const JobStatus &job);
    // What the job's condition trigger waits for, "when the CPU is above 90 %"; empty when
    // the list does not say.
    static QString condition(const JobStatus &job);

    // The Last Result cell of a task: empty before its first use.
    static QString result(bool running, bool performed, bool succeeded, int exitCode);
    // The Last Result tooltip of a job: how many of its tasks succeeded last time.
    static QString jobResult(const JobStatus &job);

    // The Name cell of a task: what it acts on where the list says so, else its kind.
    static QString taskName(const TaskStatus &task, const QString &kindName);
    // The whole of it, for the tooltip: the name may be cut by the column.
    static QString taskHint(const TaskStatus &task, const QString &kindName);

    // The words for the enabled cell, the running cell and an empty date.
    static QString enabledState(bool enabled, bool usedUp);
    static QString enabledHint(bool enabled, bool usedUp);
    static QString running(bool running);
    // The strip of a job's last results ('1' a success, '0' a failure, oldest first) in
    // words: "Last 30 runs: 28 succeeded, 2 failed; the newest failed."
    static QString recentResults(const QString &marks);
    // What the strip's cell of a task row says: the strip is its job's.
    static QString recentResultsOfTask();
    static QString usedUp();
    static QString neverRun();
    static QString job();
};
