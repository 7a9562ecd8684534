/*
 * Finds jobs that newly ended in failure by comparing each job list with the one before. read()
 * turns a whole list into one Outcome per job, and newFailures() compares against the stored
 * outcomes, then stores the new ones.
 */
#include "net/FailureWatch.h"

#include "protocol/JobListReader.h"

std::optional<QHash<QString, FailureWatch::Outcome>> FailureWatch::read(const QString &jobList)
{
    QHash<QString, Outcome> outcomes;
    JobListReader reader(jobList);
    JobStatus job;
    TaskStatus task;
    while (reader.nextJob(job)) {
        Outcome outcome;
        outcome.lastRun = job.lastRun;
        // With 3 finished tasks and 2 succeeded, the job counts as failed; with no finished task
        // it never does.
        outcome.failed = job.finishedTasks > 0 && job.succeededTasks < job.finishedTasks;
        bool codeFound = false;
        while (reader.nextTask(task)) {
            // The code is that of the first performed, failed, no longer running task; it stays 0
            // when there is none.
            if (!codeFound && task.performed && !task.succeeded && !task.running) {
                outcome.exitCode = task.exitCode;
                codeFound = true;
            }
        }
        outcomes.insert(job.name, outcome);
    }
    if (!reader.finish() || !reader.hasJobList())
        return std::nullopt;
    return outcomes;
}

void FailureWatch::remember(const QString &jobList)
{
    if (std::optional<QHash<QString, Outcome>> outcomes = read(jobList)) {
        m_outcomes = std::move(*outcomes);
        m_known = true;
    }
}

QStringList FailureWatch::newFailures(const QString &jobList)
{
    const std::optional<QHash<QString, Outcome>> outcomes = read(jobList);
    if (!outcomes)
        return {};
    QStringList failures;
    if (m_known) {
        for (auto it = outcomes->cbegin(); it != outcomes->cend(); ++it) {
            if (!it->failed)
                continue;
            const auto before = m_outcomes.constFind(it.key());
            // A job still failed on the same run is old news; a job absent before is reported.
            if (before != m_outcomes.cend() && before->failed && before->lastRun == it->lastRun)
                continue;
            failures << tr("%1 failed (exit %2)").arg(it.key()).arg(it->exitCode);
        }
        failures.sort();
    }
    m_outcomes = *outcomes;
    m_known = true;
    return failures;
}
