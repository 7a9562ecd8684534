/*
 * Tests UsageMonitor, which keeps one probe per slot (processor, memory, disk, network), samples
 * them together and answers -1 for a slot without a probe or without data. Cases either point it
 * at a temporary /proc tree and step a FakeClock, or swap in probes through setProbe() whose
 * values the test sets before each sample. They cover the order of sampling and the kilobit
 * bandwidth settings passed to the network probe. They also cover restartRates() after a pause,
 * the time-weighted means figures() gives over a window, and sampleIfOlderThan(), which samples
 * only once the last sample is old enough.
 */
#include "monitor/NetInfo.h"
#include "monitor/UsageMonitor.h"

#include "FakeClock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

void writeFile(const QString &path, const QByteArray &text)
{
    // Makes the parent folders and replaces any old content. A failing QVERIFY here marks the test
    // failed but returns only from this helper, so the caller goes on.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

// Appends its letter to a shared list on each update, so the order of sampling can be read back.
// The list is not owned and must outlive the probe; value() returns 42 regardless.
class CountingProbe : public InfoInterface
{
public:
    explicit CountingProbe(QList<char> *order, char name) : m_order(order), m_name(name) {}
    bool initialise() override { return true; }
    void update() override { m_order->append(m_name); }
    int value() const override { return 42; }

private:
    QList<char> *m_order;
    char m_name;
};

// Reads whatever the test sets before each sample.
class ScriptedProbe : public InfoInterface
{
public:
    bool initialise() override { return true; }
    void update() override {}
    int value() const override { return current; }
    // Set by the test before each sample(); value() returns it as it stands.
    int current = 0;
};

// A monitor with a scripted processor probe and no others, its rates just started.
struct ScriptedMonitor
{
    // setProbe() takes ownership, and the raw pointer is kept only to set values. It stays valid
    // while monitor holds the probe. restartRates() then makes the first sample a fresh start.
    ScriptedMonitor()
    {
        auto owned = std::make_unique<ScriptedProbe>();
        probe = owned.get();
        monitor.setProbe(UsageMonitor::Cpu, std::move(owned));
        monitor.restartRates();
    }
    // A root that does not exist gives every other slot no data, so they read -1.
    UsageMonitor monitor{QStringLiteral("/nonexistent-root")};
    ScriptedProbe *probe = nullptr;
};

} // namespace

class TestUsageMonitor : public QObject
{
    Q_OBJECT

private slots:
    void missingSourcesReadMinusOne();
    void samplesEveryProbeInOrder();
    void bandwidthInKilobits_data();
    void bandwidthInKilobits();
    void withoutNetworkProbeBandwidthIsMinusOne();
    void machineFiguresStayInRange();
    void ratesStartOverAfterAPause();
    void figuresAreMeansOverTheirWindow_data();
    void figuresAreMeansOverTheirWindow();
    void staleFiguresAreSampledAfresh();
};

void TestUsageMonitor::missingSourcesReadMinusOne()
{
    FakeClock clock;
    QTemporaryDir root;
    // MemTotal 200 and MemAvailable 50 give (200 − 50) / 200 = 75 % in use.
    writeFile(root.path() + QStringLiteral("/proc/meminfo"), "MemTotal: 200 kB\nMemAvailable: 50 kB\n");
    writeFile(root.path() + QStringLiteral("/proc/stat"), "cpu 0 0 0 0\n");
    UsageMonitor monitor(root.path());
    // Before any sample every slot reads -1.
    for (int probe = 0; probe < UsageMonitor::ProbeCount; ++probe)
        QCOMPARE(monitor.value(UsageMonitor::Probe(probe)), -1);

    // initialise() returns false with diskstats and net/dev absent, yet the processor and memory
    // still sample.
    QVERIFY(!monitor.initialise()); // no diskstats, no net/dev
    monitor.sample();
    clock.advance(250);
    // Between the samples busy rises by 1 and idle by 3: 1 busy tick of 4 is 25 %.
    writeFile(root.path() + QStringLiteral("/proc/stat"), "cpu 1 0 0 3\n");
    monitor.sample();
    QCOMPARE(monitor.cpuValue(), 25);
    QCOMPARE(monitor.memValue(), 75);
    QCOMPARE(monitor.diskValue(), -1);
    QCOMPARE(monitor.netValue(), -1);
    // The bandwidth belongs to the probe, not to its file: a setting must survive a missing file.
    monitor.setAdjustedBandwidthKbit(5000);
    QCOMPARE(monitor.adjustedBandwidthKbit(), 5000);

    // After release() the processor figure and the bandwidth setting read -1 again.
    monitor.release();
    QCOMPARE(monitor.cpuValue(), -1);
    QCOMPARE(monitor.adjustedBandwidthKbit(), -1);
}

void TestUsageMonitor::samplesEveryProbeInOrder()
{
    QList<char> order;
    UsageMonitor monitor(QStringLiteral("/nonexistent-root"));
    monitor.setProbe(UsageMonitor::Cpu, std::make_unique<CountingProbe>(&order, 'c'));
    monitor.setProbe(UsageMonitor::Memory, std::make_unique<CountingProbe>(&order, 'm'));
    monitor.setProbe(UsageMonitor::Network, std::make_unique<CountingProbe>(&order, 'n'));
    monitor.sample();
    // The probes were set as processor, memory, network but are sampled memory first, so the order
    // is the monitor's own and not that of setProbe().
    QCOMPARE(order, (QList<char>{'m', 'c', 'n'}));
    QCOMPARE(monitor.value(UsageMonitor::Cpu), 42);
    QCOMPARE(monitor.value(UsageMonitor::Disk), -1);
    // An index out of range, ProbeCount itself, reads -1 instead of failing.
    QCOMPARE(monitor.value(UsageMonitor::ProbeCount), -1);
    // A network probe that is not a NetInfo has no bandwidth.
    QCOMPARE(monitor.detectedBandwidthKbit(), -1);
}

void TestUsageMonitor::bandwidthInKilobits_data()
{
    QTest::addColumn<qint64>("setKbit");
    QTest::addColumn<qint64>("expectedKbit");
    QTest::newRow("ordinary") << qint64(100'000) << qint64(100'000);
    QTest::newRow("zero") << qint64(0) << qint64(0);
    // Negative figures must not wrap into an enormous unsigned bandwidth.
    QTest::newRow("negative counts as 0") << qint64(-1) << qint64(0);
    // The maximum times 1000 would not fit in a qint64, so reading it back gives qint64 max / 1000
    // instead of a wrapped figure.
    QTest::newRow("too large is cut") << std::numeric_limits<qint64>::max()
                                      << std::numeric_limits<qint64>::max() / 1000;
}

void TestUsageMonitor::bandwidthInKilobits()
{
    QFETCH(qint64, setKbit);
    QFETCH(qint64, expectedKbit);
    QTemporaryDir root;
    // One eth0 line, with a device directory and speed 100 Mbit/s, makes eth0 the counted
    // interface, worth 100,000 kbit once sampled.
    writeFile(root.path() + QStringLiteral("/proc/net/dev"),
              "Inter-|\n face |\n  eth0: 1 0 0 0 0 0 0 0 1 0 0 0 0 0 0 0\n");
    writeFile(root.path() + QStringLiteral("/sys/class/net/eth0/speed"), "100\n");
    QVERIFY(QDir().mkpath(root.path() + QStringLiteral("/sys/class/net/eth0/device")));
    UsageMonitor monitor(root.path());
    monitor.initialise();
    QCOMPARE(monitor.detectedBandwidthKbit(), NetInfo::UnknownBandwidth / 1000); // not sampled yet
    monitor.sample();
    QCOMPARE(monitor.detectedBandwidthKbit(), 100'000);
    QCOMPARE(monitor.adjustedBandwidthKbit(), 1000); // 1,000,000 bit/s until set

    monitor.setAdjustedBandwidthKbit(setKbit);
    QCOMPARE(monitor.adjustedBandwidthKbit(), expectedKbit);
    // Initialising again keeps the setting.
    monitor.initialise();
    QCOMPARE(monitor.adjustedBandwidthKbit(), expectedKbit);
}

void TestUsageMonitor::withoutNetworkProbeBandwidthIsMinusOne()
{
    // Before initialise() a default-constructed monitor has no network probe: both bandwidths read
    // -1, a setting is dropped, and sample() has nothing to do.
    UsageMonitor monitor;
    QCOMPARE(monitor.detectedBandwidthKbit(), -1);
    QCOMPARE(monitor.adjustedBandwidthKbit(), -1);
    monitor.setAdjustedBandwidthKbit(1000);
    QCOMPARE(monitor.adjustedBandwidthKbit(), -1);
    monitor.sample(); // nothing to sample, nothing happens
}

void TestUsageMonitor::machineFiguresStayInRange()
{
    // Reads this machine's /proc and /sys; only that every figure is a percentage or -1.
    UsageMonitor monitor;
    monitor.initialise();
    for (int i = 0; i < 3; ++i)
        monitor.sample();
    for (int probe = 0; probe < UsageMonitor::ProbeCount; ++probe) {
        const int value = monitor.value(UsageMonitor::Probe(probe));
        QVERIFY2(value >= -1 && value <= 100,
                 qPrintable(QString::number(probe) + QLatin1Char(' ') + QString::number(value)));
    }
    // Whether the machine's speed is known or not, the detected bandwidth must be above zero.
    QVERIFY(monitor.detectedBandwidthKbit() > 0);
}

void TestUsageMonitor::ratesStartOverAfterAPause()
{
    FakeClock clock;
    QTemporaryDir root;
    const QString stat = root.path() + QStringLiteral("/proc/stat");
    const QString disks = root.path() + QStringLiteral("/proc/diskstats");
    const QString net = root.path() + QStringLiteral("/proc/net/dev");
    // Writes all three sources at once: processor busy and idle ticks, sda's io_ticks field, and
    // eth0's received bytes.
    const auto write = [&](int cpuBusy, int cpuIdle, int ioTicks, int bytes) {
        writeFile(stat, QStringLiteral("cpu %1 0 0 %2\n").arg(cpuBusy).arg(cpuIdle).toLatin1());
        writeFile(disks, QStringLiteral("   8       0 sda 1 0 8 1 1 0 8 1 0 %1 2 0 0 0 0\n").arg(ioTicks).toLatin1());
        writeFile(net, QStringLiteral("Inter-| Receive | Transmit\n face |bytes packets|bytes packets\n"
                                      "  eth0: %1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n")
                           .arg(bytes)
                           .toLatin1());
    };
    write(0, 0, 0, 0);
    QVERIFY(QDir().mkpath(root.path() + QStringLiteral("/sys/class/net/eth0/device")));
    UsageMonitor monitor(root.path());
    monitor.initialise();
    monitor.setAdjustedBandwidthKbit(8000); // 1,000,000 bytes/s
    // Worked figures for the next 1000 ms: 500 busy of 1000 ticks, 500 ms of io_ticks, and 500,000
    // of 1,000,000 bytes/s, each 50 %.
    monitor.sample();
    clock.advance(1000);
    write(500, 500, 500, 500'000);
    monitor.sample();
    QCOMPARE(monitor.cpuValue(), 50);
    QCOMPARE(monitor.diskValue(), 50);
    QCOMPARE(monitor.netValue(), 50);

    // An hour without samples: busy all along, but that is no figure for now.
    clock.advance(3'600'000);
    write(1'000'000, 500, 3'600'500, 2'000'000'000);
    // restartRates() makes the next sample a new baseline, so the hour's counters read 0 instead
    // of a figure averaged over the pause.
    monitor.restartRates();
    monitor.sample();
    QCOMPARE(monitor.cpuValue(), 0);
    QCOMPARE(monitor.diskValue(), 0);
    QCOMPARE(monitor.netValue(), 0);
    clock.advance(1000);
    // One second after the baseline: 250 busy of 1000 ticks, 250 ms of io_ticks and 250,000 bytes,
    // each 25 %.
    write(1'000'250, 1250, 3'600'750, 2'000'250'000);
    monitor.sample();
    QCOMPARE(monitor.cpuValue(), 25);
    QCOMPARE(monitor.diskValue(), 25);
    QCOMPARE(monitor.netValue(), 25);
}

void TestUsageMonitor::figuresAreMeansOverTheirWindow_data()
{
    QTest::addColumn<QList<int>>("intervals"); // milliseconds before each sample after the first
    QTest::addColumn<QList<int>>("values");    // what each of those samples reads
    QTest::addColumn<int>("windowMs");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("expectedWindowMs");

    // Window 0 takes the newest sample alone, 20, with its own 250 ms.
    QTest::newRow("the newest sample alone") << QList<int>{250, 250} << QList<int>{100, 20} << 0 << 20 << 250;
    // Four samples of 250 ms, reading 100, 0, 0, 0: 100 × 250 / 1000 = 25.
    QTest::newRow("a second of quarters") << QList<int>{250, 250, 250, 250} << QList<int>{100, 0, 0, 0} << 1000 << 25
                                          << 1000;
    // Each value holds for the interval before its sample. Here 0 holds for 750 ms and 100 for 250
    // ms: 25,000 / 1000 = 25.
    QTest::newRow("weighted by the time each held")
        << QList<int>{750, 250} << QList<int>{0, 100} << 1000 << 25 << 1000;
    // Only the last four samples, all 0, fall in the 1000 ms window; the earlier readings of 100
    // are left out.
    QTest::newRow("nothing from before the window")
        << QList<int>{250, 250, 250, 250, 250, 250, 250, 250} << QList<int>{100, 100, 100, 100, 0, 0, 0, 0} << 1000
        << 0 << 1000;
    // Samples are taken whole. Four of 275 ms reach 1100 ms, and the 40 gives 40 × 275 / 1100 =
    // 10.
    QTest::newRow("whole samples, a little beyond")
        << QList<int>{275, 275, 275, 275, 275} << QList<int>{100, 40, 0, 0, 0} << 1000 << 10 << 1100;
    // (33 × 500 + 34 × 500) / 1000 = 33.5, which rounds to 34.
    QTest::newRow("rounded, not cut") << QList<int>{500, 500} << QList<int>{33, 34} << 1000 << 34 << 1000;
    // Only the first sample since the rates started: no rate, so no window.
    QTest::newRow("no rate yet") << QList<int>{} << QList<int>{} << 1000 << 7 << 0;
    // Only one 250 ms interval exists, so the window shrinks to it.
    QTest::newRow("less than asked for") << QList<int>{250} << QList<int>{60} << 1000 << 60 << 250;
}

void TestUsageMonitor::figuresAreMeansOverTheirWindow()
{
    QFETCH(QList<int>, intervals);
    QFETCH(QList<int>, values);
    QFETCH(int, windowMs);
    QFETCH(int, expected);
    QFETCH(int, expectedWindowMs);
    FakeClock clock;
    ScriptedMonitor scripted;
    // The first sample reads 7 and only starts the rates.
    scripted.probe->current = 7;
    scripted.monitor.sample();
    for (qsizetype i = 0; i < intervals.size(); ++i) {
        clock.advance(intervals.at(i));
        scripted.probe->current = values.at(i);
        scripted.monitor.sample();
    }
    const UsageFigures figures = scripted.monitor.figures(windowMs);
    QCOMPARE(figures[UsageFigure::Cpu].value, expected);
    QCOMPARE(figures[UsageFigure::Cpu].windowMs, expectedWindowMs);
    // at is the time of the newest sample, written as ISO text with milliseconds.
    QCOMPARE(figures[UsageFigure::Cpu].at, clock.now().toString(Qt::ISODateWithMs));
    // A probe the monitor lacks stays -1, whatever the window.
    QCOMPARE(figures[UsageFigure::Memory].value, -1);
}

void TestUsageMonitor::staleFiguresAreSampledAfresh()
{
    FakeClock clock;
    ScriptedMonitor scripted;
    scripted.monitor.sampleIfOlderThan(UsageMonitor::StaleMs); // never sampled: now
    clock.advance(250);
    scripted.probe->current = 40;
    scripted.monitor.sample();

    // Young enough: the answer keeps the sample it has.
    clock.advance(UsageMonitor::StaleMs - 1);
    scripted.probe->current = 90;
    // StaleMs − 1 ms after the sample that read 40, no new sample is taken, so 90 is not read yet.
    scripted.monitor.sampleIfOlderThan(UsageMonitor::StaleMs);
    QCOMPARE(scripted.monitor.figures(0)[UsageFigure::Cpu].value, 40);
    // Stale: a sample now, whose interval runs from the last one.
    clock.advance(1);
    scripted.monitor.sampleIfOlderThan(UsageMonitor::StaleMs);
    // The last sample is now exactly StaleMs old, which counts as stale, so 90 is read.
    QCOMPARE(scripted.monitor.figures(0)[UsageFigure::Cpu].value, 90);
    QCOMPARE(scripted.monitor.figures(0)[UsageFigure::Cpu].windowMs, int(UsageMonitor::StaleMs));
    // After a long pause the rates start over: no window until the next sample.
    clock.advance(UsageMonitor::RestartAfterMs + 1);
    scripted.monitor.sampleIfOlderThan(UsageMonitor::StaleMs);
    // The window is 0 even though 1000 ms is asked for.
    QCOMPARE(scripted.monitor.figures(1000)[UsageFigure::Cpu].windowMs, 0);
}

QTEST_GUILESS_MAIN(TestUsageMonitor)
#include "TestUsageMonitor.moc"
