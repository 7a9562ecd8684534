#pragma once

#include "protocol/JobStatus.h"
#include "protocol/UsageFigure.h"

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
    // The same with the window each covers, when the service says.
    UsageFigures figures;
    QList<JobStatus> jobs;

    // -1 when no job bears the name (letter case counts, as in the service).
    int indexOf(const QString &name) const;
    QStringList names() const;

    // "Processor 12 %, memory 40 %, disk 0 %, network 0 % (over 1.0 s)"; a window per
    // figure when they differ, none when the service does not say.
    QString usageLine() const;
    // The figures, each with its window and time, and the jobs, as one JSON object.
    QString json() const;
    // One row per job, its tasks indented below it.
    QString table() const;

    // What the service cannot save now, from its log lines, oldest first: one warning per
    // "Could not save X in …, trying again" with no later "Saved X again".
    static QStringList saveWarnings(const QStringList &logLines);

    // "2024-03-04T22:00:00" as "2024-03-04 22:00:00"; other text cleaned for the terminal.
    static QString displayTime(const QString &isoText);
};
