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
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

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
};

void TestUsageMonitor::missingSourcesReadMinusOne()
{
    FakeClock clock;
    QTemporaryDir root;
    writeFile(root.path() + QStringLiteral("/proc/meminfo"), "MemTotal: 200 kB\nMemAvailable: 50 kB\n");
    writeFile(root.path() + QStringLiteral("/proc/stat"), "cpu 0 0 0 0\n");
    UsageMonitor monitor(root.path());
    for (int probe = 0; probe < UsageMonitor::ProbeCount; ++probe)
        QCOMPARE(monitor.value(UsageMonitor::Probe(probe)), -1);

    QVERIFY(!monitor.initialise()); // no diskstats, no net/dev
    monitor.sample();
    clock.advance(250);
    writeFile(root.path() + QStringLiteral("/proc/stat"), "cpu 1 0 0 3\n");
    monitor.sample();
    QCOMPARE(monitor.cpuValue(), 25);
    QCOMPARE(monitor.memValue(), 75);
    QCOMPARE(monitor.diskValue(), -1);
    QCOMPARE(monitor.netValue(), -1);
    // The bandwidth belongs to the probe, not to its file: a setting must survive a missing file.
    monitor.setAdjustedBandwidthKbit(5000);
    QCOMPARE(monitor.adjustedBandwidthKbit(), 5000);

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
    QCOMPARE(order, (QList<char>{'m', 'c', 'n'}));
    QCOMPARE(monitor.value(UsageMonitor::Cpu), 42);
    QCOMPARE(monitor.value(UsageMonitor::Disk), -1);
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
    QTest::newRow("too large is cut") << std::numeric_limits<qint64>::max()
                                      << std::numeric_limits<qint64>::max() / 1000;
}

void TestUsageMonitor::bandwidthInKilobits()
{
    QFETCH(qint64, setKbit);
    QFETCH(qint64, expectedKbit);
    QTemporaryDir root;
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
    QVERIFY(monitor.detectedBandwidthKbit() > 0);
}

void TestUsageMonitor::ratesStartOverAfterAPause()
{
    FakeClock clock;
    QTemporaryDir root;
    const QString stat = root.path() + QStringLiteral("/proc/stat");
    const QString disks = root.path() + QStringLiteral("/proc/diskstats");
    const QString net = root.path() + QStringLiteral("/proc/net/dev");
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
    monitor.restartRates();
    monitor.sample();
    QCOMPARE(monitor.cpuValue(), 0);
    QCOMPARE(monitor.diskValue(), 0);
    QCOMPARE(monitor.netValue(), 0);
    clock.advance(1000);
    write(1'000'250, 1250, 3'600'750, 2'000'250'000);
    monitor.sample();
    QCOMPARE(monitor.cpuValue(), 25);
    QCOMPARE(monitor.diskValue(), 25);
    QCOMPARE(monitor.netValue(), 25);
}

QTEST_GUILESS_MAIN(TestUsageMonitor)
#include "TestUsageMonitor.moc"
