#include "ctl/CtlHelp.h"

namespace {

const char *const kGeneral = R"(Usage: vestrelctl [CONNECTION] COMMAND [ARGUMENTS] [OPTIONS]

Controls a running VSLProSvc scheduler service from the command line.

Commands:
  status                 usage figures and the jobs with their tasks
  log                    today's event log, oldest line first
  processes              the programs running on the service's machine
  show JOB               the job document of a job
  create FILE            adds a job from a job document file
  replace FILE           replaces a job with the job document in FILE
  start JOB [TASK]       runs a job, or one of its tasks
  stop JOB [TASK]        stops a job, or one of its tasks
  toggle JOB [TASK]      enables a disabled job or task, disables an enabled one
  remove JOB [TASK]      removes a job, or one of its tasks
  settings [CHANGES]     shows or changes the service's settings
  help [COMMAND]         this text, or the help of a command

JOB is a job's position as 'status' shows it (0 for the first job) or its name;
with --by-name it is always a name. TASK is a task's position in its job (0 for
the first task).

Connection (before or after the command):
  --socket PATH          the service's local socket (default: $VSLPRO_RUNTIME_DIR/vslpro_srv,
                         else /run/vslpro/vslpro_srv when it exists, else
                         $XDG_RUNTIME_DIR/vslpro_srv)
  --host HOST            connect over TCP instead
  --port PORT            TCP port (default 54210; alone it means this machine)
  --password-file FILE   the password, when the service asks a TCP client for one
                         (first line of FILE; - reads standard input). Without it
                         vestrelctl asks on the terminal.
  --timeout SECONDS      longest wait for any answer (default 10)
  -h, --help             help; after a command, that command's help
  --version              the version

Exit codes:
  0  done
  1  the service did not answer in time, closed the connection, or the request
     did not take effect
  2  bad arguments
  3  no service: nothing listens at the local socket or the TCP address
  4  occupied: another client is connected (the service serves one at a time)
  5  the service refuses TCP clients (remote access is off, or no password is set
     and this client is on another machine)
  6  wrong or missing password, or this user may not use the local socket
  7  no such job or task
  8  the job document file cannot be read or holds no job document
)";

struct CommandHelp
{
    const char *name;
    const char *text;
};

const CommandHelp kCommands[] = {
    {"status", R"(Usage: vestrelctl status [--xml]

Shows the processor, memory, disk and network usage in percent and a table of the
jobs: position, name, enabled, state (running; armed: an enabled trigger waits;
idle), next run, last run and how many tasks of the last run succeeded. Each job's
tasks follow it, indented, with their last run and result.

  --xml   the service's answer as it came, for scripts
)"},
    {"log", R"(Usage: vestrelctl log

Prints today's event log of the service, oldest line first: the time, a TAB and
the text. The line of this very connection is the last one.
)"},
    {"processes", R"(Usage: vestrelctl processes

Prints the executable name of every process running on the service's machine,
one per line, in process-id order (duplicates kept). These are the names that
process triggers and end-process tasks look for.
)"},
    {"show", R"(Usage: vestrelctl show JOB [--by-name]

Prints the job document of JOB, as the service keeps it. The output can be edited
and handed back with 'vestrelctl replace'.
)"},
    {"create", R"(Usage: vestrelctl create FILE

Adds the job in the job document FILE (UTF-8, a byte-order mark allowed; - reads
standard input) at the end of the job list. When a job of that name exists, the
service appends '#' to the new job's name. Prints the new job's position and name,
and warns when the service left out triggers or tasks of a kind it does not know.
)"},
    {"replace", R"(Usage: vestrelctl replace FILE [--old-name NAME]

Replaces a job, at its position, with the job document in FILE. The job replaced is
the one named by --old-name, else by the document's OldName attribute, else by the
document's own Name. The new job starts afresh: its countdowns run from now.
Checks afterwards that the service holds the new job.

  --old-name NAME   the current name of the job to replace (for renaming a job)
)"},
    {"start", R"(Usage: vestrelctl start JOB [TASK] [--by-name]

Runs JOB's enabled tasks now, as its triggers would, or only task TASK of it.
)"},
    {"stop", R"(Usage: vestrelctl stop JOB [TASK] [--by-name]

Stops JOB: ends the programs its tasks are running. With TASK only that task.
)"},
    {"toggle", R"(Usage: vestrelctl toggle JOB [TASK] [--by-name]

Enables JOB when it is disabled and disables it when it is enabled; with TASK the
same for that task. Prints the new state.
)"},
    {"remove", R"(Usage: vestrelctl remove JOB [TASK] [--by-name]

Removes JOB, or only its task TASK. The jobs after a removed job move up by one
position. A program the removed job or task is running is ended.
)"},
    {"settings", R"(Usage: vestrelctl settings [--port PORT] [--remote on|off] [--bandwidth KBITS]
                           [--password-file FILE] [--clear-log]

Without options shows the service's settings. With options changes them and shows
the result; settings not named stay as they are. The service keeps them on disk.

  --port PORT            TCP port to listen on, 1025 to 65535
  --remote on|off        whether TCP clients are served
  --bandwidth KBITS      network bandwidth in kbit/s that counts as 100 % (56 or more)
  --password-file FILE   new password for TCP clients: the first line of FILE
                         (- reads standard input); an empty file removes the password
  --clear-log            empties today's event log

Here --port and --password-file are the new settings; to reach a service over TCP,
give --host, --port and --password-file before the word 'settings'.
)"},
    {"help", R"(Usage: vestrelctl help [COMMAND]

The general help, or the help of COMMAND.
)"},
};

} // namespace

QString CtlHelp::general()
{
    return QString::fromUtf8(kGeneral);
}

QString CtlHelp::command(const QString &name)
{
    for (const CommandHelp &help : kCommands) {
        if (name == QLatin1String(help.name))
            return QString::fromUtf8(help.text);
    }
    return general();
}
