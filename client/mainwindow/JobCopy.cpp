/*
 * Copies a job document under a fresh name, clearing the rename marker and the last run and
 * result.
 */
#include "mainwindow/JobCopy.h"

JobDocument JobCopy::of(const JobDocument &job, const QStringList &takenNames)
{
    JobDocument copy = job;
    copy.name = nameFor(job.name, takenNames);
    copy.hasName = true;
    // The copy is a new job rather than a rename, so no old name goes with it.
    copy.hasOldName = false;
    copy.oldName.clear();
    // The copy has not run yet.
    copy.lastRun.clear();
    copy.lastResult.clear();
    return copy;
}

QString JobCopy::nameFor(const QString &name, const QStringList &takenNames)
{
    QString candidate = tr("%1 (copy)").arg(name);
    // Names compare without case. For "Backup", a taken "backup (copy)" moves on to "Backup (copy
    // 2)", then "(copy 3)", until one is free.
    for (int n = 2; takenNames.contains(candidate, Qt::CaseInsensitive); ++n)
        candidate = tr("%1 (copy %2)").arg(name).arg(n);
    return candidate;
}
