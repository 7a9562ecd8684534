/*
 * Turns a "Refresh" answer into a StatusReport and renders it as a one-line usage summary, an
 * indented JSON object, or an aligned text table of jobs with their tasks below them. It also
 * scans log lines for save failures that have not been followed by a recovery. Negative
 * percentages mean a missing probe and show as "n/a" or JSON null. Empty time texts show as "-" or
 * "never" in the table and as null in JSON. The rendering functions only read the report once
 * fromResponse has built it.
 */
#include "ctl/StatusReport.h"

#include <QMap>

#include "ctl/ConsoleText.h"
#include "protocol/ResponseReader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <array>

namespace {

// Seven table columns, matching the header row in table(); a fixed-size array gives every row
// exactly one cell per column.
constexpr int kColumns = 7;
using Row = std::array<QString, kColumns>;

QString percent(int value)
{
    // Negative means no probe and reads "n/a"; 12 reads "12 %".
    return value < 0 ? QStringLiteral("n/a") : QStringLiteral("%1 %").arg(value);
}

QString jobResult(const JobStatus &job)
{
    // A job with no finished tasks shows "-" rather than "0 of 0 ok".
    if (job.finishedTasks <= 0)
        return QStringLiteral("-");
    return QStringLiteral("%1 of %2 ok").arg(job.succeededTasks).arg(job.finishedTasks);
}

QString taskResult(const TaskStatus &task)
{
    // A program still running has no result yet; the previous run's figures would read as
    // this run's failure.
    if (task.running)
        return QStringLiteral("running");
    // A task never performed shows "-"; otherwise, for example, success with exit code 0 reads
    // "ok, exit 0".
    if (!task.performed)
        return QStringLiteral("-");
    return (task.succeeded ? QStringLiteral("ok, exit %1") : QStringLiteral("failed, exit %1")).arg(task.exitCode);
}

} // namespace

std::optional<StatusReport> StatusReport::fromResponse(const QString &message)
{
    std::optional<RefreshResponse> response = ResponseReader::refresh(message);
    // An answer without a job list counts as a failure, just as an unparsable one does.
    if (!response || !response->hasJobList)
        return std::nullopt;
    StatusReport report;
    report.cpu = response->cpu;
    report.memory = response->memory;
    report.disk = response->disk;
    report.network = response->network;
    report.figures = response->figures;
    // The parsed response is local and dropped after this, so the job list is moved rather than
    // copied.
    report.jobs = std::move(response->jobs);
    return report;
}

int StatusReport::indexOf(const QString &name) const
{
    // Linear search with exact comparison; with duplicate names the first, lowest position is
    // returned.
    for (qsizetype i = 0; i < jobs.size(); ++i) {
        if (jobs.at(i).name == name)
            return int(i);
    }
    return -1;
}

QStringList StatusReport::names() const
{
    QStringList list;
    for (const JobStatus &job : jobs)
        list.append(job.name);
    return list;
}

QString StatusReport::usageLine() const
{
    // Gives empty text when the window or the value is unknown (negative), " (one reading)" for a
    // zero window, and otherwise seconds to one decimal, e.g. 1500 ms gives " (over 1.5 s)".
    const auto window = [](const UsageFigure &figure) {
        if (figure.windowMs < 0 || figure.value < 0)
            return QString();
        if (figure.windowMs == 0)
            return QStringLiteral(" (one reading)");
        return QStringLiteral(" (over %1 s)").arg(figure.windowMs / 1000.0, 0, 'f', 1);
    };
    QStringList windows;
    for (const UsageFigure &figure : figures)
        windows.append(window(figure));
    // Dropping unknown and repeated windows means four figures all over 1000 ms leave the single
    // entry " (over 1.0 s)".
    windows.removeAll(QString());
    windows.removeDuplicates();
    // One window for all, said once; otherwise each figure says its own.
    const bool shared = windows.size() <= 1;
    // When the windows are shared, each percentage stands bare and the common window, if any, is
    // appended once at the end. Otherwise each figure carries its own window, which is empty when
    // that figure's window is unknown.
    const auto shown = [&](int value, UsageFigure::Kind kind) {
        return percent(value) + (shared ? QString() : window(figures[kind]));
    };
    // value(0) on an empty list yields empty text, so nothing is appended when no window is known.
    return QStringLiteral("Processor %1, memory %2, disk %3, network %4")
               .arg(shown(cpu, UsageFigure::Cpu), shown(memory, UsageFigure::Memory), shown(disk, UsageFigure::Disk),
                    shown(network, UsageFigure::Network)) +
           (shared ? windows.value(0) : QString());
}

QString StatusReport::json() const
{
    // Both arrays are indexed by the same kind in the loop, so their order must follow the
    // UsageFigure kinds, as figures[kind] does.
    static const char *const kNames[UsageFigure::KindCount] = {"processor", "memory", "disk", "network"};
    const int values[UsageFigure::KindCount] = {cpu, memory, disk, network};
    QJsonObject usage;
    for (int kind = 0; kind < UsageFigure::KindCount; ++kind) {
        const UsageFigure &figure = figures[kind];
        QJsonObject entry;
        // Unknown values become null: a negative percent, a negative window or an empty time. The
        // window turns from ms into seconds, e.g. 2500 becomes 2.5.
        entry.insert(QLatin1String("percent"), values[kind] < 0 ? QJsonValue() : QJsonValue(values[kind]));
        entry.insert(QLatin1String("window_s"), figure.windowMs < 0 ? QJsonValue() : QJsonValue(figure.windowMs / 1000.0));
        entry.insert(QLatin1String("time"), figure.at.isEmpty() ? QJsonValue() : QJsonValue(figure.at));
        usage.insert(QLatin1String(kNames[kind]), entry);
    }
    const auto orNull = [](const QString &text) { return text.isEmpty() ? QJsonValue() : QJsonValue(text); };
    QJsonArray jobList;
    for (const JobStatus &job : jobs) {
        QJsonArray taskList;
        for (const TaskStatus &task : job.tasks) {
            taskList.append(QJsonObject{{QLatin1String("type"), task.type},
                                        {QLatin1String("enabled"), task.enabled},
                                        {QLatin1String("running"), task.running},
                                        {QLatin1String("last_run"), orNull(task.lastRun)},
                                        {QLatin1String("exit_code"), task.performed ? QJsonValue(task.exitCode) : QJsonValue()},
                                        {QLatin1String("succeeded"), task.performed ? QJsonValue(task.succeeded) : QJsonValue()}});
        }
        jobList.append(QJsonObject{{QLatin1String("name"), job.name},
                                   {QLatin1String("enabled"), job.enabled},
                                   {QLatin1String("running"), job.isRunning()},
                                   {QLatin1String("armed"), (job.triggerState & 1u) != 0},
                                   {QLatin1String("next_run"), orNull(job.nextRun)},
                                   {QLatin1String("last_run"), orNull(job.lastRun)},
                                   {QLatin1String("tasks"), taskList}});
    }
    const QJsonObject root{{QLatin1String("usage"), usage}, {QLatin1String("jobs"), jobList}};
    return QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Indented));
}

QString StatusReport::displayTime(const QString &isoText)
{
    // Matches only the exact date-T-time form with no zone or fraction; any other text is cleaned
    // and returned as it is.
    static const QRegularExpression iso(QStringLiteral("^(\\d{4}-\\d{2}-\\d{2})T(\\d{2}:\\d{2}:\\d{2})$"));
    const QRegularExpressionMatch match = iso.match(isoText);
    if (match.hasMatch())
        return match.captured(1) + QLatin1Char(' ') + match.captured(2);
    return ConsoleText::clean(isoText);
}

QString StatusReport::table() const
{
    if (jobs.isEmpty())
        return QStringLiteral("No jobs.\n");
    QList<Row> rows;
    rows.append({QStringLiteral("#"), QStringLiteral("Job / task"), QStringLiteral("Enabled"), QStringLiteral("State"),
                 QStringLiteral("Next run"), QStringLiteral("Last run"), QStringLiteral("Last result")});
    const auto yesNo = [](bool value) { return value ? QStringLiteral("yes") : QStringLiteral("no"); };
    for (qsizetype i = 0; i < jobs.size(); ++i) {
        const JobStatus &job = jobs.at(i);
        // Running takes precedence over armed (bit 0 of triggerState); a job that is neither shows
        // "idle".
        const QString state = job.isRunning()           ? QStringLiteral("running")
                              : (job.triggerState & 1u) ? QStringLiteral("armed")
                                                        : QStringLiteral("idle");
        rows.append({QString::number(i), ConsoleText::clean(job.name), yesNo(job.enabled), state,
                     job.nextRun.isEmpty() ? QStringLiteral("-") : displayTime(job.nextRun),
                     job.lastRun.isEmpty() ? QStringLiteral("never") : displayTime(job.lastRun), jobResult(job)});
        for (qsizetype t = 0; t < job.tasks.size(); ++t) {
            const TaskStatus &task = job.tasks.at(t);
            // Task rows leave "#" and "Next run" empty and put the task index and type two spaces
            // in, below the job's name.
            rows.append({QString(), QStringLiteral("  %1 %2").arg(t).arg(ConsoleText::clean(task.type)),
                         yesNo(task.enabled), task.running ? QStringLiteral("running") : QStringLiteral("-"), QString(),
                         task.lastRun.isEmpty() ? QStringLiteral("never") : displayTime(task.lastRun),
                         taskResult(task)});
        }
    }
    // Widths come from every row, header included, before any line is written, so all columns line
    // up.
    std::array<qsizetype, kColumns> widths{};
    for (const Row &row : rows) {
        for (int c = 0; c < kColumns; ++c)
            widths[c] = qMax(widths[c], row[c].size());
    }
    QString out;
    for (const Row &row : rows) {
        QString line;
        for (int c = 0; c < kColumns; ++c) {
            // Every column but the last is padded to its width and followed by two spaces; the
            // last is written as it is.
            line += c + 1 < kColumns ? ConsoleText::padded(row[c], widths[c]) : row[c];
            if (c + 1 < kColumns)
                line += QLatin1String("  ");
        }
        // Empty trailing cells would leave padding and separators at the end of the line; these
        // are stripped.
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
        out += line + QLatin1Char('\n');
    }
    return out;
}

QStringList StatusReport::saveWarnings(const QStringList &logLines)
{
    static const QString kFailed = QStringLiteral("Could not save ");
    static const QString kRecovered = QStringLiteral("Saved ");
    QMap<QString, QString> failing; // what, as the service names it -> the line's text
    QStringList order;
    for (const QString &line : logLines) {
        const QString text = line.section(QLatin1Char('\t'), 1);
        if (text.startsWith(kFailed)) {
            const QString rest = text.mid(kFailed.size());
            // The name is the text between the prefix and the first " in ", or the whole rest when
            // there is none, e.g. "Could not save jobs in /x, trying again" gives "jobs".
            const qsizetype in = rest.indexOf(QLatin1String(" in "));
            const QString what = in < 0 ? rest : rest.left(in);
            failing.insert(what, text);
            // A repeated failure moves the name to the end, and the map keeps its newest line, so
            // the order follows the latest failure.
            order.removeAll(what);
            order.append(what);
        } else if (text.startsWith(kRecovered) && text.endsWith(QLatin1String(" again"))) {
            // chopped(6) removes " again", e.g. "Saved jobs again" gives "jobs", which clears any
            // earlier failure of it.
            const QString what = text.mid(kRecovered.size()).chopped(6);
            failing.remove(what);
            order.removeAll(what);
        }
    }
    QStringList warnings;
    // One warning per unrecovered name, in order of its latest failure, each quoting that
    // failure's line.
    for (const QString &what : std::as_const(order))
        warnings << QStringLiteral("warning: the service cannot save %1 now (\"%2\")").arg(what, failing.value(what));
    return warnings;
}
