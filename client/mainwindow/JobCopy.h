#pragma once

#include "protocol/JobDocument.h"

#include <QCoreApplication>
#include <QStringList>

// A duplicate of a job, made from the document the service sends for it: the same
// triggers and tasks under a name no other job has, without the original's history.
class JobCopy
{
    Q_DECLARE_TR_FUNCTIONS(JobCopy)

public:
    static JobDocument of(const JobDocument &job, const QStringList &takenNames);
    // "Backup (copy)", then "Backup (copy 2)", ... : the first that is not taken.
    static QString nameFor(const QString &name, const QStringList &takenNames);
};
