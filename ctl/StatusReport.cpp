#include "ctl/StatusReport.h"

#include <QMap>

#include "ctl/ConsoleText.h"
#include "protocol/ResponseReader.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>

namespace {

constexpr int kColumns = 7;
using Row = std::array<QString, kColumns>;

QString percent(int value)
{
    return value < 0 ? QStringLiteral("n/a") : QStringLiteral("%1 %").arg(value);
}

QString jobResult(const JobStatus &job)
{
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
    if (!task.performed)
        return QStringLiteral("-");
    return (task.succeeded ? QStringLiteral("ok, exit %1") : QStringLiteral("failed, exit %1")).arg(task.exitCode);
}

} // namespace

std::optional<StatusReport> StatusReport::fromResponse(const QString &message)
{
    std::optional<RefreshResponse> response = ResponseReader::refresh(message);
    if (!response || !response->hasJobList)
        return std::nullopt;
    StatusReport report;
    report.cpu = response->cpu;
    report.memory = response->memory;
    report.disk = response->disk;
    report.network = response->network;
    report.jobs = std::move(response->jobs);
    return report;
}

int StatusReport::indexOf(const QString &name) const
{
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
    return QStringLiteral("Processor %1, memory %2, disk %3, network %4")
        .arg(percent(cpu), percent(memory), percent(disk), percent(network));
}

QString StatusReport::displayTime(const QString &isoText)
{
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
        const QString state = job.isRunning()           ? QStringLiteral("running")
                              : (job.triggerState & 1u) ? QStringLiteral("armed")
                                                        : QStringLiteral("idle");
        rows.append({QString::number(i), ConsoleText::clean(job.name), yesNo(job.enabled), state,
                     job.nextRun.isEmpty() ? QStringLiteral("-") : displayTime(job.nextRun),
                     job.lastRun.isEmpty() ? QStringLiteral("never") : displayTime(job.lastRun), jobResult(job)});
        for (qsizetype t = 0; t < job.tasks.size(); ++t) {
            const TaskStatus &task = job.tasks.at(t);
            rows.append({QString(), QStringLiteral("  %1 %2").arg(t).arg(ConsoleText::clean(task.type)),
                         yesNo(task.enabled), task.running ? QStringLiteral("running") : QStringLiteral("-"), QString(),
                         task.lastRun.isEmpty() ? QStringLiteral("never") : displayTime(task.lastRun),
                         taskResult(task)});
        }
    }
    std::array<qsizetype, kColumns> widths{};
    for (const Row &row : rows) {
        for (int c = 0; c < kColumns; ++c)
            widths[c] = qMax(widths[c], row[c].size());
    }
    QString out;
    for (const Row &row : rows) {
        QString line;
        for (int c = 0; c < kColumns; ++c) {
            line += c + 1 < kColumns ? ConsoleText::padded(row[c], widths[c]) : row[c];
            if (c + 1 < kColumns)
                line += QLatin1String("  ");
        }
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
            const qsizetype in = rest.indexOf(QLatin1String(" in "));
            const QString what = in < 0 ? rest : rest.left(in);
            failing.insert(what, text);
            order.removeAll(what);
            order.append(what);
        } else if (text.startsWith(kRecovered) && text.endsWith(QLatin1String(" again"))) {
            const QString what = text.mid(kRecovered.size()).chopped(6);
            failing.remove(what);
            order.removeAll(what);
        }
    }
    QStringList warnings;
    for (const QString &what : std::as_const(order))
        warnings << QStringLiteral("warning: the service cannot save %1 now (\"%2\")").arg(what, failing.value(what));
    return warnings;
}
