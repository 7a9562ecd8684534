// Cost of the job registry's work on the heartbeat and on every Refresh: one evaluation
// pass over 1,000 enabled jobs with a countdown, a weekly and a one-time trigger each,
// and the job list of 1,000 jobs with three tasks each. Besides QBENCHMARK's mean, each
// case prints the median and the 90th percentile of single runs.
#include "base/Clock.h"
#include "jobs/JobRegistry.h"
#include "jobs/JobServer.h"
#include "triggers/EvaluationContext.h"

#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <ctime>
#include <vector>

namespace {

constexpr int JobCount = 1000;

// Wall time stands still on a weekday morning; the steady clock moves one heartbeat per
// question, so every countdown subtracts real elapsed time.
class HeartbeatClock : public Clock
{
public:
    QDateTime now() const override { return m_now; }
    qint64 monotonicMs() const override { return m_ms += 250; }

private:
    QDateTime m_now{QDate(2024, 3, 5), QTime(10, 0)};
    mutable qint64 m_ms = 0;
};

QString jobDocument(int index)
{
    return QStringLiteral(
               "<Job Name='Job %1'><Main><Enabled>true</Enabled><RunTasksInOrder>true</RunTasksInOrder></Main>"
               "<Stats><LastRun>2024-03-04T22:00:00</LastRun></Stats><TriggerList>"
               "<Trigger Type='Countdown'><Enabled>true</Enabled><UnlimitedUse>true</UnlimitedUse><Days>1</Days>"
               "<Hours>%2</Hours><ReUseTimeValue>1</ReUseTimeValue><ReUseTimeUnit>1</ReUseTimeUnit></Trigger>"
               "<Trigger Type='ScheduleTime'><Enabled>true</Enabled><UnlimitedUse>true</UnlimitedUse><Mode>0</Mode>"
               "<Time>22:%3:00</Time><Day1>true</Day1><Day2>true</Day2><Day3>true</Day3><Day4>true</Day4>"
               "<Day5>true</Day5><TriggerMissed>false</TriggerMissed></Trigger>"
               "<Trigger Type='ScheduleTime'><Enabled>true</Enabled><NumUsesLeft>1</NumUsesLeft><Mode>1</Mode>"
               "<Date>2024-04-%4</Date><Time>08:30:00</Time><TriggerMissed>true</TriggerMissed></Trigger>"
               "</TriggerList><TaskList>"
               "<Task Type='RunProgram'><Enabled>true</Enabled><UnlimitedUse>true</UnlimitedUse>"
               "<Path>/usr/bin/backup &amp; sync</Path><Args>--all</Args><RetS>0</RetS>"
               "<LastUse>2024-03-04T22:00:01</LastUse><LastExitCode>0</LastExitCode>"
               "<LastUseSuccess>true</LastUseSuccess></Task>"
               "<Task Type='RunProgram'><Enabled>false</Enabled><Path>/bin/true</Path></Task>"
               "<Task Type='RunProgram'><Enabled>true</Enabled><NumUsesLeft>3</NumUsesLeft><Path>/bin/false</Path>"
               "<LastUse>2024-03-04T22:00:02</LastUse><LastExitCode>1</LastExitCode></Task>"
               "</TaskList></Job>")
        .arg(index)
        .arg(index % 24)
        .arg(index % 60, 2, 10, QLatin1Char('0'))
        .arg(index % 28 + 1, 2, 10, QLatin1Char('0'));
}

qint64 threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

double medianMs(std::vector<qint64> &times)
{
    std::sort(times.begin(), times.end());
    return double(times[times.size() / 2]) / 1e6;
}

double p90Ms(const std::vector<qint64> &sorted)
{
    return double(sorted[sorted.size() * 9 / 10]) / 1e6;
}

// Wall time, and the thread's processor time, which other work on a busy machine does not inflate.
template <typename Function> void printFigures(const char *what, int runs, Function function)
{
    std::vector<qint64> wall;
    std::vector<qint64> cpu;
    wall.reserve(size_t(runs));
    cpu.reserve(size_t(runs));
    QElapsedTimer timer;
    for (int i = 0; i < runs; ++i) {
        const qint64 cpuStart = threadCpuNs();
        timer.start();
        function();
        wall.push_back(timer.nsecsElapsed());
        cpu.push_back(threadCpuNs() - cpuStart);
    }
    const double wallMedian = medianMs(wall);
    const double cpuMedian = medianMs(cpu);
    qInfo("%s: median %.3f ms (p90 %.3f), processor time median %.3f ms (p90 %.3f), %d runs", what, wallMedian,
          p90Ms(wall), cpuMedian, p90Ms(cpu), runs);
}

} // namespace

class BenchJobs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void figures();
    void evaluationPass();
    void jobListText();

private:
    HeartbeatClock m_clock;
    std::unique_ptr<JobRegistry> m_registry;
};

void BenchJobs::initTestCase()
{
    Clock::install(&m_clock);
    m_registry = std::make_unique<JobRegistry>();
    for (int i = 0; i < JobCount; ++i)
        QVERIFY(m_registry->create(jobDocument(i)));
    QCOMPARE(m_registry->count(), JobCount);
    QCOMPARE(m_registry->job(JobCount - 1)->triggerCount(), 3);
    QCOMPARE(m_registry->job(JobCount - 1)->taskCount(), 3);
}

void BenchJobs::cleanupTestCase()
{
    m_registry.reset();
    Clock::install(nullptr);
}

void BenchJobs::figures()
{
    // The pass takes its instant itself, as the heartbeat does.
    printFigures("evaluation pass, 1000 jobs x 3 time triggers", 2000,
                 [this] { m_registry->evaluate(EvaluationContext::fromClock()); });

    qsizetype size = 0;
    printFigures("jobListText, 1000 jobs x 3 tasks", 200, [this, &size] { size = m_registry->jobListText().size(); });
    qInfo("jobListText: %lld characters", qint64(size));

    printFigures("jobListText written anew for every job", 50, [this] {
        m_registry->releaseJobListTexts();
        m_registry->jobListText();
    });
    // Every job with 30 recent results, as a service with a full history shows them: the
    // kept text, and written anew for every job.
    for (int i = 0; i < m_registry->count(); ++i)
        m_registry->job(i)->setRecentUses(QStringLiteral("110").repeated(10), 100000 + i);
    printFigures("jobListText, 1000 jobs x 3 tasks, 30 recent results each", 200,
                 [this, &size] { size = m_registry->jobListText().size(); });
    qInfo("jobListText with recent results: %lld characters", qint64(size));
    printFigures("jobListText written anew for every job, 30 recent results each", 50, [this] {
        m_registry->releaseJobListTexts();
        m_registry->jobListText();
    });

    // What a save of every job costs (the daemon writes only the files that changed).
    printFigures("jobDocument of all 1000 jobs", 20, [this] {
        for (int i = 0; i < m_registry->count(); ++i)
            m_registry->jobDocument(i);
    });

    // What loading 1,000 job files costs at start-up.
    QStringList documents;
    for (int i = 0; i < JobCount; ++i)
        documents << jobDocument(i);
    printFigures("create of 1000 jobs", 10, [&documents] {
        JobRegistry registry;
        for (const QString &document : documents)
            registry.create(document);
    });
}

void BenchJobs::evaluationPass()
{
    QBENCHMARK
    {
        m_registry->evaluate(EvaluationContext::fromClock());
    }
}

void BenchJobs::jobListText()
{
    QBENCHMARK
    {
        m_registry->jobListText();
    }
}

QTEST_GUILESS_MAIN(BenchJobs)
#include "bench_jobs.moc"
