#pragma once

class CtlSession;
class QTextStream;
struct CtlArguments;

// `vestrelctl export DIR`: one job document file per job, named after the job, each one
// what `create` takes. Without --all-fields the fields the service writes as jobs run are
// left out, so that a folder of them can be kept in version control and compared.
class ExportCommand
{
public:
    ExportCommand(CtlSession &session, const CtlArguments &args, QTextStream &out, QTextStream &err);

    bool run();

private:
    CtlSession &m_session;
    const CtlArguments &m_args;
    QTextStream &m_out;
    QTextStream &m_err;
};
