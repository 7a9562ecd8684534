#pragma once

#include "protocol/JobStatus.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What a "Refresh" answer says: the four usage figures and the job list.
class StatusReport
{
public:
    // Nothing when the message is no "Refresh" answer or holds no job list.
    static std::optional<StatusReport> fromResponse(const QString &message);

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
