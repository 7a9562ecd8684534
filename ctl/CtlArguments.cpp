/*
 * Turns command-line words into a CtlArguments in one pass, then checks the combination. "--" ends
 * the options. A word of two or more characters that starts with '-' is an option: it is looked up
 * first among the command's own options and then the global ones, and takes its value after '=' or
 * from the next word. The first other word names the command and the rest become positionals.
 * Every problem sets args.error and returns at once, so only the first one is shown.
 */
#include "ctl/CtlArguments.h"

#include "ctl/CtlCommand.h"
#include "ctl/HistoryCommands.h"
#include "protocol/HistoryLimits.h"
#include "protocol/HistoryQuery.h"
#include "protocol/LogRetention.h"
#include "protocol/MetricsFilePath.h"
#include "protocol/TcpPort.h"

#include <QRegularExpression>

#include <cmath>

namespace {

using Option = CtlCommand::Option;

// The second field says whether the option takes a value; -h and -v reach this table as --help and
// --verbose.
const Option kGlobalOptions[] = {
    {"--socket", true},  {"--host", true},  {"--port", true},     {"--password-file", true},
    {"--timeout", true}, {"--wait", true},   {"--verbose", false}, {"--help", false},
    {"--version", false},
};

// Command options are looked up only once the command word has been read, and they win over global
// options of the same name. In "--port 8000 COMMAND --port 9000", the first sets the connection
// port and the second the command's own --port. Entries with a null name are passed over.
const Option *findOption(const QString &name, const CtlCommand *command, bool *isCommandOption)
{
    *isCommandOption = false;
    if (command) {
        for (const Option &option : command->options) {
            if (option.name && name == QLatin1String(option.name)) {
                *isCommandOption = true;
                return &option;
            }
        }
    }
    for (const Option &option : kGlobalOptions) {
        if (name == QLatin1String(option.name))
            return &option;
    }
    return nullptr;
}

bool isDecimal(const QString &text)
{
    // One to nine digits, so the value always fits an int; "007" counts, while "-1", "" and "1e3"
    // do not.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    return digits.match(text).hasMatch();
}

std::optional<qint64> integerIn(const QString &text, qint64 low, qint64 high)
{
    // No sign is allowed, so negative numbers are rejected, and at most twelve digits keeps
    // toLongLong from overflowing before the range check. For example, "70000" with a high of
    // 65535 gives nothing.
    static const QRegularExpression number(QStringLiteral("^[0-9]{1,12}$"));
    if (!number.match(text).hasMatch())
        return std::nullopt;
    const qint64 value = text.toLongLong();
    if (value < low || value > high)
        return std::nullopt;
    return value;
}

std::optional<bool> onOff(const QString &text)
{
    // Case-insensitive: "ON", "Yes" and "1" all mean on; any word outside the two lists is an
    // error.
    const QString lower = text.toLower();
    if (lower == QLatin1String("on") || lower == QLatin1String("true") || lower == QLatin1String("yes") ||
        lower == QLatin1String("1"))
        return true;
    if (lower == QLatin1String("off") || lower == QLatin1String("false") || lower == QLatin1String("no") ||
        lower == QLatin1String("0"))
        return false;
    return std::nullopt;
}

// Applies one option; returns an error text, empty when it was fine.
QString apply(CtlArguments &args, const QString &name, const QString &value, bool commandOption)
{
    // Flag options only ever set their field to true, so giving one twice is the same as giving it
    // once.
    if (commandOption) {
        if (name == QLatin1String("--xml")) {
            args.xml = true;
        } else if (name == QLatin1String("--json")) {
            args.json = true;
        } else if (name == QLatin1String("--by-name")) {
            args.byName = true;
        } else if (name == QLatin1String("--force")) {
            args.force = true;
        } else if (name == QLatin1String("--strict")) {
            args.strict = true;
        } else if (name == QLatin1String("--prune")) {
            args.prune = true;
        } else if (name == QLatin1String("--check")) {
            args.checkOnly = true;
        } else if (name == QLatin1String("--diff")) {
            args.diff = true;
        } else if (name == QLatin1String("--all-fields")) {
            args.allFields = true;
        } else if (name == QLatin1String("--old-name")) {
            if (value.isEmpty())
                return QStringLiteral("--old-name needs the name of the job to replace");
            args.oldName = value;
        } else if (name == QLatin1String("--port")) {
            // The command's --port has its own lower bound, TcpPort::LowestSettable, while the
            // global --port below accepts 1 and up.
            const auto port = integerIn(value, TcpPort::LowestSettable, TcpPort::Highest);
            if (!port)
                return QStringLiteral("--port takes a TCP port from %1 to %2, not '%3'")
                    .arg(TcpPort::LowestSettable)
                    .arg(TcpPort::Highest)
                    .arg(value);
            args.newPort = int(*port);
        } else if (name == QLatin1String("--remote")) {
            const auto remote = onOff(value);
            if (!remote)
                return QStringLiteral("--remote takes on or off, not '%1'").arg(value);
            args.remoteAccess = *remote;
        } else if (name == QLatin1String("--bandwidth")) {
            // The service forgets 55 kbit/s or less at its next start and measures instead.
            const auto kbit = integerIn(value, 56, 2147483647);
            if (!kbit)
                return QStringLiteral("--bandwidth takes kbit/s from 56 to 2147483647, not '%1'").arg(value);
            args.bandwidthKbit = *kbit;
        } else if (name == QLatin1String("--password-file")) {
            if (value.isEmpty())
                return QStringLiteral("--password-file needs a file name");
            args.newPasswordFile = value;
        } else if (name == QLatin1String("--clear-log")) {
            args.clearLog = true;
        } else if (name == QLatin1String("--keep-logs")) {
            const auto days = integerIn(value, LogRetention::Forever, LogRetention::MaxDays);
            if (!days)
                return QStringLiteral("--keep-logs takes days from %1 to %2 (0 keeps every day), not '%3'")
                    .arg(LogRetention::Forever)
                    .arg(LogRetention::MaxDays)
                    .arg(value);
            args.keepLogDays = int(*days);
        } else if (name == QLatin1String("--history-uses")) {
            const auto uses = integerIn(value, 1, HistoryLimits::MaxUsesPerJob);
            if (!uses)
                return QStringLiteral("--history-uses takes uses from 1 to %1, not '%2'")
                    .arg(HistoryLimits::MaxUsesPerJob)
                    .arg(value);
            args.historyUses = int(*uses);
        } else if (name == QLatin1String("--history-days")) {
            const auto days = integerIn(value, 1, HistoryLimits::MaxDays);
            if (!days)
                return QStringLiteral("--history-days takes days from 1 to %1, not '%2'")
                    .arg(HistoryLimits::MaxDays)
                    .arg(value);
            args.historyDays = int(*days);
        } else if (name == QLatin1String("--history-mb")) {
            const auto megabytes = integerIn(value, 1, HistoryLimits::MaxMegabytes);
            if (!megabytes)
                return QStringLiteral("--history-mb takes megabytes from 1 to %1, not '%2'")
                    .arg(HistoryLimits::MaxMegabytes)
                    .arg(value);
            args.historyMegabytes = int(*megabytes);
        } else if (name == QLatin1String("--metrics-file")) {
            if (!MetricsFilePath::isSettable(value))
                return QStringLiteral("--metrics-file takes an absolute path to a file (or '' to stop writing "
                                      "metrics), not '%1'")
                    .arg(value);
            args.metricsFile = value;
        } else if (name == QLatin1String("-n")) {
            const auto count = integerIn(value, 1, HistoryQuery::MaxLimit);
            if (!count)
                return QStringLiteral("-n takes a count from 1 to %1, not '%2'").arg(HistoryQuery::MaxLimit).arg(value);
            args.historyCount = int(*count);
        } else if (name == QLatin1String("--failed")) {
            args.failedOnly = true;
        } else if (name == QLatin1String("--since")) {
            // This only checks that the text parses against the current time; args.since keeps the
            // raw text.
            if (!HistoryCommands::parseSince(value, QDateTime::currentDateTime()))
                return QStringLiteral("--since takes a date (2026-03-04), a date and time (2026-03-04T22:00) "
                                      "or how long ago (90m, 12h, 2d, 1w), not '%1'")
                    .arg(value);
            args.since = value;
        }
        return {};
    }

    // Global options from here on: connection settings go into args.connection, and the rest are
    // flags.
    ConnectionOptions &connection = args.connection;
    if (name == QLatin1String("--help")) {
        args.help = true;
    } else if (name == QLatin1String("--version")) {
        args.version = true;
    } else if (name == QLatin1String("--verbose")) {
        args.verbose = true;
    } else if (name == QLatin1String("--socket")) {
        if (value.isEmpty())
            return QStringLiteral("--socket needs the path of the service's local socket");
        connection.socketPath = value;
    } else if (name == QLatin1String("--host")) {
        if (value.isEmpty())
            return QStringLiteral("--host needs a host name or address");
        connection.host = value;
    } else if (name == QLatin1String("--port")) {
        const auto port = integerIn(value, 1, TcpPort::Highest);
        if (!port)
            return QStringLiteral("--port takes a TCP port from 1 to 65535, not '%1'").arg(value);
        connection.port = int(*port);
    } else if (name == QLatin1String("--password-file")) {
        if (value.isEmpty())
            return QStringLiteral("--password-file needs a file name");
        connection.passwordFile = value;
    } else if (name == QLatin1String("--timeout")) {
        bool ok = false;
        // Seconds may have a fraction and are rounded to whole milliseconds, so "1.5" gives 1500
        // and "0.1" gives 100; isfinite refuses infinities and NaN.
        const double seconds = value.toDouble(&ok);
        if (!ok || !std::isfinite(seconds) || seconds < 0.1 || seconds > 3600)
            return QStringLiteral("--timeout takes seconds from 0.1 to 3600, not '%1'").arg(value);
        connection.timeoutMs = int(std::lround(seconds * 1000));
    } else if (name == QLatin1String("--wait")) {
        bool ok = false;
        const double seconds = value.toDouble(&ok);
        // Unlike --timeout, 0 is allowed here, and the top of 86400 seconds is 86,400,000 ms,
        // which still fits an int.
        if (!ok || !std::isfinite(seconds) || seconds < 0 || seconds > 86400)
            return QStringLiteral("--wait takes seconds from 0 to 86400, not '%1'").arg(value);
        connection.waitMs = int(std::lround(seconds * 1000));
    }
    return {};
}

} // namespace

bool CtlArguments::jobIsPosition() const
{
    // "3" is job position 3 unless --by-name is given, and a name like "backup" is never decimal.
    // With no positionals, value(0) is an empty string, which isDecimal rejects.
    return !byName && isDecimal(positionals.value(0));
}

int CtlArguments::jobPosition() const
{
    // -1 stands for a job given by name.
    return jobIsPosition() ? positionals.value(0).toInt() : -1;
}

int CtlArguments::taskPosition() const
{
    // Reads only the second positional's number; parse has checked that it is decimal for commands
    // that take a job, and -1 means there is none.
    return positionals.size() > 1 ? positionals.at(1).toInt() : -1;
}

CtlArguments CtlArguments::parse(const QStringList &arguments)
{
    CtlArguments args;
    const CtlCommand *command = nullptr;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &word = arguments.at(i);
        // Only the first "--" ends the options; a later "--", like any word after it, becomes the
        // command or a positional.
        if (!optionsEnded && word == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        // A lone "-" is one character long, so it is taken as the command or a positional, not as
        // an option.
        if (!optionsEnded && word.size() > 1 && word.startsWith(QLatin1Char('-'))) {
            QString name = word;
            std::optional<QString> inlineValue;
            const qsizetype equals = word.indexOf(QLatin1Char('='));
            // Only long options split at '=', and only with a name before it. "--port=80" gives
            // "--port" and "80", while "-n=5" stays whole and is reported as an unknown option.
            if (word.startsWith(QLatin1String("--")) && equals > 2) {
                name = word.left(equals);
                inlineValue = word.mid(equals + 1);
            }
            if (name == QLatin1String("-h"))
                name = QStringLiteral("--help");
            else if (name == QLatin1String("-v"))
                name = QStringLiteral("--verbose");
            bool commandOption = false;
            const Option *option = findOption(name, command, &commandOption);
            // Also reached when an option that only one command knows comes before the command
            // word.
            if (!option) {
                args.error = command ? QStringLiteral("'%1' knows no option %2").arg(args.command, name)
                                     : QStringLiteral("unknown option %1").arg(name);
                return args;
            }
            QString value;
            // The value is the next word even if it begins with '-', so "--host -x" sets the host
            // to "-x"; ++i keeps that word from being read again.
            if (option->takesValue) {
                if (inlineValue) {
                    value = *inlineValue;
                } else if (i + 1 < arguments.size()) {
                    value = arguments.at(++i);
                } else {
                    args.error = QStringLiteral("%1 needs a value").arg(name);
                    return args;
                }
            } else if (inlineValue) {
                // A flag written as "--json=1" is an error, not a flag with its value ignored.
                args.error = QStringLiteral("%1 takes no value").arg(name);
                return args;
            }
            // apply returns empty text when the option is fine; the first rejected option ends
            // parsing.
            args.error = apply(args, name, value, commandOption);
            if (!args.isValid())
                return args;
            continue;
        }
        // The first non-option word is the command; an unknown one ends parsing at once, before
        // any later word is looked at.
        if (!command) {
            command = CtlCommand::find(word);
            if (!command) {
                args.error = QStringLiteral("unknown command '%1'").arg(word);
                return args;
            }
            args.command = word;
            continue;
        }
        args.positionals.append(word);
    }

    // For "help", only the positionals are checked. "help" alone leaves the command empty, "help
    // status" sets it to "status", and the count and combination checks below are skipped.
    if (args.command == QLatin1String("help")) {
        // "help status" is "status --help".
        args.help = true;
        args.command = args.positionals.value(0);
        if (!args.command.isEmpty() && !CtlCommand::find(args.command))
            args.error = QStringLiteral("unknown command '%1'").arg(args.command);
        else if (args.positionals.size() > 1)
            args.error = QStringLiteral("help takes at most one command");
        args.positionals.clear();
        return args;
    }
    // --help and --version skip the command and argument checks, so they work without a command
    // word.
    if (args.help || args.version)
        return args;
    if (!command) {
        args.error = QStringLiteral("no command given");
        return args;
    }
    const qsizetype count = args.positionals.size();
    // The counts cover positionals only; option values taken from the next word are not counted.
    if (count < command->minArguments) {
        args.error = QStringLiteral("'%1' needs more arguments").arg(args.command);
        return args;
    }
    if (count > command->maxArguments) {
        args.error = QStringLiteral("'%1' takes at most %2 argument(s)").arg(args.command).arg(command->maxArguments);
        return args;
    }
    // These combination checks come after the counts, so a call with both a wrong count and --xml
    // --json reports only the count.
    if (args.xml && args.json) {
        args.error = QStringLiteral("--xml and --json cannot be combined");
        return args;
    }
    if (!args.connection.socketPath.isEmpty() && args.connection.useTcp()) {
        args.error = QStringLiteral("--socket cannot be combined with --host or --port");
        return args;
    }
    // at(0) relies on every command that takes a job having a minArguments of at least one, since
    // the count check above has passed.
    if (command->takesJob) {
        // An explicit "" is refused, and a second positional must be decimal: "output backup 3"
        // passes, while "output backup last" gets the USE message.
        if (args.positionals.at(0).isEmpty())
            args.error = QStringLiteral("JOB must not be empty");
        else if (count > 1 && !isDecimal(args.positionals.at(1)))
            args.error = args.command == QLatin1String("output")
                             ? QStringLiteral("USE is the number 'vestrelctl history' shows, not '%1'")
                                   .arg(args.positionals.at(1))
                             : QStringLiteral("TASK is a task position (0 for the first task), not '%1'")
                                   .arg(args.positionals.at(1));
    }
    return args;
}
