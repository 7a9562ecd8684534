#pragma once

#include "metrics/MetricsFileWriter.h"
#include "metrics/MetricsSnapshot.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class JobRegistry;
class UseHistory;

// Keeps the metrics file current: written soon after every use ends (bursts of ends make
// one write, at most one per MinGapMs) and once every IntervalMs besides, so that the
// running jobs, the next runs and the file's age tell the truth between uses. Time comes
// from Clock::current(); the timer only wakes the check.
class MetricsExporter : public QObject
{
    Q_OBJECT

public:
    static constexpr int MinGapMs = 500;
    static constexpr int IntervalMs = 60 * 1000;

    // history: nullptr or closed when there is none; the totals are then zero.
    MetricsExporter(const JobRegistry &registry, const UseHistory *history, QObject *parent = nullptr);

    // Empty stops the writing. A new path is written at once; the file written at the old
    // one is removed, so that a collector does not go on reading it.
    void setPath(const QString &path);
    QString path() const { return m_path; }
    // Fuzzing: only paths inside folder are written, others count as off, so that a
    // made-up setting never writes over a file of the machine's.
    void confineTo(const QString &folder) { m_confinement = folder; }
    // What only the core knows; asked at every write.
    void setServiceFigures(std::function<MetricsSnapshot::Service()> figures) { m_serviceFigures = std::move(figures); }

    MetricsSnapshot snapshot() const;
    // How many times the file was written (tests).
    int writeCount() const { return m_writes; }
    // Milliseconds until the next check; -1 when none is planned.
    int nextCheckMs() const { return m_timer.isActive() ? m_timer.interval() : -1; }
    const MetricsFileWriter &writer() const { return m_writer; }

public slots:
    // A use ended: a write soon.
    void useEnded();
    // Writes when a write is due by the clock; plans the next check either way.
    void writeIfDue();
    // The service stops: the file says so (vestrel_up 0), so that an alert need not wait
    // for the file to grow stale.
    void writeStopped();

private:
    bool write(bool up);
    void plan();

    const JobRegistry &m_registry;
    const UseHistory *m_history = nullptr;
    std::function<MetricsSnapshot::Service()> m_serviceFigures;
    MetricsFileWriter m_writer;
    QString m_path;
    QString m_confinement;
    QTimer m_timer;
    // Clock::monotonicMs() of the last write; none yet: due at once.
    qint64 m_lastWriteMs = -1;
    bool m_pending = false;
    // Whether a file was put in place at m_path.
    bool m_wrote = false;
    int m_writes = 0;
};
