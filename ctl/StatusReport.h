#pragma once

#include <QDomElement>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct TaskStatus
{
    QString type;
    bool enabled = false;
    bool running = false;
    // Empty while the task was never used.
    QString lastRun;
    // "1" succeeded, "0" failed, empty: never used.
    QString lastResult;
    QString exitCode;
};

struct JobStatus
{
    QString name;
    bool enabled = false;
    // Bit 1: an enabled trigger; bit 2: a usage or process trigger.
    uint triggerState = 0;
    QString nextRun;
    QString lastRun;
    // "succeeded / finished" of the last run.
    QString lastResult;
    QList<TaskStatus> tasks;

    bool isRunning() const;
};

// What a "Refresh" answer says: the four usage figures and the job list.
class StatusReport
{
public:
    // Nothing when the answer holds no job list.
    static std::optional<StatusReport> fromResponse(const QDomElement &response);

    // -1 when the service has no such probe.
    int cpu = -1;
    int memory = -1;
    int disk = -1;
    int network = -1;
    QList<JobStatus> jobs;

    // -1 when no job bears the name (letter case counts, as in the service).
    int indexOf(const QString &name) const;
    QStringList names() const;

    QString usageLine() const;
    // One row per job, its tasks indented below it.
    QString table() const;

    // "2024-03-04T22:00:00" as "2024-03-04 22:00:00"; other text cleaned for the terminal.
    static QString displayTime(const QString &isoText);
};
