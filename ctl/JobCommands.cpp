/*
 * Runs the job commands against the service's job list, in which jobs are addressed by position.
 * Each command opens the session, takes a status report, resolves JOB to a position and sends one
 * request with sendAndSync. It then takes a second report and compares the two to confirm the
 * effect, failing with ExitFailed when the expected change is not there. create and replace first
 * read and check the file locally, and afterwards fetch the stored document to warn about triggers
 * or tasks that were dropped. Failures are recorded in the session through fail, whose return
 * value each command passes back.
 */
#include "ctl/JobCommands.h"

#include "ctl/CheckCommand.h"
#include "ctl/ConsoleText.h"
#include "ctl/CtlArguments.h"
#include "ctl/CtlSession.h"
#include "ctl/ExitCode.h"
#include "ctl/JobDocumentFile.h"
#include "ctl/StatusReport.h"
#include "protocol/RequestBuilder.h"

#include <QTextStream>

namespace {

QString label(int position, const QString &name)
{
    return QStringLiteral("job %1 '%2'").arg(position).arg(ConsoleText::clean(name));
}

QString capitalized(QString text)
{
    if (!text.isEmpty())
        text[0] = text.at(0).toUpper();
    return text;
}

// What wanted holds and got lacks, counting repeats.
QStringList missing(const QStringList &wanted, QStringList got)
{
    QStringList lacking;
    // removeOne takes away a single match each time. Example: wanted [A, A, B] and got [A, B] give
    // [A].
    for (const QString &kind : wanted) {
        if (!got.removeOne(kind))
            lacking.append(kind.isEmpty() ? QStringLiteral("(no Type)") : ConsoleText::clean(kind));
    }
    return lacking;
}

} // namespace

JobCommands::JobCommands(CtlSession &session, const CtlArguments &args, QTextStream &out, QTextStream &err)
    : m_session(session), m_args(args), m_out(out), m_err(err)
{
}

// The comparison is case-sensitive, so "backup" does not clash with "Backup". Example: "Backup"
// with "Backup" and "Backup#" taken gives "Backup##".
QString JobCommands::uniqueName(QString candidate, const QStringList &taken)
{
    while (taken.contains(candidate, Qt::CaseSensitive))
        candidate += QLatin1Char('#');
    return candidate;
}

// A number is checked only against the length of the report; a name is looked up with indexOf, and
// a negative result means no job has that name.
std::optional<int> JobCommands::resolveJob(const StatusReport &report)
{
    if (m_args.jobIsPosition()) {
        const int position = m_args.jobPosition();
        if (position >= report.jobs.size()) {
            m_session.fail(ExitNotFound, QStringLiteral("there is no job at position %1 (the service has %2 job(s); "
                                                        "the first is 0)")
                                             .arg(position)
                                             .arg(report.jobs.size()));
            return std::nullopt;
        }
        return position;
    }
    const int position = report.indexOf(m_args.jobName());
    if (position < 0) {
        m_session.fail(ExitNotFound, QStringLiteral("no job is named '%1'").arg(ConsoleText::clean(m_args.jobName())));
        return std::nullopt;
    }
    return position;
}

bool JobCommands::show()
{
    if (!m_session.open())
        return false;
    const std::optional<StatusReport> report = m_session.refresh();
    if (!report)
        return false;
    const std::optional<int> position = resolveJob(*report);
    if (!position)
        return false;
    const std::optional<EditResponse> edit = m_session.jobDocument(*position);
    if (!edit)
        return false;
    if (!edit->job)
        return m_session.fail(ExitNotFound, QStringLiteral("the service sent no document for %1")
                                                .arg(label(*position, report->jobs.at(*position).name)));
    m_out << edit->job->toXml();
    return true;
}

bool JobCommands::create()
{
    QString error;
    const std::optional<JobDocumentFile> file = JobDocumentFile::read(m_args.positionals.value(0), &error);
    if (!file)
        return m_session.fail(ExitBadFile, error);
    // The file is read and checked before the session is opened, so a bad file never causes a
    // connection.
    if (!checkBeforeSending(*file, m_args.positionals.value(0)))
        return false;
    if (!m_session.open())
        return false;
    // The first report is needed both for the job count and for the names that the new name must
    // avoid.
    const std::optional<StatusReport> before = m_session.refresh();
    if (!before || !m_session.sendAndSync(file->createRequest()))
        return false;
    const std::optional<StatusReport> after = m_session.refresh();
    if (!after)
        return false;
    // The expected name is worked out from the names before the create, the same way the service
    // renames. Example: "Nightly" when "Nightly" exists gives "Nightly#".
    const QString expected = uniqueName(file->name(), before->names());
    // The new job is expected to be appended last, with exactly one job more than before.
    if (after->jobs.size() != before->jobs.size() + 1 || after->jobs.constLast().name != expected)
        return m_session.fail(ExitFailed, QStringLiteral("the service did not add the job"));
    const int position = int(after->jobs.size() - 1);
    m_out << "Created " << label(position, expected);
    if (expected != file->name())
        m_out << " (the name '" << ConsoleText::clean(file->name()) << "' was taken)";
    m_out << '\n';
    warnDropped(*file, position);
    // warnDropped can fail the session, and this return value carries that.
    return !m_session.failed();
}

bool JobCommands::replace()
{
    QString error;
    const QString path = m_args.positionals.value(0);
    const std::optional<JobDocumentFile> file = JobDocumentFile::read(path, &error);
    if (!file)
        return m_session.fail(ExitBadFile, error);
    if (!checkBeforeSending(*file, path))
        return false;
    // The job to replace is found in this order: --old-name, then the document's OldName, then its
    // Name. hasName is checked because name() returns a default text when the attribute is
    // missing.
    QString oldName = m_args.oldName;
    if (oldName.isEmpty())
        oldName = file->oldName();
    if (oldName.isEmpty() && file->hasName())
        oldName = file->name();
    if (oldName.isEmpty())
        return m_session.fail(ExitUsage,
                              QStringLiteral("%1 does not say which job to replace: give --old-name NAME").arg(path));

    if (!m_session.open())
        return false;
    const std::optional<StatusReport> before = m_session.refresh();
    if (!before)
        return false;
    const int position = before->indexOf(oldName);
    if (position < 0) {
        QString message = QStringLiteral("no job is named '%1'").arg(ConsoleText::clean(oldName));
        // The hint about renaming is given only when the user did not already give --old-name.
        if (m_args.oldName.isEmpty())
            message += QStringLiteral(" (to rename a job, give its current name with --old-name)");
        return m_session.fail(ExitNotFound, message);
    }
    if (!m_session.sendAndSync(file->replaceRequest(oldName)))
        return false;
    const std::optional<StatusReport> after = m_session.refresh();
    if (!after)
        return false;
    // A rename is made unique against the names before the replace, so renaming to a name another
    // job holds is expected to come back with "#" appended.
    const QString expected = file->name() == oldName ? oldName : uniqueName(file->name(), before->names());
    // A replace keeps the job count and the position, so the job at the same position must carry
    // the expected name.
    if (after->jobs.size() != before->jobs.size() || after->jobs.at(position).name != expected)
        return m_session.fail(ExitFailed,
                              QStringLiteral("the service did not replace %1").arg(label(position, oldName)));
    m_out << "Replaced " << label(position, oldName);
    if (expected != oldName)
        m_out << ", now named '" << ConsoleText::clean(expected) << "'";
    m_out << '\n';
    warnDropped(*file, position);
    return !m_session.failed();
}

bool JobCommands::checkBeforeSending(const JobDocumentFile &file, const QString &path)
{
    const JobDocumentCheck::Report report = file.check();
    CheckCommand::print(m_err, JobDocumentFile::displayName(path), report);
    m_err.flush();
    // Only errors block sending; the report is printed to err before this decision either way.
    if (report.errors() == 0 || m_args.force)
        return true;
    return m_session.fail(
        ExitFailed, QStringLiteral("%1 has %2; nothing was sent (--force sends it as it is)")
                        .arg(ConsoleText::clean(JobDocumentFile::displayName(path)), CheckCommand::tally(report)));
}

void JobCommands::warnDropped(const JobDocumentFile &file, int position)
{
    const std::optional<EditResponse> edit = m_session.jobDocument(position);
    if (!edit)
        return;
    // When the service sent no document, kept is empty, so every kind in the file counts as
    // dropped.
    const JobDocument kept = edit->job.value_or(JobDocument());
    const QStringList triggers = missing(file.triggerKinds(), JobDocumentFile::kinds(kept.triggers));
    const QStringList tasks = missing(file.taskKinds(), JobDocumentFile::kinds(kept.tasks));
    if (!triggers.isEmpty())
        m_err << "vestrelctl: warning: the service left out triggers of a kind it does not know: "
              << triggers.join(QLatin1String(", ")) << '\n';
    if (!tasks.isEmpty())
        m_err << "vestrelctl: warning: the service left out tasks of a kind it does not know: "
              << tasks.join(QLatin1String(", ")) << '\n';
}

bool JobCommands::act()
{
    const QString &command = m_args.command;
    if (!m_session.open())
        return false;
    const std::optional<StatusReport> before = m_session.refresh();
    if (!before)
        return false;
    const std::optional<int> found = resolveJob(*before);
    if (!found)
        return false;
    const int position = *found;
    const JobStatus job = before->jobs.at(position);
    // A negative task position means the command applies to the whole job.
    const int task = m_args.taskPosition();
    if (task >= job.tasks.size())
        return m_session.fail(ExitNotFound, QStringLiteral("%1 has no task %2 (it has %3; the first is 0)")
                                                .arg(label(position, job.name))
                                                .arg(task)
                                                .arg(job.tasks.size()));
    const QString what = task < 0 ? label(position, job.name)
                                  : QStringLiteral("task %1 (%2) of %3")
                                        .arg(task)
                                        .arg(ConsoleText::clean(job.tasks.at(task).type), label(position, job.name));

    // Any command other than start, stop and toggle becomes remove.
    const QString request = command == QLatin1String("start")    ? RequestBuilder::start(position, task)
                            : command == QLatin1String("stop")   ? RequestBuilder::stop(position, task)
                            : command == QLatin1String("toggle") ? RequestBuilder::toggleStatus(position, task)
                                                                 : RequestBuilder::remove(position, task);
    if (!m_session.sendAndSync(request))
        return false;
    const std::optional<StatusReport> after = m_session.refresh();
    if (!after)
        return false;

    if (command == QLatin1String("start")) {
        m_out << "Started " << what << '\n';
    } else if (command == QLatin1String("stop")) {
        m_out << "Stopped " << what << '\n';
    } else if (command == QLatin1String("toggle")) {
        // The same check guards against the job at this position having changed or the task being
        // gone; in that case now is set to was, and this is reported as a failed toggle.
        const bool was = task < 0 ? job.enabled : job.tasks.at(task).enabled;
        const bool same = position < after->jobs.size() && after->jobs.at(position).name == job.name &&
                          (task < 0 || task < after->jobs.at(position).tasks.size());
        const bool now = !same      ? was
                         : task < 0 ? after->jobs.at(position).enabled
                                    : after->jobs.at(position).tasks.at(task).enabled;
        if (now == was)
            return m_session.fail(ExitFailed, QStringLiteral("the service did not toggle %1").arg(what));
        m_out << capitalized(what) << " is now " << (now ? "enabled" : "disabled") << '\n';
    } else if (command == QLatin1String("remove")) {
        bool removed = false;
        // For a whole job, the names after must equal the names before with that one taken out.
        // For a task, the same job must remain at that position with exactly one task fewer.
        if (task < 0) {
            QStringList expected = before->names();
            expected.removeAt(position);
            removed = after->names() == expected;
        } else {
            removed = position < after->jobs.size() && after->jobs.at(position).name == job.name &&
                      after->jobs.at(position).tasks.size() == job.tasks.size() - 1;
        }
        if (!removed)
            return m_session.fail(ExitFailed, QStringLiteral("the service did not remove %1").arg(what));
        m_out << "Removed " << what << '\n';
    }
    return true;
}
