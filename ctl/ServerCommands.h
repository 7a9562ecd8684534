#pragma once

#include <QString>

class CtlSession;
class QTextStream;
class ServerSettings;
struct CtlArguments;

// The commands about the service as a whole: status, log, processes and settings. Each
// returns false when it failed; the session holds why.
class ServerCommands
{
public:
    ServerCommands(CtlSession &session, const CtlArguments &args, QTextStream &out, QTextStream &err);

    bool status();
    bool log();
    bool processes();
    bool settings();

private:
    // As text, or as JSON with --json.
    void show(const ServerSettings &settings);

    CtlSession &m_session;
    const CtlArguments &m_args;
    QTextStream &m_out;
    QTextStream &m_err;
};
