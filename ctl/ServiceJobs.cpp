/*
 * Collects every job's document from the service. It first refreshes to learn the job list, then
 * asks for the document at each position in turn. The first failed fetch returns nothing, and the
 * session then carries the reason.
 */
#include "ctl/ServiceJobs.h"

#include "ctl/ConsoleText.h"
#include "ctl/CtlSession.h"
#include "ctl/ExitCode.h"

std::optional<QList<JobDocument>> ServiceJobs::fetch(CtlSession &session)
{
    const std::optional<StatusReport> report = session.refresh();
    if (!report)
        return std::nullopt;
    QList<JobDocument> jobs;
    for (int position = 0; position < report->jobs.size(); ++position) {
        const std::optional<EditResponse> edit = session.jobDocument(position);
        if (!edit)
            return std::nullopt;
        const QString name = report->jobs.at(position).name;
        // Catches both a reply without a job and one whose name differs from the refreshed list at
        // that position, so no document is paired with the wrong job.
        if (!edit->job || edit->job->name != name) {
            session.fail(ExitFailed, QStringLiteral("the service sent no document for job %1 '%2'")
                                         .arg(position)
                                         .arg(ConsoleText::clean(name)));
            return std::nullopt;
        }
        jobs.append(*edit->job);
    }
    return jobs;
}
