#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// One use of a task as the service's history keeps it, and as a "History" answer carries it.
struct UseRecord
{
    // What the service kept of one output stream: its first and last bytes, and how many
    // bytes between them it left out.
    struct Output
    {
        QByteArray head;
        QByteArray tail;
        qint64 skipped = 0;

        bool isEmpty() const { return head.isEmpty() && tail.isEmpty() && skipped == 0; }
    };

    // The service's number for the use; newer uses have higher ones.
    qint64 id = 0;
    QString job;
    int task = -1;
    QString taskKind;
    // A firing: the trigger's kind and position. A Start request: who sent it.
    QString triggerKind;
    int triggerIndex = -1;
    QString startedBy;
    qint64 startMs = 0;
    // Nothing while the use runs.
    std::optional<qint64> endMs;
    std::optional<int> exitCode;
    std::optional<int> signal;
    bool success = false;
    // Why it ended when it was no normal end ("time limit", "service stopped",
    // "interrupted by a crash", "could not start: ..."); empty otherwise.
    QString reason;
    QString account;
    // The first line the use wrote (standard output, else standard error), for tables.
    QString firstLine;
    // Only in an answer about one use.
    std::optional<Output> output;
    std::optional<Output> error;

    bool isRunning() const { return !endMs.has_value(); }
    qint64 durationMs() const { return endMs ? *endMs - startMs : 0; }
    // "Countdown #1" for a firing of a job's first trigger, "Start by alice@pc" for a request.
    QString cause() const
    {
        if (!triggerKind.isEmpty())
            return triggerKind + QLatin1String(" #") + QString::number(triggerIndex + 1);
        if (!startedBy.isEmpty())
            return QLatin1String("Start by ") + startedBy;
        return QStringLiteral("Start");
    }
};
