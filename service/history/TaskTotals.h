#pragma once

#include <QString>

#include <optional>

// What the run history tallies for one task of a job, whatever its limits removed since:
// how many of its uses ended well and how many did not, and how the last of them ended.
struct TaskTotals
{
    QString job;
    // The task's position in the job, from 0.
    int task = -1;
    qint64 successes = 0;
    qint64 failures = 0;
    // The use that ended last; nothing before any ended.
    std::optional<qint64> lastStartMs;
    std::optional<qint64> lastEndMs;
    std::optional<int> lastExitCode;
    std::optional<int> lastSignal;
    // When the last use that ended well ended; nothing when none has.
    std::optional<qint64> lastSuccessMs;
};
