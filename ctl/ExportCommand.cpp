/*
 * Writes every job the service holds into a folder as one XML file each. The folder is made first,
 * then the session is opened, the job documents are fetched and the connection is closed; only
 * after that are file names chosen and files written. JobFileName::forJobs returns one name per
 * job in the same order, so index i of the name list and the file list both belong to job i. A
 * failure at any step ends the run through the session's fail, and files already written stay in
 * place.
 */
#include "ctl/ExportCommand.h"

#include "ctl/ConsoleText.h"
#include "ctl/CtlArguments.h"
#include "ctl/CtlSession.h"
#include "ctl/ExitCode.h"
#include "ctl/JobFileName.h"
#include "ctl/ServiceJobs.h"
#include "protocol/JobRunTimeFields.h"

#include <QDir>
#include <QSaveFile>
#include <QTextStream>

ExportCommand::ExportCommand(CtlSession &session, const CtlArguments &args, QTextStream &out, QTextStream &err)
    : m_session(session), m_args(args), m_out(out), m_err(err)
{
}

bool ExportCommand::run()
{
    // QList::value gives an empty string when no folder was given, rather than going out of range.
    const QString folder = m_args.positionals.value(0);
    // The folder is made before connecting, so a folder that cannot be made fails without the
    // service being asked for anything.
    if (!QDir().mkpath(folder))
        return m_session.fail(ExitFailed, QStringLiteral("cannot make the folder %1").arg(ConsoleText::clean(folder)));
    if (!m_session.open())
        return false;
    const std::optional<QList<JobDocument>> jobs = ServiceJobs::fetch(m_session);
    if (!jobs)
        return false;
    // The files are written once the connection is given back: the service serves no one
    // else while it is held.
    m_session.close();

    QStringList names;
    for (const JobDocument &job : *jobs)
        names.append(job.name);
    const QStringList files = JobFileName::forJobs(names);
    const QDir dir(folder);
    for (qsizetype i = 0; i < jobs->size(); ++i) {
        const JobDocument document =
            m_args.allFields ? jobs->at(i) : JobRunTimeFields::withoutRunTimeFields(jobs->at(i));
        const QString path = dir.filePath(files.at(i));
        // Written whole or not at all: a folder in version control never holds half a job.
        QSaveFile file(path);
        // The first step that fails stops the others, and errorString then describes that step; a
        // QSaveFile that is never committed discards its temporary file, so the target is left as
        // it was.
        if (!file.open(QIODevice::WriteOnly) || file.write(document.toXml().toUtf8()) < 0 || !file.commit())
            return m_session.fail(
                ExitFailed, QStringLiteral("cannot write %1: %2").arg(ConsoleText::clean(path), file.errorString()));
        m_out << "Exported '" << ConsoleText::clean(names.at(i)) << "' to " << ConsoleText::clean(path) << '\n';
    }
    m_out << jobs->size() << " job(s) exported to " << ConsoleText::clean(folder) << '\n';
    return true;
}
