/*
 * Keeps a metrics text file of per-job and per-task figures up to date at a configurable path. A
 * write happens at least every IntervalMs; after a use ends, it comes sooner, though no closer
 * than MinGapMs to the last write. After each check, plan rearms one single-shot timer.
 * writeStopped writes the file a final time with up false. An empty path turns exporting off.
 */
#include "metrics/MetricsExporter.h"

#include "base/Clock.h"
#include "history/UseHistory.h"
#include "jobs/JobRegistry.h"
#include "jobs/JobServer.h"
#include "metrics/MetricsText.h"

#include <QDir>
#include <QHash>

#include <algorithm>

MetricsExporter::MetricsExporter(const JobRegistry &registry, const UseHistory *history, QObject *parent)
    : QObject(parent), m_registry(registry), m_history(history)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &MetricsExporter::writeIfDue);
}

void MetricsExporter::setPath(const QString &wanted)
{
    // The trailing slash keeps out the confinement folder itself and look-alike siblings: with
    // confinement /a/b, /a/b/m passes, while /a/b and /a/bc/m do not.
    const bool allowed = m_confinement.isEmpty() ||
                         QDir::cleanPath(wanted).startsWith(QDir::cleanPath(m_confinement) + QLatin1Char('/'));
    // A rejected path turns exporting off, just as an empty one does.
    const QString path = allowed ? wanted : QString();
    if (path == m_path)
        return;
    // The old file is removed only when this exporter managed to write it.
    if (m_wrote)
        MetricsFileWriter::remove(m_path);
    m_wrote = false;
    m_path = path;
    // A negative time makes the next check due at once.
    m_lastWriteMs = -1;
    m_pending = false;
    if (m_path.isEmpty()) {
        m_timer.stop();
        return;
    }
    writeIfDue();
}

void MetricsExporter::useEnded()
{
    if (m_path.isEmpty())
        return;
    m_pending = true;
    writeIfDue();
}

void MetricsExporter::writeIfDue()
{
    if (m_path.isEmpty())
        return;
    const qint64 now = Clock::current().monotonicMs();
    // A due check happens on the first write, once IntervalMs has passed, or when a use is pending
    // and MinGapMs has passed.
    const bool due = m_lastWriteMs < 0 || now - m_lastWriteMs >= IntervalMs ||
                     (m_pending && now - m_lastWriteMs >= MinGapMs);
    if (due)
        write(true);
    plan();
}

void MetricsExporter::writeStopped()
{
    m_timer.stop();
    if (!m_path.isEmpty())
        write(false);
}

bool MetricsExporter::write(bool up)
{
    MetricsSnapshot data = snapshot();
    data.up = up;
    // The time is taken even when the write fails, so a failing path is retried on schedule, not
    // on every check.
    m_lastWriteMs = Clock::current().monotonicMs();
    m_pending = false;
    ++m_writes;
    const bool written = m_writer.write(m_path, MetricsText::render(data));
    m_wrote = m_wrote || written;
    return written;
}

void MetricsExporter::plan()
{
    const qint64 now = Clock::current().monotonicMs();
    // When m_lastWriteMs is 0 and m_pending is set, the timer aims at MinGapMs. The clamp makes an
    // overdue check fire at once.
    const qint64 next = m_lastWriteMs + (m_pending ? MinGapMs : IntervalMs);
    m_timer.start(int(std::clamp<qint64>(next - now, 0, IntervalMs)));
}

MetricsSnapshot MetricsExporter::snapshot() const
{
    MetricsSnapshot data;
    data.version = QStringLiteral(VSL_VERSION);
    if (m_serviceFigures)
        data.service = m_serviceFigures();
    QHash<QString, QHash<int, TaskTotals>> totals;
    if (m_history && m_history->isOpen()) {
        for (const TaskTotals &task : m_history->taskTotals())
            totals[task.job].insert(task.task, task);
    }
    for (int position = 0; position < m_registry.count(); ++position) {
        const JobServer *job = m_registry.job(position);
        MetricsSnapshot::Job entry;
        entry.name = job->name();
        entry.running = job->hasRunningTasks();
        const QDateTime next = job->nextRun();
        if (next.isValid())
            entry.nextRunSeconds = next.toSecsSinceEpoch();
        // Totals are looked up by job name and task index. A task with no history gets default
        // totals with its job and index filled in.
        const QHash<int, TaskTotals> ofJob = totals.value(job->name());
        for (int task = 0; task < job->taskCount(); ++task) {
            MetricsSnapshot::Task taskEntry;
            taskEntry.number = task + 1;
            taskEntry.totals = ofJob.value(task);
            taskEntry.totals.job = job->name();
            taskEntry.totals.task = task;
            entry.tasks.append(taskEntry);
        }
        data.jobs.append(entry);
    }
    return data;
}
