/*
 * Checks job document files locally, with no service. Each file is read and run through
 * JobDocumentCheck with the current time and this machine's programs, and its findings go to
 * standard output. The totals then decide the session's failure and exit code. print is also what
 * ApplyCommand uses to show findings before it sends.
 */
#include "ctl/CheckCommand.h"

#include "ctl/ConsoleText.h"
#include "ctl/CtlArguments.h"
#include "ctl/CtlSession.h"
#include "ctl/ExitCode.h"
#include "ctl/JobDocumentFile.h"

#include <QTextStream>

namespace {

QString counted(int count, const char *what)
{
    // Adds "s" unless the count is 1: counted(1, "error") gives "1 error" and counted(0,
    // "warning") gives "0 warnings".
    return QStringLiteral("%1 %2%3").arg(count).arg(QLatin1String(what)).arg(count == 1 ? "" : "s");
}

} // namespace

CheckCommand::CheckCommand(CtlSession &session, const CtlArguments &args, QTextStream &out, QTextStream &err)
    : m_session(session), m_args(args), m_out(out), m_err(err)
{
}

void CheckCommand::print(QTextStream &stream, const QString &source, const JobDocumentCheck::Report &report)
{
    for (const JobDocumentCheck::Finding &finding : report.findings)
        stream << ConsoleText::clean(source) << ':' << finding.line << ": "
               << (finding.severity == JobDocumentCheck::Severity::Error ? "error" : "warning") << ": "
               << ConsoleText::clean(finding.message) << '\n';
}

QString CheckCommand::tally(const JobDocumentCheck::Report &report)
{
    return counted(report.errors(), "error") + QStringLiteral(" and ") + counted(report.warnings(), "warning");
}

bool CheckCommand::run()
{
    int unreadable = 0;
    int notDocuments = 0;
    int errors = 0;
    int warnings = 0;
    for (const QString &path : m_args.positionals) {
        QString error;
        const std::optional<QString> text = JobDocumentFile::readText(path, &error);
        // An unreadable file is reported on m_err and counted, and the loop moves on to the next
        // file.
        if (!text) {
            m_err << "vestrelctl: " << ConsoleText::clean(error) << '\n';
            ++unreadable;
            continue;
        }
        JobDocumentCheck::Options options;
        options.now = QDateTime::currentDateTime();
        options.programExists = &JobDocumentCheck::existsOnThisMachine;
        const JobDocumentCheck::Report report = JobDocumentCheck::check(*text, options);
        print(m_out, JobDocumentFile::displayName(path), report);
        // A file that holds no job document still has its findings printed and added to the
        // totals.
        if (!report.isJobDocument)
            ++notDocuments;
        errors += report.errors();
        warnings += report.warnings();
    }
    m_out.flush();

    const qsizetype files = m_args.positionals.size();
    // The order sets the exit code. Unreadable or non-document files give ExitBadFile even when
    // other files hold errors; after that, errors give ExitFailed, and warnings fail only with
    // --strict.
    if (unreadable + notDocuments > 0)
        return m_session.fail(ExitBadFile, QStringLiteral("%1 of %2 file(s) cannot be read or hold no job document")
                                               .arg(unreadable + notDocuments)
                                               .arg(files));
    if (errors > 0)
        return m_session.fail(ExitFailed,
                              QStringLiteral("%1 and %2").arg(counted(errors, "error"), counted(warnings, "warning")));
    if (warnings > 0 && m_args.strict)
        return m_session.fail(ExitFailed,
                              QStringLiteral("%1, which --strict counts as failing").arg(counted(warnings, "warning")));
    return true;
}
