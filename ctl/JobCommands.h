#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class CtlSession;
class JobDocumentFile;
class QTextStream;
class StatusReport;
struct CtlArguments;

// The commands about jobs: show, create, replace, start, stop, toggle and remove. Each
// looks at the job list first, so that a job named or numbered wrongly is reported
// instead of silently ignored, and looks again afterwards to see the effect. Each returns
// false when it failed; the session holds why.
class JobCommands
{
public:
    JobCommands(CtlSession &session, const CtlArguments &args, QTextStream &out, QTextStream &err);

    bool show();
    bool create();
    bool replace();
    // start, stop, toggle and remove, as args.command says.
    bool act();

    // The name the service gives a new job: candidate, with "#" appended while it is taken.
    static QString uniqueName(QString candidate, const QStringList &taken);

private:
    std::optional<int> resolveJob(const StatusReport &report);
    // Shows what the check finds in the file; false, and the session failed, when it found
    // errors and --force was not given.
    bool checkBeforeSending(const JobDocumentFile &file, const QString &path);
    void warnDropped(const JobDocumentFile &file, int position);

    CtlSession &m_session;
    const CtlArguments &m_args;
    QTextStream &m_out;
    QTextStream &m_err;
};
