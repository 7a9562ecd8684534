#pragma once

#include "history/TaskTotals.h"

#include <QList>
#include <QString>

#include <optional>

// Everything one metrics file tells, gathered at one instant.
struct MetricsSnapshot
{
    struct Task
    {
        // Position from 1, as the job's tasks are numbered for people.
        int number = 1;
        TaskTotals totals;
    };
    struct Job
    {
        QString name;
        bool running = false;
        // Unix seconds; nothing when no trigger plans a run.
        std::optional<qint64> nextRunSeconds;
        QList<Task> tasks;
    };
    // The service's own figures, which only its core knows.
    struct Service
    {
        int connectedClients = 0;
        qint64 failedLogins = 0;
    };

    bool up = true;
    QString version;
    Service service;
    QList<Job> jobs;
};
