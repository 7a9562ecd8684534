// Cost of the usage monitor's sample on the heartbeat, of one /proc process scan, and
// of an evaluation pass in which 50 process triggers share one scan. Reads this
// machine's /proc and /sys; changes nothing.
#include "base/Clock.h"
#include "monitor/CPUInfo.h"
#include "monitor/DiskInfo.h"
#include "monitor/MemInfo.h"
#include "monitor/NetInfo.h"
#include "monitor/UsageMonitor.h"
#include "platform/ProcessSnapshot.h"
#include "platform/ProcProcessTable.h"
#include "triggers/TriggerFactory.h"
#include "triggers/TriggerProcess.h"

#include <QTest>

#include <memory>
#include <utility>
#include <vector>

namespace {

// Every sample a heartbeat later, so that every update computes its rates instead of
// finding that no time has passed.
class SteppingClock : public Clock
{
public:
    // Each read moves the clock 250 ms ahead, even though the method is const (hence the mutable
    // field), so every update sees a full heartbeat since the one before; the first read gives
    // 250.
    qint64 monotonicMs() const override { return m_ms += 250; }

private:
    mutable qint64 m_ms = 0;
};

} // namespace

class BenchMonitor : public QObject
{
    Q_OBJECT

private slots:
    // The stepping clock is installed before any test runs and is removed again after all of them
    // by installing nullptr.
    void initTestCase() { Clock::install(&m_clock); }
    void cleanupTestCase() { Clock::install(nullptr); }
    void probeUpdate_data();
    void probeUpdate();
    void monitorSample();
    void processScan();
    void passWithFiftyProcessTriggers();

private:
    SteppingClock m_clock;
};

void BenchMonitor::probeUpdate_data()
{
    QTest::addColumn<int>("probe");
    QTest::newRow("cpu /proc/stat") << 0;
    QTest::newRow("memory /proc/meminfo") << 1;
    QTest::newRow("disk /proc/diskstats") << 2;
    QTest::newRow("network /proc/net/dev") << 3;
}

// The row's number picks the probe; the default branch takes 3 and any other number. One update
// runs before the benchmark, so that none of the measured updates is the first one after
// initialise.
void BenchMonitor::probeUpdate()
{
    QFETCH(int, probe);
    std::unique_ptr<InfoInterface> info;
    switch (probe) {
    case 0:
        info = std::make_unique<CPUInfo>();
        break;
    case 1:
        info = std::make_unique<MemInfo>();
        break;
    case 2:
        info = std::make_unique<DiskInfo>();
        break;
    default:
        info = std::make_unique<NetInfo>();
        break;
    }
    info->initialise();
    info->update();
    QBENCHMARK
    {
        info->update();
    }
}

void BenchMonitor::monitorSample()
{
    UsageMonitor monitor;
    monitor.initialise();
    // A first sample outside the benchmark, so every measured sample has one before it.
    monitor.sample();
    QBENCHMARK
    {
        monitor.sample();
    }
    // Qt runs the function several times while it calibrates; one line is enough.
    static bool shown = false;
    // std::exchange returns the old value and sets it to true, so only the first of Qt's repeated
    // calls prints; the function-local static keeps that across those calls.
    if (!std::exchange(shown, true))
        qInfo("figures: cpu %d, memory %d, disk %d, network %d", monitor.cpuValue(), monitor.memValue(),
              monitor.diskValue(), monitor.netValue());
}

// Each benchmark iteration asks the table for its processes again; the count printed is from the
// last iteration.
void BenchMonitor::processScan()
{
    ProcProcessTable table;
    qsizetype count = 0;
    QBENCHMARK
    {
        count = table.processes().size();
    }
    static bool shown = false;
    if (!std::exchange(shown, true))
        qInfo("processes: %lld", qint64(count));
}

// Fifty ProcessState triggers watch different process names, and their Condition alternates
// between "0" and "1". They all read one ProcessSnapshot, so the scan count printed beside the
// pass count shows how many /proc scans the passes cost.
void BenchMonitor::passWithFiftyProcessTriggers()
{
    ProcProcessTable table;
    ProcessSnapshot snapshot(&table);
    std::vector<std::unique_ptr<TriggerBase>> triggers;
    for (int i = 0; i < 50; ++i) {
        auto trigger = TriggerFactory::create(QStringLiteral("ProcessState"));
        trigger->setAttributes({{QStringLiteral("Enabled"), QStringLiteral("true")},
                                {QStringLiteral("UnlimitedUse"), QStringLiteral("true")},
                                {QStringLiteral("Process"), QStringLiteral("prog%1/other%1").arg(i)},
                                {QStringLiteral("Condition"), QString::number(i % 2)}});
        triggers.push_back(std::move(trigger));
    }
    int passes = 0;
    // The snapshot is reset at the start of each pass, and each pass builds a fresh context that
    // points at it before any trigger checks it.
    QBENCHMARK
    {
        ++passes;
        snapshot.reset();
        EvaluationContext context = EvaluationContext::fromClock();
        context.processes = &snapshot;
        for (const auto &trigger : triggers)
            trigger->check(context);
    }
    static bool shown = false;
    if (!std::exchange(shown, true))
        qInfo("50 triggers, %d passes, %d scans", passes, snapshot.scanCount());
}

QTEST_GUILESS_MAIN(BenchMonitor)
#include "bench_monitor.moc"
