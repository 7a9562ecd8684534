#pragma once

#include <QString>

class CtlSession;
class QTextStream;
struct CtlArguments;

// The commands about the service as a whole: status, log, processes and settings.
class ServerCommands
{
public:
    ServerCommands(CtlSession &session, const CtlArguments &args, QTextStream &out, QTextStream &err);

    static bool handles(const QString &command);
    // False when it failed; the session holds why.
    bool run();

private:
    bool status();
    bool log();
    bool processes();
    bool settings();

    CtlSession &m_session;
    const CtlArguments &m_args;
    QTextStream &m_out;
    QTextStream &m_err;
};
