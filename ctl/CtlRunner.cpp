/*
 * Turns one vestrelctl command line into an exit code. Help and version are answered here;
 * otherwise a CtlSession is built from the parsed connection options plus the prompt, identity,
 * socket candidates and usage window set on this runner, and the command's handler runs with it.
 * Once a session is built it is closed before the outcome is judged, and a failure recorded in the
 * session decides the exit code ahead of the handler's own result.
 */
#include "ctl/CtlRunner.h"

#include "ctl/CtlArguments.h"
#include "ctl/CtlCommand.h"
#include "ctl/CtlHelp.h"
#include "ctl/ExitCode.h"
#include "ctl/LocalSocketSearch.h"
#include "ctl/PasswordSource.h"

#include <QTextStream>

namespace {

// A person gets a minute to type the password; the service would hang up soon after anyway.
constexpr int kPromptTimeoutMs = 60000;

} // namespace

CtlRunner::CtlRunner(QTextStream &out, QTextStream &err)
    : m_out(out), m_err(err),
      m_prompt([](const QString &question) { return PasswordSource::promptTerminal(question, kPromptTimeoutMs); })
{
}

void CtlRunner::setIdentity(const QString &user, const QString &host)
{
    m_user = user;
    m_host = host;
}

int CtlRunner::run(const QStringList &arguments)
{
    const CtlArguments args = CtlArguments::parse(arguments);
    const CtlCommand *command = CtlCommand::find(args.command);
    // Convergent commands report every usage error as ExitFailed instead of ExitUsage.
    const bool convergent = command && command->convergent;
    if (!args.isValid()) {
        m_err << "vestrelctl: " << args.error << '\n';
        m_err << "Try 'vestrelctl " << (args.command.isEmpty() ? QString() : args.command + QLatin1Char(' '))
              << "--help'.\n";
        m_err.flush();
        return convergent ? ExitFailed : ExitUsage;
    }
    if (args.help) {
        m_out << CtlHelp::command(args.command);
        m_out.flush();
        return ExitOk;
    }
    if (args.version) {
        m_out << "vestrelctl " << VSL_VERSION << '\n';
        m_out.flush();
        return ExitOk;
    }

    ConnectionOptions connection = args.connection;
    connection.usageWindowMs = m_usageWindowMs;
    CtlSession session(connection);
    // The local sockets are searched only when neither TCP nor an explicit socket path was asked
    // for.
    if (!connection.useTcp() && connection.socketPath.isEmpty())
        session.setSocketCandidates(m_candidates ? *m_candidates : LocalSocketSearch::candidates());
    if (args.verbose) {
        session.setTrace([this](const QString &note) {
            m_err << "vestrelctl: " << note << '\n';
            m_err.flush();
        });
    }
    session.setPasswordPrompt(m_prompt);
    if (!m_user.isEmpty() || !m_host.isEmpty())
        session.setIdentity(m_user, m_host);

    // False when the command is unknown or has no handler, which is then reported as a failure.
    const bool done = command && command->handler && command->handler(session, args, m_out, m_err);
    m_out.flush();
    session.close();
    if (!done || session.failed()) {
        m_err << "vestrelctl: "
              << (session.errorMessage().isEmpty() ? QStringLiteral("the command failed") : session.errorMessage())
              << '\n';
        m_err.flush();
        const int code = session.failed() ? session.exitCode() : int(ExitFailed);
        // A convergent command folds every failure into ExitFailed except busy and not-supported,
        // so these two stay distinct; for example, a session failed with ExitAuthorization (6)
        // returns 1 here.
        if (convergent && code != ExitOccupied && code != ExitNotSupported)
            return ExitFailed;
        return code;
    }
    m_err.flush();
    // 0 unless the handler set a result code on the session.
    return session.resultCode();
}
