/*
 * Plans a job set by matching each wanted document to the service's job of the same name. The
 * unified diff of the two JobRunTimeFields::comparable forms decides between create, replace and
 * unchanged. When pruning, it then adds a remove for each current job that no document names.
 * Entries and the ApplyMessages::Change lists fill in the same pass, so each Create or Replace
 * entry has its document in creates or replaces, and each Remove has its name in removes.
 */
#include "ctl/JobSetPlan.h"

#include "ctl/UnifiedDiff.h"
#include "protocol/JobRunTimeFields.h"

#include <QHash>
#include <QSet>

JobSetPlan JobSetPlan::make(const QList<Wanted> &wanted, const QList<JobDocument> &current, bool prune)
{
    // The map holds pointers into current, so it is only valid during this call; if two current
    // jobs shared a name, insert keeps the later one.
    QHash<QString, const JobDocument *> byName;
    for (const JobDocument &job : current)
        byName.insert(job.name, &job);

    JobSetPlan plan;
    QSet<QString> named;
    for (const Wanted &want : wanted) {
        const JobDocument &document = want.document;
        named.insert(document.name);
        Entry entry;
        entry.name = document.name;
        entry.file = want.file;
        // The old side of each diff is labelled "service/NAME" and the new side by the document's
        // file.
        const QString label = QStringLiteral("service/") + document.name;
        const QString target = JobRunTimeFields::comparable(document);
        const auto found = byName.constFind(document.name);
        if (found == byName.cend()) {
            entry.action = Action::Create;
            entry.diff = UnifiedDiff::of(QString(), target, label, want.file);
            plan.change.creates.append(document);
        } else {
            entry.diff = UnifiedDiff::of(JobRunTimeFields::comparable(**found), target, label, want.file);
            // Only an empty diff means Unchanged, so any textual difference in the compared forms
            // is planned as a Replace.
            entry.action = entry.diff.isEmpty() ? Action::Unchanged : Action::Replace;
            if (entry.action == Action::Replace)
                plan.change.replaces.append(document);
        }
        plan.entries.append(entry);
    }
    if (prune) {
        for (const JobDocument &job : current) {
            if (named.contains(job.name))
                continue;
            Entry entry;
            entry.name = job.name;
            entry.action = Action::Remove;
            // A removal diffs against /dev/null, which is how a unified diff shows a deleted file.
            entry.diff = UnifiedDiff::of(JobRunTimeFields::comparable(job), QString(),
                                         QStringLiteral("service/") + job.name, QStringLiteral("/dev/null"));
            plan.change.removes.append(job.name);
            plan.entries.append(entry);
        }
    }
    return plan;
}

QLatin1String JobSetPlan::actionName(Action action)
{
    switch (action) {
    case Action::Create:
        return QLatin1String("create");
    case Action::Replace:
        return QLatin1String("replace");
    case Action::Remove:
        return QLatin1String("remove");
    case Action::Unchanged:
        // Unchanged leaves the switch, so the function also returns "unchanged" for a value
        // outside the enum.
        break;
    }
    return QLatin1String("unchanged");
}
