/*
 * Turns one MetricsSnapshot into the text a textfile collector reads. Writer collects the output:
 * each family() call writes the HELP and TYPE lines and remembers the name, and the sample() calls
 * after it repeat that name with their labels and value. label() and its helpers build escaped
 * name="value" pairs. render() writes the families in a fixed order: service-wide gauges, then
 * per-job gauges, then per-task figures through the perTask helper, then the use counters by
 * result. A family's HELP and TYPE lines are written even when no job or task gives it a sample.
 */
#include "metrics/MetricsText.h"

#include <functional>

namespace {

// Seconds with the milliseconds kept: a use that took 40 ms did not take no time.
QByteArray seconds(qint64 ms)
{
    // Fixed notation with three decimals, so 40 ms gives "0.040" and 61234 ms gives "61.234".
    return QByteArray::number(double(ms) / 1000.0, 'f', 3);
}

class Writer
{
public:
    void family(const char *name, const char *type, const char *help)
    {
        // Every sample() until the next family() call belongs to this name, so a family's samples
        // must be written right after it.
        m_name = name;
        m_out += "# HELP ";
        m_out += name;
        m_out += ' ';
        m_out += help;
        m_out += "\n# TYPE ";
        m_out += name;
        m_out += ' ';
        m_out += type;
        m_out += '\n';
    }
    // labels: already written as name="value" pairs, without braces.
    void sample(const QByteArray &labels, const QByteArray &value)
    {
        m_out += m_name;
        // With no labels the braces are left out: name vestrel_jobs and value "3" give the line
        // "vestrel_jobs 3".
        if (!labels.isEmpty()) {
            m_out += '{';
            m_out += labels;
            m_out += '}';
        }
        m_out += ' ';
        m_out += value;
        m_out += '\n';
    }
    // Moves the buffer out, so render calls this once, after the last sample.
    QByteArray take() { return std::move(m_out); }

private:
    QByteArray m_name;
    QByteArray m_out;
};

QByteArray label(const char *name, const QString &value)
{
    // The value is escaped and then encoded as UTF-8: job_name with a"b gives job_name="a\"b".
    return QByteArray(name) + "=\"" + MetricsText::escapeLabelValue(value).toUtf8() + '"';
}

QByteArray jobLabel(const MetricsSnapshot::Job &job)
{
    return label("job_name", job.name);
}

QByteArray taskLabels(const MetricsSnapshot::Job &job, const MetricsSnapshot::Task &task)
{
    // Job "backup" and task 2 give job_name="backup",task="2".
    return jobLabel(job) + ',' + label("task", QString::number(task.number));
}

} // namespace

QString MetricsText::escapeLabelValue(const QString &value)
{
    QString out;
    // Escaping only adds characters, so the input's size is the least the output needs.
    out.reserve(value.size());
    for (const QChar c : value) {
        // Each character is checked on its own: C:\x becomes C:\\x, and a line feed becomes the
        // two characters \n.
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('"'))
            out += QLatin1String("\\\"");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else
            out += c;
    }
    return out;
}

QByteArray MetricsText::render(const MetricsSnapshot &snapshot)
{
    Writer out;
    out.family("vestrel_up", "gauge", "Whether the service is running: 0 in the file it leaves when it stops.");
    out.sample({}, snapshot.up ? "1" : "0");
    out.family("vestrel_build_info", "gauge", "The version of the service, as a label.");
    out.sample(label("version", snapshot.version), "1");
    out.family("vestrel_jobs", "gauge", "How many jobs the service has.");
    out.sample({}, QByteArray::number(snapshot.jobs.size()));
    out.family("vestrel_connected_clients", "gauge", "Clients connected to the service (it serves one at a time).");
    out.sample({}, QByteArray::number(snapshot.service.connectedClients));
    out.family("vestrel_failed_logins_total", "counter",
               "Wrong passwords given by TCP clients since the service started.");
    out.sample({}, QByteArray::number(snapshot.service.failedLogins));

    out.family("vestrel_job_running", "gauge", "Whether a task of the job is running.");
    for (const MetricsSnapshot::Job &job : snapshot.jobs)
        out.sample(jobLabel(job), job.running ? "1" : "0");
    out.family("vestrel_job_next_run_timestamp_seconds", "gauge",
               "When a trigger of the job plans its next run, in Unix seconds; absent when none does.");
    for (const MetricsSnapshot::Job &job : snapshot.jobs) {
        // A job without a planned run gets no sample at all, rather than a 0 that would read as
        // the start of Unix time.
        if (job.nextRunSeconds)
            out.sample(jobLabel(job), QByteArray::number(*job.nextRunSeconds));
    }

    // One family per figure of the tasks' last uses; a task without one has no sample.
    const auto perTask = [&](const char *name, const char *type, const char *help,
                             const std::function<std::optional<QByteArray>(const TaskTotals &)> &value) {
        out.family(name, type, help);
        for (const MetricsSnapshot::Job &job : snapshot.jobs) {
            for (const MetricsSnapshot::Task &task : job.tasks) {
                // A nullopt from value skips that task in this family only; its other families
                // still get their samples.
                if (const std::optional<QByteArray> text = value(task.totals))
                    out.sample(taskLabels(job, task), *text);
            }
        }
    };
    const auto timestamp = [](const std::optional<qint64> &ms) -> std::optional<QByteArray> {
        return ms ? std::optional<QByteArray>(seconds(*ms)) : std::nullopt;
    };
    perTask("vestrel_job_last_use_start_timestamp_seconds", "gauge",
            "When the task's last ended use started, in Unix seconds.",
            [&](const TaskTotals &t) { return timestamp(t.lastStartMs); });
    perTask("vestrel_job_last_use_end_timestamp_seconds", "gauge", "When the task's last use ended, in Unix seconds.",
            [&](const TaskTotals &t) { return timestamp(t.lastEndMs); });
    perTask("vestrel_job_last_success_timestamp_seconds", "gauge",
            "When the task's last successful use ended, in Unix seconds; absent when none has.",
            [&](const TaskTotals &t) { return timestamp(t.lastSuccessMs); });
    perTask("vestrel_job_last_exit_code", "gauge",
            "The exit code of the task's last use; 128 plus the signal when a signal ended it; absent when its "
            "program did not start.",
            [](const TaskTotals &t) -> std::optional<QByteArray> {
                // An exit code comes before a signal. With only signal 9 set, the sample is 137;
                // with neither set, there is no sample.
                if (t.lastExitCode)
                    return QByteArray::number(*t.lastExitCode);
                if (t.lastSignal)
                    return QByteArray::number(128 + *t.lastSignal);
                return std::nullopt;
            });
    perTask("vestrel_job_last_duration_seconds", "gauge", "How long the task's last use took.",
            [](const TaskTotals &t) -> std::optional<QByteArray> {
                // Both ends are needed; a use with only a start gives no duration.
                if (!t.lastStartMs || !t.lastEndMs)
                    return std::nullopt;
                // Clamped at 0, so an end stamped before its start gives 0.000. Start 1000 and end
                // 3500 give "2.500".
                return seconds(std::max<qint64>(0, *t.lastEndMs - *t.lastStartMs));
            });

    out.family("vestrel_job_uses_total", "counter",
               "Ended uses of the task by result, counted across restarts of the service; history limits never "
               "lower it.");
    for (const MetricsSnapshot::Job &job : snapshot.jobs) {
        for (const MetricsSnapshot::Task &task : job.tasks) {
            // Each task always gets both result series, zero included, so the success and failure
            // counters exist before either result first happens.
            out.sample(taskLabels(job, task) + ",result=\"success\"", QByteArray::number(task.totals.successes));
            out.sample(taskLabels(job, task) + ",result=\"failure\"", QByteArray::number(task.totals.failures));
        }
    }
    return out.take();
}
