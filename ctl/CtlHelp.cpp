/*
 * Builds vestrelctl's help texts from the command table. The general help is a fixed usage header,
 * then one line per command in table order, then a fixed closing part on JOB, the connection
 * options and the exit codes, with the default TCP port filled in. A command's own help is the
 * text kept in its table entry, returned as it stands.
 */
#include "ctl/CtlHelp.h"

#include "ctl/CtlCommand.h"
#include "protocol/TcpPort.h"

namespace {

// Ends with "Commands:" and a newline, so the per-command lines follow it directly.
const char *const kUsage = R"(Usage: vestrelctl [CONNECTION] COMMAND [ARGUMENTS] [OPTIONS]

Controls a running VSLProSvc scheduler service from the command line.

Commands:
)";

// %1: the default TCP port.
const char *const kRest = R"(
JOB is a job's position as 'status' shows it (0 for the first job) or its name;
with --by-name it is always a name. TASK is a task's position in its job (0 for
the first task).

Connection (before or after the command):
  --socket PATH          the service's local socket (default: $VSLPRO_RUNTIME_DIR/vslpro_srv,
                         else /run/vslpro/vslpro_srv when it exists, else
                         $XDG_RUNTIME_DIR/vslpro_srv; without VSLPRO_RUNTIME_DIR,
                         when no service answers there, data/run/vslpro_srv where
                         scripts/run keeps it: below the current folder, then in
                         the checkout whose build folder vestrelctl runs from;
                         only if it and its folder are this user's or root's)
  --host HOST            connect over TCP instead
  --port PORT            TCP port (default %1; alone it means this machine)
  --password-file FILE   the password, when the service asks a TCP client for one
                         (first line of FILE; - reads standard input). Without it
                         vestrelctl asks on the terminal.
  --timeout SECONDS      longest wait for any answer (default 10)
  -v, --verbose          say on standard error which socket or address is used
  --wait SECONDS         while another client holds the service, try again (after
                         a random pause of 0.2 to 1 s each time) until it is free
                         or SECONDS have passed; then exit code 4 as without it
  -h, --help             help; after a command, that command's help
  --version              the version

Exit codes:
  0  done
  1  the service did not answer in time, closed the connection, or the request
     did not take effect; or a job document has errors (check, create, replace)
  2  bad arguments
  3  no service: nothing listens at the local socket or the TCP address (the
     message names every socket tried)
  4  occupied: another client is connected (the service serves one at a time;
     --wait SECONDS waits for it to go)
  5  the service refuses TCP clients (remote access is off, or no password is set
     and this client is on another machine)
  6  wrong or missing password, or this user may not use the local socket, or
     a local socket asked for a password (the service never does; none is sent)
  7  no such job or task
  8  the job document file cannot be read or holds no job document
  9  too many attempts: after wrong passwords from this address the service does
     not check one for a while; try again after the seconds it names
 10  the service is older than this vestrelctl and cannot do what was asked
     (history, output: it keeps no run history; apply)
apply and export exit 1 for every error but 4 and 10; apply exits 2 when it
changed something (see 'vestrelctl help apply').
)";

// Where the summaries start, so that they stand in one column.
constexpr int kSummaryColumn = 23;

} // namespace

QString CtlHelp::general()
{
    QString text = QString::fromUtf8(kUsage);
    // Each line is two spaces, the synopsis padded with spaces to 23 characters, then the summary.
    // "show JOB" is 8 characters, so 15 spaces follow it and its summary starts at index 25 of the
    // line. leftJustified does not cut a longer synopsis, which would push its summary out of
    // line; the longest here, 18 characters, fits.
    for (const CtlCommand &command : CtlCommand::table())
        text += QStringLiteral("  ") + QString::fromUtf8(command.synopsis).leftJustified(kSummaryColumn) +
                QString::fromUtf8(command.summary) + QLatin1Char('\n');
    // Fills the port into the closing part's single %1; the $-names in that text are left as they
    // are.
    return text + QString::fromUtf8(kRest).arg(TcpPort::Default);
}

QString CtlHelp::command(const QString &name)
{
    const CtlCommand *command = CtlCommand::find(name);
    // A name that is no command, or an empty one, gets the general help instead of an error.
    return command ? QString::fromUtf8(command->help) : general();
}
