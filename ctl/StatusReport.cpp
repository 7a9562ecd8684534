#include "ctl/StatusReport.h"

#include "ctl/ConsoleText.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>

namespace {

constexpr int kColumns = 7;
using Row = std::array<QString, kColumns>;

int figure(const QDomElement &response, const char *name)
{
    const QDomElement element = response.firstChildElement(QLatin1String(name));
    bool ok = false;
    const int value = element.attribute(QStringLiteral("Value")).toInt(&ok);
    return ok ? value : -1;
}

bool flag(const QDomElement &element, const char *name)
{
    return element.attribute(QLatin1String(name)) == QLatin1String("1");
}

QString percent(int value)
{
    return value < 0 ? QStringLiteral("n/a") : QStringLiteral("%1 %").arg(value);
}

QString jobResult(const QString &text)
{
    static const QRegularExpression counts(QStringLiteral("^\\s*(\\d+)\\s*/\\s*(\\d+)\\s*$"));
    const QRegularExpressionMatch match = counts.match(text);
    if (!match.hasMatch())
        return ConsoleText::clean(text);
    if (match.captured(2).toLongLong() == 0)
        return QStringLiteral("-");
    return QStringLiteral("%1 of %2 ok").arg(match.captured(1), match.captured(2));
}

QString taskResult(const TaskStatus &task)
{
    const QString exitCode = ConsoleText::clean(task.exitCode);
    if (task.lastResult == QLatin1String("1"))
        return exitCode.isEmpty() ? QStringLiteral("ok") : QStringLiteral("ok, exit %1").arg(exitCode);
    if (task.lastResult == QLatin1String("0"))
        return exitCode.isEmpty() ? QStringLiteral("failed") : QStringLiteral("failed, exit %1").arg(exitCode);
    return QStringLiteral("-");
}

} // namespace

bool JobStatus::isRunning() const
{
    return std::any_of(tasks.cbegin(), tasks.cend(), [](const TaskStatus &task) { return task.running; });
}

std::optional<StatusReport> StatusReport::fromResponse(const QDomElement &response)
{
    const QDomElement list = response.firstChildElement(QStringLiteral("JobList"));
    if (list.isNull())
        return std::nullopt;
    StatusReport report;
    report.cpu = figure(response, "Cpu");
    report.memory = figure(response, "Ram");
    report.disk = figure(response, "Hdd");
    report.network = figure(response, "Net");
    for (QDomElement job = list.firstChildElement(QStringLiteral("Job")); !job.isNull();
         job = job.nextSiblingElement(QStringLiteral("Job"))) {
        JobStatus status;
        status.name = job.attribute(QStringLiteral("Name"));
        status.enabled = flag(job, "Enabled");
        status.triggerState = job.attribute(QStringLiteral("TriggerState")).toUInt();
        status.nextRun = job.attribute(QStringLiteral("NextRun"));
        status.lastRun = job.attribute(QStringLiteral("LastRun"));
        status.lastResult = job.attribute(QStringLiteral("LastRes"));
        for (QDomElement task = job.firstChildElement(QStringLiteral("Task")); !task.isNull();
             task = task.nextSiblingElement(QStringLiteral("Task"))) {
            TaskStatus taskStatus;
            taskStatus.type = task.attribute(QStringLiteral("Type"));
            taskStatus.enabled = flag(task, "Enabled");
            taskStatus.running = flag(task, "Running");
            taskStatus.lastRun = task.attribute(QStringLiteral("LastRun"));
            taskStatus.lastResult = task.attribute(QStringLiteral("LastRes"));
            taskStatus.exitCode = task.attribute(QStringLiteral("ExitCode"));
            status.tasks.append(taskStatus);
        }
        report.jobs.append(status);
    }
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
                     job.lastRun.isEmpty() ? QStringLiteral("never") : displayTime(job.lastRun),
                     jobResult(job.lastResult)});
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
