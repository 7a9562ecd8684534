#pragma once

#include "protocol/TaskStatus.h"

#include <QList>
#include <QString>

#include <algorithm>

// One Job entry of the job list that every "Refresh" answer carries.
struct JobStatus
{
    // Name; hasName says whether the attribute was there at all.
    QString name;
    bool hasName = false;
    // Enabled is 1. A missing attribute counts as enabled, as a job is until told otherwise.
    bool enabled = true;
    // TriggerState: bit 1 an enabled trigger, bit 2 a usage or process trigger, bit 3 a trigger
    // with no uses left; 0 when no number.
    unsigned triggerState = 0;
    // NextRun and LastRun as yyyy-MM-ddTHH:mm:ss; empty: no next run, never ran.
    QString nextRun;
    QString lastRun;
    // LastRes "succeeded / finished" of the last run; 0 where it is no number.
    int succeededTasks = 0;
    int finishedTasks = 0;
    // What its first enabled usage or process trigger waits for: WaitsFor (the kind key,
    // empty when the list does not say), ThresholdMark, ThresholdSide, Process, Condition.
    QString waitsFor;
    int thresholdMark = 0;
    int thresholdSide = 0;
    QString process;
    int condition = 0;
    // Recent: how its last uses ended, oldest first, one character each: '1' a success,
    // '0' a failure; at most MaxRecentResults. Empty when the list does not say.
    QString recentResults;
    // LastUse: the run history's number of its newest ended use; 0 when none or not said.
    // It grows with every use, so a client sees that a use ended since its last list.
    qint64 lastUseId = 0;
    // Quiet is 1: the job asked for no notice when it fails. A missing attribute counts as
    // wanting them, as a job does until told otherwise.
    bool quiet = false;
    QList<TaskStatus> tasks;

    static constexpr qsizetype MaxRecentResults = 30;

    bool isRunning() const
    {
        return std::any_of(tasks.cbegin(), tasks.cend(), [](const TaskStatus &task) { return task.running; });
    }
};
