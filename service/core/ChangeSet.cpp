/*
 * Applies a client's change set to the JobRegistry in two passes. problems() parses every document
 * and checks its name against the current jobs and against the set's other names. Only when that
 * finds nothing does apply() run the replaces, then the removes, then the creates. Removed jobs
 * are reported to the UseHistory when one was given, and the parts that took effect are joined
 * into a single EventLog line.
 */
#include "core/ChangeSet.h"

#include "base/EventLog.h"
#include "history/UseHistory.h"
#include "jobs/JobRegistry.h"
#include "protocol/JobDocument.h"

#include <QSet>

namespace {

QString quoted(const QString &name)
{
    // Puts an acute accent (U+00B4) on each side of the name.
    return QStringLiteral("\u00b4%1\u00b4").arg(name);
}

// The name a job document gives its job, as the service would read it; nothing, with why
// in error, when the service would reject the document.
std::optional<JobDocument> readJob(const QString &text, QString *error)
{
    // An empty text is refused before the parser sees it.
    if (text.isEmpty()) {
        *error = QStringLiteral("no job document");
        return std::nullopt;
    }
    QString why;
    std::optional<JobDocument> document = JobDocument::parse(text, &why);
    if (!document)
        *error = QStringLiteral("the job document cannot be used: ") + why;
    return document;
}

} // namespace

ChangeSet::ChangeSet(JobRegistry &registry, UseHistory *history) : m_registry(registry), m_history(history) {}

QList<ApplyMessages::Error> ChangeSet::problems(const ApplyMessages::Received &change) const
{
    QList<ApplyMessages::Error> errors;
    const QStringList existing = m_registry.names();
    QSet<QString> named;
    // Collects every name the set touches. A second mention of any name, in any of the three
    // lists, is an error, so one job cannot be both removed and replaced, created twice, or
    // created and removed.
    const auto once = [&errors, &named](const QString &name) {
        if (named.contains(name))
            errors.append({name, QStringLiteral("the change set names the job %1 more than once").arg(quoted(name))});
        named.insert(name);
    };
    for (const QString &text : change.creates) {
        QString error;
        const std::optional<JobDocument> job = readJob(text, &error);
        if (!job) {
            // A document that cannot be read gives an error without a job name, and it takes no
            // part in the duplicate check.
            errors.append({QString(), error});
            continue;
        }
        // One job can collect several errors, for example one for existing already and one for
        // being named twice.
        if (existing.contains(job->name))
            errors.append({job->name, QStringLiteral("a job named %1 exists already").arg(quoted(job->name))});
        once(job->name);
    }
    for (const QString &text : change.replaces) {
        QString error;
        const std::optional<JobDocument> job = readJob(text, &error);
        if (!job) {
            errors.append({QString(), error});
            continue;
        }
        if (!existing.contains(job->name))
            errors.append({job->name, QStringLiteral("no job is named %1").arg(quoted(job->name))});
        once(job->name);
    }
    for (const QString &name : change.removes) {
        if (!existing.contains(name))
            errors.append({name, QStringLiteral("no job is named %1").arg(quoted(name))});
        once(name);
    }
    return errors;
}

ApplyMessages::Answer ChangeSet::apply(const ApplyMessages::Received &change, const QString &changedBy)
{
    ApplyMessages::Answer answer;
    // Every error is gathered rather than just the first, so the client sees them all in one
    // answer.
    answer.errors = problems(change);
    if (!answer.errors.isEmpty())
        return answer;

    QStringList done;
    // Replaces go first, then removes, then creates. Because no name appears twice, no part of the
    // set depends on another.
    for (const QString &text : change.replaces) {
        // As a Replace of the job by its own name: it starts afresh, and a program the old
        // one runs ends once the new one holds its place.
        JobDocument job = *JobDocument::parse(text);
        job.hasOldName = true;
        job.oldName = job.name;
        if (m_registry.replace(job.toXml(JobDocument::Layout::Compact)))
            done << quoted(job.name) + QStringLiteral(" replaced");
    }
    for (const QString &name : change.removes) {
        // problems() has checked that the name exists. The position is looked up again for each
        // removal because earlier removals shift the list.
        const int position = int(m_registry.names().indexOf(name));
        m_registry.remove(position, -1);
        if (m_history)
            m_history->jobRemoved(name);
        done << quoted(name) + QStringLiteral(" removed");
    }
    for (const QString &text : change.creates) {
        // Every text here was parsed without error by problems() just before, so the result is
        // dereferenced without a check.
        const JobDocument job = *JobDocument::parse(text);
        // The registry gets the original text, and the parsed copy only supplies the name for the
        // log.
        if (m_registry.create(text))
            done << quoted(job.name) + QStringLiteral(" created");
    }
    // applied is set as soon as no check failed. The log line names only the parts whose registry
    // call returned true, and nothing is logged when none did.
    answer.applied = true;
    if (!done.isEmpty())
        EventLog::instance().addLine(
            QStringLiteral("Change set by %1: %2").arg(changedBy, done.join(QLatin1String("; "))));
    return answer;
}
