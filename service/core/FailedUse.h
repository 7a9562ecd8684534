#pragma once

#include <QMetaType>
#include <QString>

#include <optional>

// A use of a task that ended without success, as those who are told of it see it.
struct FailedUse
{
    QString job;
    // The task's position in the job, from 0.
    int task = -1;
    QString taskKind;
    // The account the use acted as.
    QString account;
    std::optional<int> exitCode;
    std::optional<int> signal;
    // Why it ended, when it was no plain end of its program ("time limit", ...).
    QString reason;
    // The run history's number of the use; 0 when it was not recorded.
    qint64 use = 0;
    qint64 startMs = 0;
    qint64 endMs = 0;

    // The reason, else how its program ended: "time limit", "exit code 3", "signal 9".
    QString why() const
    {
        if (!reason.isEmpty())
            return reason;
        if (signal)
            return QStringLiteral("signal %1").arg(*signal);
        if (exitCode)
            return QStringLiteral("exit code %1").arg(*exitCode);
        return QStringLiteral("unknown");
    }

    // One line for a log: "Job ´Nightly´, task 1 (RunProgram) failed: time limit (signal 15)".
    QString description() const
    {
        QString text =
            QStringLiteral("Job \u00b4%1\u00b4, task %2 (%3) failed: %4").arg(job).arg(task + 1).arg(taskKind, why());
        if (!reason.isEmpty() && signal)
            text += QStringLiteral(" (signal %1)").arg(*signal);
        else if (!reason.isEmpty() && exitCode)
            text += QStringLiteral(" (exit code %1)").arg(*exitCode);
        return text;
    }
};

Q_DECLARE_METATYPE(FailedUse)
