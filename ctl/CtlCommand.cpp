/*
 * Holds the table of every vestrelctl command and the adapters that turn each command class's
 * method into a plain handler function. Each entry pairs a name with its synopsis, summary,
 * argument counts, options, help text and handler. table() hands out the whole array in order, and
 * find() looks up one entry by name. A handler gets the session, the parsed arguments and both
 * output streams, builds a short-lived command object from them and runs one of its methods.
 * Entries that leave a field out get CtlCommand's defaults, so "help" has no handler and a command
 * that sets no counts takes no positional argument.
 */
#include "ctl/CtlCommand.h"

#include "ctl/ApplyCommand.h"
#include "ctl/CheckCommand.h"
#include "ctl/CtlArguments.h"
#include "ctl/CtlSession.h"
#include "ctl/ExitCode.h"
#include "ctl/ExportCommand.h"
#include "ctl/HistoryCommands.h"
#include "ctl/JobCommands.h"
#include "ctl/JobTemplate.h"
#include "ctl/ServerCommands.h"

#include <QTextStream>

namespace {

// Turns a ServerCommands method into a free function of the Handler type. The method is a template
// argument, so each instantiation, such as serverCommand<&ServerCommands::status>, is its own
// function whose address fits in the table.
template <bool (ServerCommands::*run)()>
bool serverCommand(CtlSession &session, const CtlArguments &args, QTextStream &out, QTextStream &err)
{
    // A fresh ServerCommands is built for each call from the session, arguments and streams, and
    // it lives only for this statement; the method's bool is passed back unchanged.
    return (ServerCommands(session, args, out, err).*run)();
}

// The same adapter for JobCommands methods. Start, stop, toggle and remove all get
// jobCommand<&JobCommands::act>, one and the same function, so the handler alone does not tell
// which of them was asked for.
template <bool (JobCommands::*run)()>
bool jobCommand(CtlSession &session, const CtlArguments &args, QTextStream &out, QTextStream &err)
{
    // As in serverCommand, one JobCommands object is made per call and is gone once the method
    // returns.
    return (JobCommands(session, args, out, err).*run)();
}

// The --by-name switch takes no value and is shared by every entry that takes a JOB: show, start,
// stop, toggle, remove, history and output.
constexpr CtlCommand::Option kByName{"--by-name", false};

// The adapter for HistoryCommands methods, used by "history" and "output"; it works like the two
// above.
template <bool (HistoryCommands::*run)()>
bool historyCommand(CtlSession &session, const CtlArguments &args, QTextStream &out, QTextStream &err)
{
    return (HistoryCommands(session, args, out, err).*run)();
}

// Needs no service: the session is never opened.
bool printTemplate(CtlSession &session, const CtlArguments &args, QTextStream &out, QTextStream &)
{
    // Receives the reason when JobTemplate::text makes no text.
    QString error;
    // The positionals are the KIND words; per the help text, with none given the whole example job
    // comes out.
    const QString text = JobTemplate::text(args.positionals, &error);
    // An empty text is the only failure signal checked here. The error goes to session.fail with
    // ExitUsage, whatever fail returns becomes the handler's result, and nothing is written to
    // out.
    if (text.isEmpty())
        return session.fail(ExitUsage, error);
    // The template is written as it came, with no newline added.
    out << text;
    return true;
}

// Needs no service either.
bool checkFiles(CtlSession &session, const CtlArguments &args, QTextStream &out, QTextStream &err)
{
    // One CheckCommand is built and run per call. A plain function stands in for a template
    // adapter because the class has a single run method.
    return CheckCommand(session, args, out, err).run();
}

// The --force switch takes no value and is shared by create and replace.
constexpr CtlCommand::Option kForce{"--force", false};

// Export, like apply below, has a single run method, so a plain function wraps it the same way
// check is wrapped.
bool exportJobs(CtlSession &session, const CtlArguments &args, QTextStream &out, QTextStream &err)
{
    return ExportCommand(session, args, out, err).run();
}

bool applyFiles(CtlSession &session, const CtlArguments &args, QTextStream &out, QTextStream &err)
{
    return ApplyCommand(session, args, out, err).run();
}

// The command table, in the order the general help prints it. Fields not named keep CtlCommand's
// defaults: argument counts 0, no JOB, no handler, not convergent and every option slot empty. The
// options field is a std::array of twelve, hence the double braces; settings fills eleven slots.
// For example, "start" accepts one or two arguments (JOB, then an optional TASK), while "status"
// accepts none. Only export and apply are convergent. The template command's limit of 14 equals
// the seven trigger kinds plus the seven task kinds its help lists.
const CtlCommand kCommands[] = {
    {.name = "status",
     .synopsis = "status",
     .summary = "usage figures and the jobs with their tasks",
     .options = {{{"--xml", false}, {"--json", false}}},
     .help = R"(Usage: vestrelctl status [--xml | --json]

Shows the processor, memory, disk and network usage in percent and a table of the
jobs: position, name, enabled, state (running; armed: an enabled trigger waits;
idle), next run, last run and how many tasks of the last run succeeded. Each job's
tasks follow it, indented, with their last run and result.

The usage figures are the mean over about the last second, which status waits for
once it is connected (so its own start is not in them); the line says the window,
as in: Processor 12 %, memory 40 %, disk 0 %, network 0 % (over 1.0 s)

  --xml    the service's answer as it came, for scripts; at once, without the
           wait: each figure says the window of the service's newest sample
  --json   the figures, each with its window and time, and the jobs, as JSON:
           {"usage": {"processor": {"percent": 12, "window_s": 1.0,
           "time": "2026-03-04T14:02:03.250"}, "memory": ..., "disk": ...,
           "network": ...}, "jobs": [{"name": ..., "enabled": ..., "running": ...,
           "armed": ..., "next_run": ..., "last_run": ..., "tasks": [...]}]}
           (percent null: no such probe; window_s null: the service does not say)
)",
     .handler = serverCommand<&ServerCommands::status>},
    {.name = "log",
     .synopsis = "log",
     .summary = "today's event log, oldest line first",
     .help = R"(Usage: vestrelctl log

Prints today's event log of the service, oldest line first: the time, a TAB and
the text.
)",
     .handler = serverCommand<&ServerCommands::log>},
    {.name = "processes",
     .synopsis = "processes",
     .summary = "the programs running on the service's machine",
     .help = R"(Usage: vestrelctl processes

Prints the executable name of every program running on the service's machine,
each name once, sorted. These are the names that process triggers and end-process
tasks look for. Kernel threads are not listed.
)",
     .handler = serverCommand<&ServerCommands::processes>},
    {.name = "show",
     .synopsis = "show JOB",
     .summary = "the job document of a job",
     .minArguments = 1,
     .maxArguments = 1,
     .takesJob = true,
     .options = {{kByName}},
     .help = R"(Usage: vestrelctl show JOB [--by-name]

Prints the job document of JOB, as the service keeps it. The output can be edited
and handed back with 'vestrelctl replace'.
)",
     .handler = jobCommand<&JobCommands::show>},
    {.name = "check",
     .synopsis = "check FILE...",
     .summary = "checks job document files, without a service",
     .minArguments = 1,
     .maxArguments = 1000,
     .options = {{{"--strict", false}}},
     .help = R"(Usage: vestrelctl check FILE... [--strict]

Reads each job document FILE (- reads standard input) as the service would and
reports, one line each as FILE:LINE: error|warning: MESSAGE, what it would make of
it that was hardly meant. Needs no service.

Errors: names the service does not know (with the one probably meant), values it
cannot read (a time is HH:MM:SS, a date YYYY-MM-DD, a number is digits, a boolean
true or false), values out of range, a program to run that is missing or given by
a relative path without WDir, a schedule without its time.
Warnings: what the service takes but is probably not what was meant: a program
that does not exist on this machine (the file may be meant for another one), a
countdown of 0, a trigger or task with no uses left or expired, a job that is
disabled or has no trigger that can fire or no task that can run.

Exits 0 when there are no errors, 1 when there are (with --strict also when there
are warnings), 8 when a file cannot be read or holds no job document.

  --strict   warnings fail too
)",
     .handler = checkFiles},
    {.name = "create",
     .synopsis = "create FILE",
     .summary = "adds a job from a job document file",
     .minArguments = 1,
     .maxArguments = 1,
     .options = {{kForce}},
     .help = R"(Usage: vestrelctl create FILE [--force]

Adds the job in the job document FILE (UTF-8, a byte-order mark allowed; - reads
standard input) at the end of the job list. When a job of that name exists, the
service appends '#' to the new job's name. Prints the new job's position and name,
and warns when the service left out triggers or tasks of a kind it does not know.

Before sending, checks FILE as 'vestrelctl check' does and prints what it finds.
A document with errors is not sent (exit 1) unless --force is given; warnings are
printed and do not stop it.

  --force   send a document with errors all the same
)",
     .handler = jobCommand<&JobCommands::create>},
    {.name = "replace",
     .synopsis = "replace FILE",
     .summary = "replaces a job with the job document in FILE",
     .minArguments = 1,
     .maxArguments = 1,
     .options = {{{"--old-name", true}, kForce}},
     .help = R"(Usage: vestrelctl replace FILE [--old-name NAME] [--force]

Replaces a job, at its position, with the job document in FILE. The job replaced is
the one named by --old-name, else by the document's OldName attribute, else by the
document's own Name. The new job starts afresh: its countdowns run from now.
Checks FILE first and refuses one with errors, and checks afterwards that the
service holds the new job, as 'create' does.

  --old-name NAME   the current name of the job to replace (for renaming a job)
  --force           send a document with errors all the same
)",
     .handler = jobCommand<&JobCommands::replace>},
    {.name = "start",
     .synopsis = "start JOB [TASK]",
     .summary = "runs a job, or one of its tasks",
     .minArguments = 1,
     .maxArguments = 2,
     .takesJob = true,
     .options = {{kByName}},
     .help = R"(Usage: vestrelctl start JOB [TASK] [--by-name]

Runs JOB's enabled tasks now, as its triggers would, or only task TASK of it.
)",
     .handler = jobCommand<&JobCommands::act>},
    {.name = "stop",
     .synopsis = "stop JOB [TASK]",
     .summary = "stops a job, or one of its tasks",
     .minArguments = 1,
     .maxArguments = 2,
     .takesJob = true,
     .options = {{kByName}},
     .help = R"(Usage: vestrelctl stop JOB [TASK] [--by-name]

Stops JOB: ends the programs its tasks are running. With TASK only that task.
)",
     .handler = jobCommand<&JobCommands::act>},
    {.name = "toggle",
     .synopsis = "toggle JOB [TASK]",
     .summary = "enables a disabled job or task, disables an enabled one",
     .minArguments = 1,
     .maxArguments = 2,
     .takesJob = true,
     .options = {{kByName}},
     .help = R"(Usage: vestrelctl toggle JOB [TASK] [--by-name]

Enables JOB when it is disabled and disables it when it is enabled; with TASK the
same for that task. Prints the new state.
)",
     .handler = jobCommand<&JobCommands::act>},
    {.name = "remove",
     .synopsis = "remove JOB [TASK]",
     .summary = "removes a job, or one of its tasks",
     .minArguments = 1,
     .maxArguments = 2,
     .takesJob = true,
     .options = {{kByName}},
     .help = R"(Usage: vestrelctl remove JOB [TASK] [--by-name]

Removes JOB, or only its task TASK. The jobs after a removed job move up by one
position. A program the removed job or task is running is ended.
)",
     .handler = jobCommand<&JobCommands::act>},
    {.name = "export",
     .synopsis = "export DIR",
     .summary = "writes every job to a job document file in DIR",
     .minArguments = 1,
     .maxArguments = 1,
     .options = {{{"--all-fields", false}}},
     .help = R"(Usage: vestrelctl export DIR [--all-fields] [--wait SECONDS]

Writes the job document of every job into the folder DIR (made when missing), one
file per job, each what 'vestrelctl create' and 'vestrelctl apply' take. A file is
named after its job and ends in .xml: '/', '\' and control characters become '_',
a name that is empty or only dots gets a '_' in front, and where two names come
out alike (letter case does not count) the later ones get "NAME (2).xml", "NAME (3).xml" and so
on. Files already in DIR with other names are left alone.

Without --all-fields the fields the service writes as a job runs are left out:
the last run and its result, when each trigger last fired, the last use, exit
code and success of each task; each trigger's and task's uses left are written
as -1, "as many as NumUsesSet". A job created from such a file starts afresh.

Exits 0 when every job was written, 1 on any error, 4 when another client holds
the service (--wait SECONDS waits for it).

  --all-fields   keep those fields, to copy the jobs as they stand now
)",
     .handler = exportJobs,
     .convergent = true},
    {.name = "apply",
     .synopsis = "apply PATH...",
     .summary = "makes the jobs match job document files",
     .minArguments = 1,
     .maxArguments = 10000,
     .options = {{{"--prune", false}, {"--check", false}, {"--diff", false}, {"--json", false}}},
     .help = R"(Usage: vestrelctl apply PATH... [--prune] [--check] [--diff] [--json] [--wait SECONDS]

Makes the service's jobs match the job documents in PATH: files, or folders of
which every *.xml (not in folders below) is read, in the order of their names.
Jobs are matched by name (the Name of each document's Job):
  create      the service has no job of that name: it is added at the end
  replace     the job differs from the document: it is replaced at its position
              and starts afresh, as 'vestrelctl replace' does
  unchanged   the job is left alone: its countdowns and counters keep running
  remove      with --prune, a job that no document names is removed
Documents and jobs are compared without the fields the service writes as a job
runs (last run and result, last trigger event, uses left, a task's last use,
exit code and success), and without regard to layout.

Every document is checked first, as 'vestrelctl check' does (the findings go to
standard error). A document with errors, one that cannot be read, or two
documents with one job name: nothing is applied. The changes go to the service
as one set over one connection; it checks them all and applies all or none,
and its event log names them in one line with who made them.

Exit codes: 0 nothing changed (with --check: nothing would), 2 something changed
(with --check: would change), 1 any error, nothing applied (bad arguments too),
4 another client holds the service (--wait SECONDS waits for it), 10 the service
is older than this vestrelctl and cannot apply a set of changes.

  --prune   remove the jobs that no document names
  --check   change nothing; say what would change
  --diff    show each change as a unified diff (--- service/NAME, +++ FILE) of
            the documents as they are compared
  --json    one JSON object on standard output, for scripts:
            {"changed": true, "check": false, "jobs": [{"name": "Backup",
            "action": "create"|"replace"|"unchanged"|"remove", "file": "PATH"
            or null, "diff": "..." (with --diff, not for unchanged)}],
            "errors": [{"file": "PATH" or null, "job": "NAME" or null,
            "message": "...", "line": N (for a finding of the checks)}]}
)",
     .handler = applyFiles,
     .convergent = true},
    {.name = "history",
     .synopsis = "history JOB",
     .summary = "what each recent use of a job's tasks did, newest first",
     .minArguments = 1,
     .maxArguments = 1,
     .takesJob = true,
     .options = {{{"-n", true}, {"--failed", false}, {"--since", true}, {"--json", false}, kByName}},
     .help = R"(Usage: vestrelctl history JOB [-n N] [--failed] [--since WHEN] [--json] [--by-name]

Lists the recorded uses of JOB's tasks, newest first: the use's number, when it
started, how long it took, its result (ok, FAILED or running), its exit code (or
the signal that ended it), why it ended when that was no normal end (time limit,
service stopped, stopped, interrupted by a crash, could not start: ...) and the
first line it wrote. A removed job's uses are kept until their age runs out and
are found by its name as long as no job of that name exists.

  -n N           the newest N uses (default 20, at most 1000)
  --failed       only uses that failed
  --since WHEN   only uses that started since WHEN: a date (2026-03-04), a date
                 and time (2026-03-04T22:00) or how long ago (90m, 12h, 2d, 1w)
  --json         a JSON array, newest first, one object per use with the fields
                 use, task, taskKind, start, end (ISO 8601, null while it runs),
                 durationMs, exitCode (null when a signal ended it), signal,
                 success, reason (null for a normal end), startedBy (a trigger
                 as "Countdown #1", or "Start by" who asked), account and output
                 (the first line it wrote; 'vestrelctl output' gives it all)
)",
     .handler = historyCommand<&HistoryCommands::history>},
    {.name = "output",
     .synopsis = "output JOB [USE]",
     .summary = "what one use of a job's tasks wrote",
     .minArguments = 1,
     .maxArguments = 2,
     .takesJob = true,
     .options = {{kByName}},
     .help = R"(Usage: vestrelctl output JOB [USE] [--by-name]

Prints what use USE of JOB (the number 'vestrelctl history' shows; default the
newest) wrote: its standard output on standard output, its standard error on
standard error. The service keeps the first 8 KiB and the last 56 KiB of each;
where it left bytes out between them, a line says how many.
)",
     .handler = historyCommand<&HistoryCommands::output>},
    {.name = "settings",
     .synopsis = "settings [CHANGES]",
     .summary = "shows or changes the service's settings",
     .options = {{{"--port", true},
                  {"--remote", true},
                  {"--bandwidth", true},
                  {"--password-file", true},
                  {"--clear-log", false},
                  {"--keep-logs", true},
                  {"--history-uses", true},
                  {"--history-days", true},
                  {"--history-mb", true},
                  {"--metrics-file", true},
                  {"--json", false}}},
     .help = R"(Usage: vestrelctl settings [--port PORT] [--remote on|off] [--bandwidth KBITS]
                           [--password-file FILE] [--clear-log] [--keep-logs DAYS]
                           [--history-uses N] [--history-days DAYS] [--history-mb MB]
                           [--metrics-file PATH] [--json]

Without options shows the service's settings. With options changes them and shows
the result; settings not named stay as they are. The service keeps them on disk.

  --port PORT            TCP port to listen on, 1025 to 65535
  --remote on|off        whether TCP clients are served
  --bandwidth KBITS      network bandwidth in kbit/s that counts as 100 % (56 or more)
  --password-file FILE   new password for TCP clients: the first line of FILE
                         (- reads standard input); an empty file removes the password
  --clear-log            empties today's event log
  --keep-logs DAYS       keeps the event log's day files DAYS days (default 90),
                         removing older ones at once and at each day's change;
                         0 keeps every day file
  --history-uses N       keeps the newest N uses of each job in the run history
                         (default 100)
  --history-days DAYS    keeps uses in the run history DAYS days (default 90)
  --history-mb MB        keeps the run history within MB megabytes (default 200),
                         removing the oldest uses first
  --metrics-file PATH    writes metrics in the Prometheus text format to PATH (an
                         absolute path, e.g. in node_exporter's textfile folder)
                         after every use and once a minute; '' stops writing them
  --json                 shows the settings as one JSON object: port, remote,
                         bandwidth (null without a network probe), passwordSet,
                         keepLogs, historyUses, historyDays, historyMb,
                         metricsFile ("" when off); null for what an older
                         service does not report

Here --port and --password-file are the new settings; to reach a service over TCP,
give --host, --port and --password-file before the word 'settings'.
)",
     .handler = serverCommand<&ServerCommands::settings>},
    {.name = "template",
     .synopsis = "template [KIND...]",
     .summary = "prints an example job document to edit and create",
     .maxArguments = 14,
     .help = R"(Usage: vestrelctl template [KIND...]

Prints a job document to edit and hand to 'vestrelctl create'. Without KIND it is
a job that is safe to create as it stands: a weekly schedule (Monday to Friday at
22:00) that runs /usr/bin/logger, which only writes a line to the system log; every
other kind of trigger and task follows as an example inside a comment. With KIND,
one trigger or task of each KIND, every field set to a value that works and
explained in a comment. Tasks that shut down, restart, suspend or hibernate the
machine or end processes always come disabled.

  vestrelctl template ScheduleTime RunProgram > backup.xml
  vestrelctl check backup.xml
  vestrelctl create backup.xml

Trigger kinds: Countdown ScheduleTime CpuUsage MemUsage DiskUsage NetUsage
               ProcessState
Task kinds:    RunProgram EndProcess Shutdown Restart Standby Hibernate WakeUp
)",
     .handler = printTemplate},
    {.name = "help",
     .synopsis = "help [COMMAND]",
     .summary = "this text, or the help of a command",
     .maxArguments = 1,
     .help = R"(Usage: vestrelctl help [COMMAND]

The general help, or the help of COMMAND.
)"},
};

} // namespace

// Returns a view over the whole static table. The view stays valid for the life of the program
// because the array it covers is a namespace-scope constant.
std::span<const CtlCommand> CtlCommand::table()
{
    return kCommands;
}

// The pointer returned points into the static table, so a caller may keep it as long as it likes.
const CtlCommand *CtlCommand::find(const QString &name)
{
    // A linear scan over the eighteen entries; if two entries shared a name, the first one would
    // win.
    for (const CtlCommand &command : kCommands) {
        // The comparison is exact and case-sensitive, so "Status" finds nothing. Each stored name
        // is Latin-1 text compared against the QString.
        if (name == QLatin1String(command.name))
            return &command;
    }
    // Unknown names, an empty one included, end here with a null pointer.
    return nullptr;
}
