/*
 * Runs apply in two phases. Every path is expanded to files, and each file is read, checked and
 * deduplicated by job name; any problem stops the run before a connection is opened. Only then
 * does it open the session, fetch the service's jobs and build a JobSetPlan. Unless --check is
 * given or nothing changes, it sends the plan's change set and reads the job list back to confirm
 * it. Every exit goes through finish, which prints the plan or the problems as text or JSON and
 * sets the session's result code.
 */
#include "ctl/ApplyCommand.h"

#include "ctl/CheckCommand.h"
#include "ctl/ConsoleText.h"
#include "ctl/CtlArguments.h"
#include "ctl/CtlSession.h"
#include "ctl/ExitCode.h"
#include "ctl/JobDocumentFile.h"
#include "ctl/ServiceJobs.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTextStream>

namespace {

// A null QString becomes JSON null, while an empty one stays "".
QJsonValue orNull(const QString &text)
{
    return text.isNull() ? QJsonValue() : QJsonValue(text);
}

} // namespace

ApplyCommand::ApplyCommand(CtlSession &session, const CtlArguments &args, QTextStream &out, QTextStream &err)
    : m_session(session), m_args(args), m_out(out), m_err(err)
{
}

// Stops at the first path that is neither a file nor a folder and drops whatever was found before
// it. "-" is let through as it stands for readText to take, and an empty folder adds nothing,
// which run then reports.
std::optional<QStringList> ApplyCommand::files(const QStringList &paths, QString *error)
{
    QStringList found;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (info.isDir()) {
            const QDir dir(path);
            const QStringList names =
                dir.entryList({QStringLiteral("*.xml")}, QDir::Files | QDir::Hidden | QDir::Readable, QDir::Name);
            for (const QString &name : names)
                found.append(dir.filePath(name));
        } else if (info.exists() || path == QLatin1String("-")) {
            found.append(path);
        } else {
            *error = QStringLiteral("%1 is neither a file nor a folder").arg(ConsoleText::clean(path));
            return std::nullopt;
        }
    }
    return found;
}

QList<JobSetPlan::Wanted> ApplyCommand::readAll(const QStringList &paths)
{
    QList<JobSetPlan::Wanted> wanted;
    QHash<QString, QString> fileOf;
    for (const QString &path : paths) {
        const QString shown = JobDocumentFile::displayName(path);
        QString error;
        const std::optional<QString> text = JobDocumentFile::readText(path, &error);
        const std::optional<JobDocumentFile> file =
            text ? JobDocumentFile::fromText(*text, &error) : std::optional<JobDocumentFile>();
        if (!file) {
            m_problems.append({shown, QString(), error, 0});
            continue;
        }
        const JobDocumentCheck::Report report = file->check();
        CheckCommand::print(m_err, shown, report);
        // CheckCommand::print has already written these findings to m_err. Errors are kept with
        // their line, so in text mode finish skips them. A file with errors still goes on to the
        // name check.
        for (const JobDocumentCheck::Finding &finding : report.findings) {
            if (finding.severity == JobDocumentCheck::Severity::Error)
                m_problems.append({shown, file->name(), finding.message, finding.line});
        }
        const QString name = file->name();
        // The first file to hold a name keeps it. If a.xml and b.xml both hold "backup", b.xml
        // gets a problem naming a.xml, and its job is left out of wanted.
        if (const auto other = fileOf.constFind(name); other != fileOf.cend()) {
            m_problems.append({shown, name,
                               QStringLiteral("the job '%1' is also in %2; a job name may stand in one document only")
                                   .arg(name, *other),
                               0});
            continue;
        }
        fileOf.insert(name, shown);
        wanted.append({shown, file->document()});
    }
    m_err.flush();
    return wanted;
}

bool ApplyCommand::run()
{
    QString error;
    const std::optional<QStringList> paths = files(m_args.positionals, &error);
    if (!paths) {
        m_problems.append({QString(), QString(), error, 0});
        return finish(nullptr);
    }
    if (paths->isEmpty()) {
        m_problems.append(
            {QString(), QString(), QStringLiteral("no job document files given (a folder holds no *.xml)"), 0});
        return finish(nullptr);
    }
    const QList<JobSetPlan::Wanted> wanted = readAll(*paths);
    // A single problem in any file stops the run here, before a connection is made, so nothing is
    // sent.
    if (!m_problems.isEmpty())
        return finish(nullptr);

    // Failures from here on add no problem; finish reports the session's failure when it holds one
    // and otherwise fails with "nothing was applied".
    if (!m_session.open())
        return finish(nullptr);
    const std::optional<QList<JobDocument>> current = ServiceJobs::fetch(m_session);
    if (!current)
        return finish(nullptr);
    const JobSetPlan plan = JobSetPlan::make(wanted, *current, m_args.prune);
    // With --check, or when the plan has no changes, nothing is sent and the plan is printed as it
    // stands; the result code still shows whether it would change anything.
    if (plan.changes() && !m_args.checkOnly) {
        const std::optional<ApplyMessages::Answer> answer = m_session.apply(plan.change);
        if (!answer)
            return finish(nullptr);
        if (!answer->applied) {
            // An empty job name becomes a null QString, so printJson writes null for it.
            for (const ApplyMessages::Error &refusal : answer->errors)
                m_problems.append({QString(), refusal.job.isEmpty() ? QString() : refusal.job, refusal.message, 0});
            // When the refusal lists no errors, this keeps m_problems non-empty so that finish
            // still fails.
            if (m_problems.isEmpty())
                m_problems.append({QString(), QString(), QStringLiteral("the service did not apply the changes"), 0});
            return finish(nullptr);
        }
        // The job list now: every job of the set there, the ones pruned gone.
        const std::optional<StatusReport> after = m_session.refresh();
        if (!after)
            return finish(nullptr);
        const QStringList names = after->names();
        const QSet<QString> now(names.cbegin(), names.cend());
        bool matches = true;
        // Each entry must be listed unless its action is Remove. A plan that creates "a" and
        // removes "b" matches only if "a" is listed and "b" is not.
        for (const JobSetPlan::Entry &entry : plan.entries)
            matches = matches && now.contains(entry.name) == (entry.action != JobSetPlan::Action::Remove);
        if (!matches) {
            m_session.fail(ExitFailed, QStringLiteral("the service accepted the changes, but its job list does not "
                                                      "show them"));
            // Passing the plan changes nothing here: failed() makes finish treat the run as a
            // failure.
            return finish(&plan);
        }
    }
    return finish(&plan);
}

bool ApplyCommand::finish(const JobSetPlan *plan)
{
    // A null plan always fails, so every early return above ends in the failure branch.
    const bool ok = m_problems.isEmpty() && !m_session.failed() && plan;
    if (m_args.json) {
        printJson(ok ? plan : nullptr);
    } else if (ok) {
        printText(*plan);
    } else {
        for (const Problem &problem : m_problems) {
            // The findings of the checks were printed as they were found.
            if (problem.line > 0)
                continue;
            m_err << "vestrelctl: ";
            // The file prefix is left out when the message already names the file, so the name is
            // not shown twice.
            if (!problem.file.isEmpty() && !problem.message.contains(problem.file))
                m_err << ConsoleText::clean(problem.file) << ": ";
            m_err << ConsoleText::clean(problem.message) << '\n';
        }
    }
    m_out.flush();
    m_err.flush();
    // Problems alone do not set the session's failure, so this gives them an exit code; a failure
    // set earlier keeps its own code and message.
    if (!ok) {
        if (!m_session.failed())
            m_session.fail(ExitFailed, QStringLiteral("nothing was applied"));
        return false;
    }
    // Exit 2 whenever the plan has changes, with --check too, where they would have been made.
    m_session.setResultCode(plan->changes() ? 2 : ExitOk);
    return true;
}

void ApplyCommand::printText(const JobSetPlan &plan)
{
    // Indexed by the action's integer value, so this relies on the four actions numbering 0 to 3.
    int counts[4] = {0, 0, 0, 0};
    for (const JobSetPlan::Entry &entry : plan.entries) {
        ++counts[int(entry.action)];
        if (entry.action == JobSetPlan::Action::Unchanged)
            continue;
        const bool removing = entry.action == JobSetPlan::Action::Remove;
        const QString verb = entry.action == JobSetPlan::Action::Create ? QStringLiteral("create")
                             : removing                                 ? QStringLiteral("remove")
                                                                        : QStringLiteral("replace");
        // With --check the verb reads "Would replace"; otherwise it reads "Replaced", "Created" or
        // "Removed", by capitalising the first letter and adding 'd'.
        if (m_args.checkOnly)
            m_out << "Would " << verb;
        else
            m_out << verb.at(0).toUpper() << verb.mid(1) << 'd';
        m_out << " job '" << ConsoleText::clean(entry.name) << "'";
        if (!removing)
            m_out << " from " << ConsoleText::clean(entry.file);
        m_out << '\n';
        if (m_args.diff) {
            // Line by line: the line breaks are the diff's, whatever a line holds is cleaned.
            QStringList lines = entry.diff.split(QLatin1Char('\n'));
            for (QString &line : lines)
                line = ConsoleText::clean(line);
            m_out << lines.join(QLatin1Char('\n'));
        }
    }
    const auto count = [&](JobSetPlan::Action action) { return counts[int(action)]; };
    if (m_args.checkOnly)
        m_out << count(JobSetPlan::Action::Create) << " to create, " << count(JobSetPlan::Action::Replace)
              << " to replace, " << count(JobSetPlan::Action::Remove) << " to remove, "
              << count(JobSetPlan::Action::Unchanged) << " unchanged (--check: nothing was changed)\n";
    else
        m_out << count(JobSetPlan::Action::Create) << " created, " << count(JobSetPlan::Action::Replace)
              << " replaced, " << count(JobSetPlan::Action::Remove) << " removed, "
              << count(JobSetPlan::Action::Unchanged) << " unchanged\n";
}

// Writes one compact JSON line to m_out. With a null plan, "jobs" is empty and "changed" is false,
// and the session's failure, if any, is added to "errors" with null file and job.
void ApplyCommand::printJson(const JobSetPlan *plan)
{
    QJsonArray jobs;
    if (plan) {
        for (const JobSetPlan::Entry &entry : plan->entries) {
            QJsonObject job{{QStringLiteral("name"), entry.name},
                            {QStringLiteral("action"), JobSetPlan::actionName(entry.action)},
                            {QStringLiteral("file"), entry.file.isEmpty() ? QJsonValue() : QJsonValue(entry.file)}};
            if (m_args.diff && entry.action != JobSetPlan::Action::Unchanged)
                job.insert(QStringLiteral("diff"), entry.diff);
            jobs.append(job);
        }
    }
    QJsonArray errors;
    for (const Problem &problem : m_problems) {
        QJsonObject error{{QStringLiteral("file"), problem.file.isEmpty() ? QJsonValue() : QJsonValue(problem.file)},
                          {QStringLiteral("job"), orNull(problem.job)},
                          {QStringLiteral("message"), problem.message}};
        if (problem.line > 0)
            error.insert(QStringLiteral("line"), problem.line);
        errors.append(error);
    }
    if (m_session.failed())
        errors.append(QJsonObject{{QStringLiteral("file"), QJsonValue()},
                                  {QStringLiteral("job"), QJsonValue()},
                                  {QStringLiteral("message"), m_session.errorMessage()}});
    const QJsonObject result{{QStringLiteral("changed"), plan != nullptr && plan->changes()},
                             {QStringLiteral("check"), m_args.checkOnly},
                             {QStringLiteral("jobs"), jobs},
                             {QStringLiteral("errors"), errors}};
    m_out << QString::fromUtf8(QJsonDocument(result).toJson(QJsonDocument::Compact)) << '\n';
}
