#include "base/EventLog.h"
#include "history/UseHistory.h"
#include "jobs/JobRegistry.h"
#include "metrics/MetricsExporter.h"

#include "FakeClock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

// When the metrics file is written: at once for a new path, soon after uses end (a burst
// making one write), once a minute besides, and a last time when the service stops.
class TestMetricsExporter : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void burstsOfEndsMakeOneWriteAndTheMinuteAnother();
    void fileTellsTheJobsAndTheirTallies();
    void confinedExporterWritesOnlyInsideItsFolder();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<JobRegistry> m_registry;
    std::unique_ptr<UseHistory> m_history;
};

void TestMetricsExporter::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_clock = std::make_unique<FakeClock>();
    m_registry = std::make_unique<JobRegistry>();
    m_history = std::make_unique<UseHistory>();
    QVERIFY(m_history->open(m_dir->filePath(QStringLiteral("history"))));
    EventLog::instance().clear();
}

void TestMetricsExporter::cleanup()
{
    m_registry.reset();
    m_history.reset();
    m_clock.reset();
    m_dir.reset();
}

void TestMetricsExporter::burstsOfEndsMakeOneWriteAndTheMinuteAnother()
{
    MetricsExporter exporter(*m_registry, m_history.get());
    const QString path = m_dir->filePath(QStringLiteral("vestrel.prom"));
    exporter.useEnded();
    QCOMPARE(exporter.writeCount(), 0);

    exporter.setPath(path);
    QCOMPARE(exporter.writeCount(), 1);
    QVERIFY(read(path).contains(QLatin1String("vestrel_up 1\n")));
    QCOMPARE(exporter.nextCheckMs(), MetricsExporter::IntervalMs);

    // Three ends within the gap: one write when the gap is over.
    m_clock->advance(100);
    exporter.useEnded();
    m_clock->advance(100);
    exporter.useEnded();
    exporter.useEnded();
    QCOMPARE(exporter.writeCount(), 1);
    QCOMPARE(exporter.nextCheckMs(), MetricsExporter::MinGapMs - 200);
    m_clock->advance(299);
    exporter.writeIfDue();
    QCOMPARE(exporter.writeCount(), 1);
    m_clock->advance(1);
    exporter.writeIfDue();
    QCOMPARE(exporter.writeCount(), 2);
    QCOMPARE(exporter.nextCheckMs(), MetricsExporter::IntervalMs);

    // An end after a quiet while is written at once.
    m_clock->advance(MetricsExporter::MinGapMs);
    exporter.useEnded();
    QCOMPARE(exporter.writeCount(), 3);

    // Without ends: once a minute, not before.
    m_clock->advance(MetricsExporter::IntervalMs - 1);
    exporter.writeIfDue();
    QCOMPARE(exporter.writeCount(), 3);
    QCOMPARE(exporter.nextCheckMs(), 1);
    m_clock->advance(1);
    exporter.writeIfDue();
    QCOMPARE(exporter.writeCount(), 4);

    // Off: the file goes, so that no collector takes its last state for the current one,
    // and nothing is written any more.
    exporter.setPath(QString());
    QVERIFY(!QFile::exists(path));
    QCOMPARE(exporter.nextCheckMs(), -1);
    m_clock->advance(10 * MetricsExporter::IntervalMs);
    exporter.useEnded();
    exporter.writeIfDue();
    exporter.writeStopped();
    QCOMPARE(exporter.writeCount(), 4);
    QVERIFY(!QFile::exists(path));

    // A new path is written at once and the old file removed; a stop says so in the file.
    exporter.setPath(path);
    const QString moved = m_dir->filePath(QStringLiteral("moved.prom"));
    exporter.setPath(moved);
    QCOMPARE(exporter.writeCount(), 6);
    QVERIFY(!QFile::exists(path));
    exporter.writeStopped();
    QCOMPARE(exporter.nextCheckMs(), -1);
    QVERIFY(read(moved).contains(QLatin1String("vestrel_up 0\n")));

    // A file it never wrote (the folder is missing) is not removed for it elsewhere.
    const QString missing = m_dir->filePath(QStringLiteral("missing/vestrel.prom"));
    exporter.setPath(missing);
    QVERIFY(!QFile::exists(moved));
    QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("missing"))));
    QFile foreign(missing);
    QVERIFY(foreign.open(QIODevice::WriteOnly));
    foreign.close();
    exporter.setPath(QString());
    QVERIFY(QFile::exists(missing));
}

void TestMetricsExporter::fileTellsTheJobsAndTheirTallies()
{
    QVERIFY(m_registry->create(QStringLiteral("<Job Name='Bad \"one\"\\x'><TaskList><Task Type='RunProgram'>"
                                              "<Path>/bin/true</Path></Task><Task Type='RunProgram'><Path>/bin/false"
                                              "</Path></Task></TaskList></Job>")));
    QVERIFY(m_registry->create(QStringLiteral("<Job Name='Empty'/>")));
    const qint64 now = m_clock->now().toMSecsSinceEpoch();
    UseRecorder::Start start;
    start.origin.job = QStringLiteral("Bad \"one\"\\x");
    start.origin.task = 1;
    start.taskKind = QStringLiteral("RunProgram");
    start.startMs = now;
    UseRecorder::End end;
    end.endMs = now + 2500;
    end.exitCode = 1;
    m_history->useEnded(m_history->useStarted(start), end);
    // The tally of a removed job's namesake is not shown for a job that is not there.
    start.origin.job = QStringLiteral("Gone");
    m_history->useEnded(m_history->useStarted(start), end);

    MetricsExporter exporter(*m_registry, m_history.get());
    exporter.setServiceFigures([] { return MetricsSnapshot::Service{1, 3}; });
    const QString path = m_dir->filePath(QStringLiteral("vestrel.prom"));
    exporter.setPath(path);
    const QString text = read(path);
    const QString task2 = QStringLiteral("{job_name=\"Bad \\\"one\\\"\\\\x\",task=\"2\"}");
    for (const QString &line :
         {QStringLiteral("vestrel_jobs 2"), QStringLiteral("vestrel_connected_clients 1"),
          QStringLiteral("vestrel_failed_logins_total 3"), QStringLiteral("vestrel_job_running{job_name=\"Empty\"} 0"),
          QStringLiteral("vestrel_job_last_exit_code%1 1").arg(task2),
          QStringLiteral("vestrel_job_last_duration_seconds%1 2.500").arg(task2),
          QStringLiteral("vestrel_job_uses_total{job_name=\"Bad \\\"one\\\"\\\\x\",task=\"2\",result=\"failure\"} 1"),
          QStringLiteral("vestrel_job_uses_total{job_name=\"Bad \\\"one\\\"\\\\x\",task=\"1\",result=\"failure\"} 0")})
        QVERIFY2(text.contains(line + QLatin1Char('\n')), qPrintable(line + QLatin1String("\n--\n") + text));
    QVERIFY(!text.contains(QLatin1String("Gone")));
    // Neither job has a trigger, so neither has a next run.
    QVERIFY(!text.contains(QLatin1String("vestrel_job_next_run_timestamp_seconds{")));
}

void TestMetricsExporter::confinedExporterWritesOnlyInsideItsFolder()
{
    MetricsExporter exporter(*m_registry, m_history.get());
    const QString jail = m_dir->filePath(QStringLiteral("jail"));
    QVERIFY(QDir().mkpath(jail));
    exporter.confineTo(jail);
    for (const QString &outside : {m_dir->filePath(QStringLiteral("outside.prom")), jail + QLatin1String("/../outside.prom"),
                                   jail + QLatin1String("x/outside.prom")}) {
        exporter.setPath(outside);
        exporter.useEnded();
        QCOMPARE(exporter.writeCount(), 0);
        QVERIFY(!QFile::exists(outside));
    }
    exporter.setPath(jail + QLatin1String("/in.prom"));
    QCOMPARE(exporter.writeCount(), 1);
    QVERIFY(QFile::exists(jail + QLatin1String("/in.prom")));
}

QTEST_GUILESS_MAIN(TestMetricsExporter)
#include "TestMetricsExporter.moc"
