#pragma once

#include "protocol/ApplyMessages.h"
#include "protocol/JobDocument.h"

#include <QList>
#include <QString>

// What it takes to make the service's jobs match a set of job documents, job by job and
// by name: a job no document names is removed only when pruning; a document whose job
// the service lacks creates it; one that differs from the service's job, compared without
// the fields the service writes as jobs run, replaces it; one that does not leaves the
// job alone, counters and countdowns running.
class JobSetPlan
{
public:
    enum class Action { Create, Replace, Unchanged, Remove };

    struct Wanted
    {
        QString file;
        JobDocument document;
    };

    struct Entry
    {
        QString name;
        Action action = Action::Unchanged;
        // Where the document came from; empty for a job removed.
        QString file;
        // The change as a unified diff of the compared forms; empty when unchanged.
        QString diff;
    };

    // wanted: the documents, their names distinct; current: the service's jobs in list order.
    static JobSetPlan make(const QList<Wanted> &wanted, const QList<JobDocument> &current, bool prune);

    static QLatin1String actionName(Action action);

    // The wanted documents in order, then the jobs removed in list order.
    QList<Entry> entries;
    ApplyMessages::Change change;

    bool changes() const { return !change.isEmpty(); }
};
