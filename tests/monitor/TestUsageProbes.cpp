/*
 * Tests the four probes one by one against a fake /proc and /sys tree: CPUInfo's share of busy
 * ticks, MemInfo's share of memory in use, DiskInfo's busiest whole disk by io_ticks, and
 * NetInfo's traffic as a share of a set bandwidth. The rate probes need two update() calls with
 * the FakeClock moved between them. The first call gives 0, and an absent source gives -1. Several
 * cases feed broken, wrapped or huge counters and check that a probe keeps its last value or
 * clamps to 100. The last case mangles realistic files at random with a fixed seed.
 */
#include "monitor/CPUInfo.h"
#include "monitor/DiskInfo.h"
#include "monitor/MemInfo.h"
#include "monitor/NetInfo.h"

#include "FakeClock.h"
#include "ProcFixture.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Major and minor numbers are right-justified, followed by the name and fixed counters. io_ticks
// is the tenth statistic and the only one that varies.
QByteArray diskLine(int major, int minor, const QByteArray &name, const QByteArray &ioTicks)
{
    return QByteArray::number(major).rightJustified(4) + QByteArray::number(minor).rightJustified(8) + ' ' + name +
           " 100 0 800 10 50 0 400 5 0 " + ioTicks + " 20 0 0 0 0\n";
}

} // namespace

class TestUsageProbes : public QObject
{
    Q_OBJECT

private slots:
    void cpuShareBetweenTwoSamples_data();
    void cpuShareBetweenTwoSamples();
    void cpuFileMissingThenAppearing();
    void brokenTextKeepsTheLastValue_data();
    void brokenTextKeepsTheLastValue();
    void memoryInUse_data();
    void memoryInUse();
    void busiestWholeDisk_data();
    void busiestWholeDisk();
    void diskCounterGoingBackKeepsTheLastValue();
    void networkShareOfBandwidth_data();
    void networkShareOfBandwidth();
    void networkSpeedUnknownCountsAsOneGigabit();
    void networkCounterWrapSkipsTheInterval();
    void networkWithoutInterfacesReadsZero();
    void damagedTextNeverGivesOddFigures();
};

void TestUsageProbes::cpuShareBetweenTwoSamples_data()
{
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<int>("expected");

    // Busy rises 50 + 50 and idle rises 100, so 100 of 200 ticks is 50 %.
    QTest::newRow("half busy") << QByteArray("cpu  100 0 100 800 0 0 0 0 0 0\ncpu0 1 2 3 4\nintr 5\n")
                               << QByteArray("cpu  150 0 150 900 0 0 0 0 0 0\ncpu0 1 2 3 4\nintr 5\n") << 50;
    // Columns are user, nice, system, idle, iowait, irq, softirq, steal. Busy is 10 + 10 + 0 + 5 +
    // 5 + 10 = 40 and idle is 40 + 20 iowait = 60, so 40 of 100.
    QTest::newRow("iowait is idle, irq and steal are busy")
        << QByteArray("cpu 0 0 0 0 0 0 0 0\n") << QByteArray("cpu 10 10 0 40 20 5 5 10\n") << 40;
    // Four columns give 25 of 100. In the next row idle rises 70 and iowait falls 10; treating the
    // fall as 0 gives 30 of 100, where counting it would give 30 of 90.
    QTest::newRow("old kernel, four columns") << QByteArray("cpu 0 0 0 0\n") << QByteArray("cpu 25 0 0 75\n") << 25;
    // iowait stepping back must not count as negative idle time.
    QTest::newRow("iowait steps back") << QByteArray("cpu 0 0 0 100 50 0 0 0\n")
                                       << QByteArray("cpu 30 0 0 170 40 0 0 0\n") << 30;
    // Both counters stay below 2^64: busy rises 100 and idle 400, so 100 of 500 is 20.
    QTest::newRow("counters near 2^64") << QByteArray("cpu 18446744073709551000 0 0 18446744073709551000 0 0 0 0\n")
                                        << QByteArray("cpu 18446744073709551100 0 0 18446744073709551400 0 0 0 0\n")
                                        << 20;
    // With no ticks passed the value is 0 rather than a division by zero.
    QTest::newRow("no time passed") << QByteArray("cpu 5 0 0 5\n") << QByteArray("cpu 5 0 0 5\n") << 0;
}

void TestUsageProbes::cpuShareBetweenTwoSamples()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(int, expected);
    ProcFixture fixture;
    fixture.write(QStringLiteral("proc/stat"), first);
    CPUInfo cpu(fixture.root());
    QVERIFY(cpu.initialise());
    cpu.update();
    QCOMPARE(cpu.value(), 0); // one sample is no rate
    fixture.write(QStringLiteral("proc/stat"), second);
    cpu.update();
    QCOMPARE(cpu.value(), expected);
}

void TestUsageProbes::cpuFileMissingThenAppearing()
{
    ProcFixture fixture;
    CPUInfo cpu(fixture.root());
    // Without /proc/stat, initialise() fails and the value is -1. Each update tries again, and the
    // first reading after the file appears is a baseline of 0.
    QVERIFY(!cpu.initialise());
    cpu.update();
    QCOMPARE(cpu.value(), -1);

    fixture.write(QStringLiteral("proc/stat"), "cpu 0 0 0 0\n");
    cpu.update();
    QCOMPARE(cpu.value(), 0);
    fixture.write(QStringLiteral("proc/stat"), "cpu 10 0 0 10\n");
    cpu.update();
    // 10 busy of 20 ticks is 50.
    QCOMPARE(cpu.value(), 50);
}

void TestUsageProbes::brokenTextKeepsTheLastValue_data()
{
    QTest::addColumn<QByteArray>("broken");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("truncated") << QByteArray("cpu 12");
    QTest::newRow("letters") << QByteArray("cpu x y z w\nMemTotal: lots kB\n");
    // 2^64 does not fit in a 64-bit counter, so the number must be rejected rather than wrap.
    QTest::newRow("2^64 overflows") << QByteArray("cpu 18446744073709551616 0 0 1\n"
                                                  "MemTotal: 18446744073709551616 kB\nMemAvailable: 1 kB\n");
    // The length is given because the text holds NUL bytes.
    QTest::newRow("binary") << QByteArray("\0\xff\n:\n\0", 7);
}

void TestUsageProbes::brokenTextKeepsTheLastValue()
{
    QFETCH(QByteArray, broken);
    FakeClock clock;
    ProcFixture fixture;
    fixture.write(QStringLiteral("proc/stat"), "cpu 0 0 0 0\n");
    fixture.write(QStringLiteral("proc/meminfo"), "MemTotal: 100 kB\nMemAvailable: 40 kB\n");
    fixture.write(QStringLiteral("proc/diskstats"), diskLine(8, 0, "sda", "0"));
    fixture.write(QStringLiteral("proc/net/dev"), ProcFixture::netDev({{"eth0", 0, 0}}));
    fixture.mkdir(QStringLiteral("sys/class/net/eth0/device"));
    CPUInfo cpu(fixture.root());
    MemInfo mem(fixture.root());
    DiskInfo disk(fixture.root());
    NetInfo net(fixture.root());
    // 8000 bit/s is 1000 bytes/s.
    net.setAdjustedBandwidth(8000);
    const QList<InfoInterface *> probes{&cpu, &mem, &disk, &net};
    for (InfoInterface *probe : probes) {
        probe->initialise();
        probe->update();
    }
    clock.advance(1000);
    fixture.write(QStringLiteral("proc/stat"), "cpu 30 0 0 70\n");
    fixture.write(QStringLiteral("proc/diskstats"), diskLine(8, 0, "sda", "250"));
    fixture.write(QStringLiteral("proc/net/dev"), ProcFixture::netDev({{"eth0", 300, 200}}));
    for (InfoInterface *probe : probes)
        probe->update();
    // Expected after 1000 ms: processor 30 of 100 ticks; memory (100 − 40) / 100 = 60; disk 250 ms
    // of io_ticks = 25; network 300 + 200 bytes of 1000 = 50.
    const QList<int> before{30, 60, 25, 50};
    for (int i = 0; i < probes.size(); ++i)
        QCOMPARE(probes[i]->value(), before[i]);

    clock.advance(1000);
    // The same damaged text goes into every source, and each probe must keep exactly its figure
    // from above.
    for (const char *name : {"proc/stat", "proc/meminfo", "proc/diskstats", "proc/net/dev"})
        fixture.write(QString::fromLatin1(name), broken);
    for (InfoInterface *probe : probes)
        probe->update();
    for (int i = 0; i < probes.size(); ++i)
        QCOMPARE(probes[i]->value(), before[i]);
}

void TestUsageProbes::memoryInUse_data()
{
    QTest::addColumn<QByteArray>("meminfo");
    QTest::addColumn<int>("expected");
    // MemAvailable is used ahead of MemFree: (16,000,000 − 4,000,000) / 16,000,000 = 75.
    // Committed_AS above the total plays no part.
    QTest::newRow("available") << QByteArray("MemTotal:       16000000 kB\nMemFree:          100000 kB\n"
                                             "MemAvailable:    4000000 kB\nBuffers: 1 kB\nCached: 1 kB\n"
                                             "Committed_AS:   40000000 kB\n")
                               << 75;
    // Without MemAvailable, free + buffers + cached = 500 of 1000 is available, which reads 50.
    QTest::newRow("old kernel: free + buffers + cached")
        << QByteArray("MemTotal: 1000 kB\nMemFree: 100 kB\nBuffers: 100 kB\nCached: 300 kB\n") << 50;
    // More available than total reads 0, not a negative share.
    QTest::newRow("more available than total") << QByteArray("MemTotal: 10 kB\nMemAvailable: 20 kB\n") << 0;
    // The largest total with nothing available reads 100, so the percentage arithmetic must not
    // overflow.
    QTest::newRow("near 2^64") << QByteArray("MemTotal: 18446744073709551615 kB\nMemAvailable: 0 kB\n") << 100;
    // No total, or a total of 0, reads 0 rather than dividing by zero.
    QTest::newRow("no total") << QByteArray("MemAvailable: 20 kB\n") << 0;
    QTest::newRow("total 0") << QByteArray("MemTotal: 0 kB\nMemAvailable: 0 kB\n") << 0;
}

void TestUsageProbes::memoryInUse()
{
    QFETCH(QByteArray, meminfo);
    QFETCH(int, expected);
    ProcFixture fixture;
    fixture.write(QStringLiteral("proc/meminfo"), meminfo);
    MemInfo mem(fixture.root());
    QVERIFY(mem.initialise());
    mem.update(); // a level, not a rate: the first sample counts
    QCOMPARE(mem.value(), expected);
}

void TestUsageProbes::busiestWholeDisk_data()
{
    QTest::addColumn<bool>("withSysfs");
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<int>("expected");

    const QByteArray before = diskLine(7, 0, "loop0", "0") + diskLine(1, 0, "ram0", "0") +
                              diskLine(8, 0, "sda", "1000") + diskLine(8, 1, "sda1", "1000") +
                              diskLine(259, 0, "nvme0n1", "0") + diskLine(259, 1, "nvme0n1p1", "0") +
                              diskLine(253, 1, "dm-1", "0") + diskLine(253, 10, "dm-10", "0");
    // In two seconds: loop0 and ram0 busy throughout, sda 25 %, its partition more than its
    // disk (broken figures), nvme0n1 40 %, its partition 90 %, dm-10 60 %.
    const QByteArray after = diskLine(7, 0, "loop0", "2000") + diskLine(1, 0, "ram0", "2000") +
                             diskLine(8, 0, "sda", "1500") + diskLine(8, 1, "sda1", "2900") +
                             diskLine(259, 0, "nvme0n1", "800") + diskLine(259, 1, "nvme0n1p1", "1800") +
                             diskLine(253, 1, "dm-1", "0") + diskLine(253, 10, "dm-10", "1200");
    // Both rows must find dm-10's 60 %. That means skipping loop0 and ram0 at 100 % and the
    // partitions sda1 at 1900 ms, which is 95 %, and nvme0n1p1 at 90 %, while treating dm-10 as a
    // whole device.
    QTest::newRow("sysfs tells partitions") << true << before << after << 60;
    // Without sys/class/block the probe has only the names to go by and must reach the same 60.
    QTest::newRow("naming rule without sysfs") << false << before << after << 60;
    // 2100 ms busy in 2000 ms is cut to 100.
    QTest::newRow("busier than wall time is 100")
        << false << diskLine(8, 0, "sda", "0") << diskLine(8, 0, "sda", "2100") << 100;
    // Loop devices are skipped, so nothing is left and the value is 0.
    QTest::newRow("only loop devices") << false << diskLine(7, 0, "loop0", "0") << diskLine(7, 0, "loop0", "2000") << 0;
    // sdb has no earlier reading, so its 9000 is ignored; sda's 200 of 2000 ms gives 10.
    QTest::newRow("disk appearing has no rate yet")
        << false << diskLine(8, 0, "sda", "0") << diskLine(8, 0, "sda", "200") + diskLine(8, 16, "sdb", "9000") << 10;
}

void TestUsageProbes::busiestWholeDisk()
{
    QFETCH(bool, withSysfs);
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(int, expected);
    FakeClock clock;
    ProcFixture fixture;
    if (withSysfs) {
        // With sysfs, each whole device gets a directory and each partition a partition file.
        for (const char *disk : {"loop0", "ram0", "sda", "nvme0n1", "dm-1", "dm-10"})
            fixture.mkdir(QStringLiteral("sys/class/block/") + QLatin1String(disk));
        fixture.write(QStringLiteral("sys/class/block/sda1/partition"), "1\n");
        fixture.write(QStringLiteral("sys/class/block/nvme0n1p1/partition"), "1\n");
    }
    fixture.write(QStringLiteral("proc/diskstats"), first);
    DiskInfo disk(fixture.root());
    QVERIFY(disk.initialise());
    disk.update();
    // The first reading is a baseline and reads 0.
    QCOMPARE(disk.value(), 0);
    clock.advance(2000);
    fixture.write(QStringLiteral("proc/diskstats"), second);
    disk.update();
    QCOMPARE(disk.value(), expected);
}

void TestUsageProbes::diskCounterGoingBackKeepsTheLastValue()
{
    FakeClock clock;
    ProcFixture fixture;
    // 4294967000 lies just under 2^32; adding 200 in the next 1000 ms gives 20.
    fixture.write(QStringLiteral("proc/diskstats"), diskLine(8, 0, "sda", "4294967000"));
    DiskInfo disk(fixture.root());
    QVERIFY(disk.initialise());
    disk.update();
    clock.advance(1000);
    fixture.write(QStringLiteral("proc/diskstats"), diskLine(8, 0, "sda", "4294967200"));
    disk.update();
    QCOMPARE(disk.value(), 20);
    // io_ticks is 32 bits wide on many kernels and wraps; that interval gives no figure.
    clock.advance(1000);
    fixture.write(QStringLiteral("proc/diskstats"), diskLine(8, 0, "sda", "100"));
    disk.update();
    QCOMPARE(disk.value(), 20);
    clock.advance(1000);
    fixture.write(QStringLiteral("proc/diskstats"), diskLine(8, 0, "sda", "400"));
    disk.update();
    // 300 ms in 1000 ms gives 30.
    QCOMPARE(disk.value(), 30);
    // A broken huge counter, then a normal one again.
    clock.advance(1000);
    fixture.write(QStringLiteral("proc/diskstats"), diskLine(8, 0, "sda", "18446744073709551615"));
    disk.update();
    // The jump to 2^64 − 1 is busier than wall time and is cut to 100.
    QCOMPARE(disk.value(), 100);
    clock.advance(1000);
    fixture.write(QStringLiteral("proc/diskstats"), diskLine(8, 0, "sda", "500"));
    disk.update();
    // 500 is below the previous counter, so that interval is skipped and 100 stays.
    QCOMPARE(disk.value(), 100);

    // A fresh probe over the removed file fails to initialise and reads -1.
    QFile::remove(fixture.root() + QStringLiteral("/proc/diskstats"));
    DiskInfo missing(fixture.root());
    QVERIFY(!missing.initialise());
    missing.update();
    QCOMPARE(missing.value(), -1);
}

void TestUsageProbes::networkShareOfBandwidth_data()
{
    QTest::addColumn<quint64>("adjusted");
    QTest::addColumn<quint64>("bytesPerSecond");
    QTest::addColumn<int>("expected");
    QTest::addColumn<quint64>("adjustedAfter");
    // 12,500,000 bytes/s is 100,000,000 bit/s, which is 10 % of 1,000,000,000.
    QTest::newRow("10 % of 1 Gbit/s") << quint64(1'000'000'000) << quint64(12'500'000) << 10 << quint64(1'000'000'000);
    // 250,000 bytes/s is 2,000,000 bit/s, 200 % of the set figure, which is cut to 100.
    QTest::newRow("200 % is 100") << quint64(1'000'000) << quint64(250'000) << 100 << quint64(1'000'000);
    // A bandwidth of 0 is raised to 100 bit/s. Then 12 bytes/s, 96 bit/s, reads 96, and
    // adjustedBandwidth() reports 100.
    QTest::newRow("bandwidth 0 counts as 100 bit/s") << quint64(0) << quint64(12) << 96 << quint64(100);
    QTest::newRow("idle") << quint64(1'000'000) << quint64(0) << 0 << quint64(1'000'000);
}

void TestUsageProbes::networkShareOfBandwidth()
{
    QFETCH(quint64, adjusted);
    QFETCH(quint64, bytesPerSecond);
    QFETCH(int, expected);
    QFETCH(quint64, adjustedAfter);
    FakeClock clock;
    ProcFixture fixture;
    fixture.write(QStringLiteral("sys/class/net/eth0/speed"), "1000\n");
    fixture.write(QStringLiteral("sys/class/net/eth0/flags"), "0x1003\n");
    fixture.write(QStringLiteral("sys/class/net/eth1/speed"), "100\n");
    fixture.mkdir(QStringLiteral("sys/class/net/eth0/device"));
    fixture.mkdir(QStringLiteral("sys/class/net/eth1/device"));
    // The flags 0x9 mark lo as loopback, so its 9,000,000,000 bytes later must not show.
    fixture.write(QStringLiteral("sys/class/net/lo/flags"), "0x9\n");
    // A loopback under another name: the flags tell.
    fixture.write(QStringLiteral("sys/class/net/lo2/flags"), "0x9\n");
    fixture.write(QStringLiteral("proc/net/dev"),
                  ProcFixture::netDev({{"lo", 5, 5}, {"lo2", 5, 5}, {"eth0", 1000, 1000}, {"eth1", 0, 0}}));
    NetInfo net(fixture.root());
    net.setAdjustedBandwidth(adjusted);
    QVERIFY(net.initialise());
    net.update();
    // eth0's 1000 Mbit/s is reported, not a sum with eth1's 100.
    QCOMPARE(net.detectedBandwidth(), quint64(1'000'000'000));
    QCOMPARE(net.value(), 0);

    // Four seconds; the traffic is shared by both interfaces, received and sent.
    clock.advance(4000);
    // eth0 moves total / 4 each way and eth1 takes in the rest, so the bytes across both come to
    // exactly total even when total is not divisible by 4.
    const quint64 total = bytesPerSecond * 4;
    fixture.write(QStringLiteral("proc/net/dev"), ProcFixture::netDev({{"lo", 9'000'000'000, 9'000'000'000},
                                                                       {"lo2", 9'000'000'000, 9'000'000'000},
                                                                       {"eth0", 1000 + total / 4, 1000 + total / 4},
                                                                       {"eth1", total - 2 * (total / 4), 0}}));
    net.update();
    QCOMPARE(net.value(), expected);
    QCOMPARE(net.adjustedBandwidth(), adjustedAfter);
}

void TestUsageProbes::networkSpeedUnknownCountsAsOneGigabit()
{
    FakeClock clock;
    ProcFixture fixture;
    // Links without a cable or without a driver's answer: no speed file, "-1", or the
    // 16-bit "unknown" of old drivers.
    fixture.write(QStringLiteral("sys/class/net/eth0/speed"), "-1\n");
    fixture.write(QStringLiteral("sys/class/net/eth1/speed"), "65535\n");
    fixture.write(QStringLiteral("sys/class/net/eth2/speed"), "garbage\n");
    // All four have devices and wlan0 has no speed file. None gives a usable speed, so the figure
    // is unknown.
    for (const char *name : {"eth0", "eth1", "eth2", "wlan0"})
        fixture.mkdir(QStringLiteral("sys/class/net/%1/device").arg(QLatin1String(name)));
    fixture.write(QStringLiteral("proc/net/dev"),
                  ProcFixture::netDev({{"eth0", 1, 1}, {"eth1", 1, 1}, {"eth2", 1, 1}, {"wlan0", 1, 1}}));
    NetInfo net(fixture.root());
    QVERIFY(net.initialise());
    net.update();
    QCOMPARE(net.detectedBandwidth(), NetInfo::UnknownBandwidth);

    // A speed that turns up later is taken at the next refresh of the links, not at once.
    fixture.write(QStringLiteral("sys/class/net/eth2/speed"), "2500\n");
    // Steps of 250 ms stop below LinkRefreshMs, one step short when it is a multiple of 250, so
    // the new speed must not show yet.
    for (qint64 elapsed = 250; elapsed < NetInfo::LinkRefreshMs; elapsed += 250) {
        clock.advance(250);
        net.update();
    }
    QCOMPARE(net.detectedBandwidth(), NetInfo::UnknownBandwidth);
    // This step reaches the refresh, and eth2's 2500 Mbit/s, that is 2,500,000,000 bit/s, is
    // taken.
    clock.advance(250);
    net.update();
    QCOMPARE(net.detectedBandwidth(), quint64(2'500'000'000));
}

void TestUsageProbes::networkCounterWrapSkipsTheInterval()
{
    FakeClock clock;
    ProcFixture fixture;
    // eth0 starts just under 2^32, so the next reading, 100, is a step back.
    fixture.write(QStringLiteral("proc/net/dev"), ProcFixture::netDev({{"eth0", 4294967000, 0}, {"wlan0", 0, 0}}));
    fixture.mkdir(QStringLiteral("sys/class/net/eth0/device"));
    fixture.mkdir(QStringLiteral("sys/class/net/wlan0/device"));
    NetInfo net(fixture.root());
    net.setAdjustedBandwidth(8000); // 1000 bytes per second are 100 %
    QVERIFY(net.initialise());
    net.update();
    clock.advance(1000);
    // eth0 wrapped at 32 bits: only wlan0 counts in this interval.
    fixture.write(QStringLiteral("proc/net/dev"), ProcFixture::netDev({{"eth0", 100, 0}, {"wlan0", 300, 0}}));
    net.update();
    // wlan0's 300 bytes in 1000 ms, against 1000 bytes/s, read 30.
    QCOMPARE(net.value(), 30);
    clock.advance(1000);
    fixture.write(QStringLiteral("proc/net/dev"),
                  ProcFixture::netDev({{"eth0", 18446744073709551615ull, 18446744073709551615ull}, {"wlan0", 300, 0}}));
    net.update();
    // eth0's jump to 2^64 − 1 in both directions is an enormous rise, cut to 100.
    QCOMPARE(net.value(), 100);
    clock.advance(1000);
    fixture.write(QStringLiteral("proc/net/dev"), ProcFixture::netDev({{"eth0", 200, 0}, {"wlan0", 700, 0}}));
    net.update();
    // eth0 falls back to 200 and is skipped, and wlan0 rises 400, which reads 40.
    QCOMPARE(net.value(), 40);
}

void TestUsageProbes::networkWithoutInterfacesReadsZero()
{
    FakeClock clock;
    ProcFixture fixture;
    // Only lo, with no flags file, device or route. Nothing counts, so even 2,000,000,000 bytes in
    // a second read 0 and the speed stays unknown.
    fixture.write(QStringLiteral("proc/net/dev"), ProcFixture::netDev({{"lo", 0, 0}}));
    NetInfo net(fixture.root());
    QVERIFY(net.initialise());
    net.update();
    clock.advance(1000);
    fixture.write(QStringLiteral("proc/net/dev"), ProcFixture::netDev({{"lo", 1'000'000'000, 1'000'000'000}}));
    net.update();
    QCOMPARE(net.value(), 0);
    QCOMPARE(net.detectedBandwidth(), NetInfo::UnknownBandwidth);

    // Under a root that does not exist, initialise fails and the value is -1.
    NetInfo missing(QStringLiteral("/nonexistent-root"));
    QVERIFY(!missing.initialise());
    missing.update();
    QCOMPARE(missing.value(), -1);
}

void TestUsageProbes::damagedTextNeverGivesOddFigures()
{
    // Real-looking files, cut, overwritten and stuffed with huge numbers at random
    // (seeded, so a failure repeats): every figure stays a percentage or -1.
    FakeClock clock;
    ProcFixture fixture;
    // Realistic originals. Each round damages a fresh copy of these, so damage never piles up
    // across rounds.
    const QList<std::pair<QString, QByteArray>> files{
        {QStringLiteral("proc/stat"), "cpu  9903 0 3562 202431 380 0 371 277 0 0\ncpu0 4453 0 1474 102267 23 0 162\n"},
        {QStringLiteral("proc/meminfo"), "MemTotal: 4000000 kB\nMemFree: 10 kB\nMemAvailable: 3000000 kB\n"},
        {QStringLiteral("proc/diskstats"),
         diskLine(254, 0, "vda", "6920") + diskLine(254, 1, "vda1", "6000") + diskLine(7, 0, "loop0", "0")},
        {QStringLiteral("proc/net/dev"), ProcFixture::netDev({{"lo", 3267, 3267}, {"eth0", 87559353, 82259}})},
        {QStringLiteral("sys/class/net/eth0/speed"), "1000\n"},
    };
    for (const auto &[name, text] : files)
        fixture.write(name, text);
    fixture.mkdir(QStringLiteral("sys/class/net/eth0/device"));
    CPUInfo cpu(fixture.root());
    MemInfo mem(fixture.root());
    DiskInfo disk(fixture.root());
    NetInfo net(fixture.root());
    const QList<InfoInterface *> probes{&cpu, &mem, &disk, &net};
    for (InfoInterface *probe : probes)
        probe->initialise();

    QRandomGenerator random(20240304);
    // Fragments to insert: 2^64 − 1 and 2^64, a minus sign, and the separators these files use.
    const QByteArray junk[] = {"18446744073709551615", "18446744073709551616", "-1", ":", "\n", " ", "|", "\0", "cpu"};
    for (int round = 0; round < 150; ++round) {
        for (const auto &[name, original] : files) {
            QByteArray text = original;
            // Each file gets one of four treatments: cut at a random length, one byte overwritten
            // with a random value, a fragment inserted at a random place, or left as is.
            switch (random.bounded(4)) {
            case 0:
                text.truncate(random.bounded(text.size() + 1));
                break;
            case 1:
                // No original is empty, so bounded(text.size()) always has a range to pick from.
                text[random.bounded(text.size())] = char(random.bounded(256));
                break;
            case 2:
                text.insert(random.bounded(text.size() + 1), junk[random.bounded(int(std::size(junk)))]);
                break;
            default:
                break; // unchanged: the next round has a sound baseline again
            }
            fixture.write(name, text);
        }
        // 0, 250 or 500 ms; a zero interval must not cause a division by zero.
        clock.advance(random.bounded(3) * 250);
        for (InfoInterface *probe : probes) {
            probe->update();
            QVERIFY2(probe->value() >= -1 && probe->value() <= 100, qPrintable(QString::number(probe->value())));
        }
        // Whatever the speed file holds after damage, the detected bandwidth stays above zero.
        QVERIFY(net.detectedBandwidth() > 0);
    }
}

QTEST_GUILESS_MAIN(TestUsageProbes)
#include "TestUsageProbes.moc"
