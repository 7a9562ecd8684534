/*
 * Tests that the factory builds a usage trigger for each of four probe kinds, and that the trigger
 * fires only after its own probe's figure has stayed on the set side of a mark for the set time.
 * FakeMonitor fills a UsageMonitor with FixedProbes whose figures the test writes directly.
 * UsageRig loads and arms the trigger through TriggerRig, then beats advances the fake clock by
 * 250 ms per step and checks with that monitor in the context. Each test counts firings as the
 * growth of the rig's recorded list.
 */
#include "triggers/TriggerUsage.h"

#include "FakeClock.h"
#include "TriggerRig.h"
#include "monitor/UsageMonitor.h"
#include "triggers/TriggerFactory.h"

#include <QTest>

namespace {

// The figure changes only when a test writes current, because update does nothing and initialise
// always succeeds.
class FixedProbe : public InfoInterface
{
public:
    bool initialise() override { return true; }
    void update() override {}
    int value() const override { return current; }
    int current = 0;
};

// A monitor whose four figures the test sets.
class FakeMonitor
{
public:
    FakeMonitor()
    {
        // The raw pointer is kept before ownership moves into the monitor, so set can still reach
        // each probe afterwards.
        for (int i = 0; i < UsageMonitor::ProbeCount; ++i) {
            auto probe = std::make_unique<FixedProbe>();
            m_probes[i] = probe.get();
            monitor.setProbe(UsageMonitor::Probe(i), std::move(probe));
        }
    }
    void set(UsageMonitor::Probe probe, int value) { m_probes[probe]->current = value; }
    void remove(UsageMonitor::Probe probe) { monitor.setProbe(probe, nullptr); }

    UsageMonitor monitor{QStringLiteral("/nonexistent-root")};

private:
    FixedProbe *m_probes[UsageMonitor::ProbeCount] = {};
};

// Returns null when the factory's object is not a TriggerUsage. The pointer is released only after
// the cast succeeds, so an object of the wrong kind is still destroyed by made.
std::unique_ptr<TriggerUsage> usageTrigger(const QString &key)
{
    auto made = TriggerFactory::create(key);
    auto *usage = qobject_cast<TriggerUsage *>(made.get());
    if (!usage)
        return nullptr;
    made.release();
    return std::unique_ptr<TriggerUsage>(usage);
}

// Side 0 means above the mark, 1 below and 2 never, as the holds rows show. Time unit 0 reads the
// time in seconds, 1 in minutes and 2 in hours.
AttributeMap usageFields(int mark, int side, const QString &timeValue, int timeUnit = 0)
{
    return fieldMap({{"Enabled", QStringLiteral("true")},
                     {"UnlimitedUse", QStringLiteral("true")},
                     {"ThresholdMark", QString::number(mark)},
                     {"ThresholdSide", QString::number(side)},
                     {"TimeValue", timeValue},
                     {"TimeUnit", QString::number(timeUnit)}});
}

class UsageRig : public TriggerRig<TriggerUsage>
{
public:
    UsageRig(FakeClock &clock, FakeMonitor &fake, const QString &key, const AttributeMap &fields)
        : TriggerRig<TriggerUsage>(clock, fields, usageTrigger(key)), m_clock(clock), m_fake(fake)
    {
    }
    // TriggerRig::check passes a context with no monitor. This pass sets usage so that the trigger
    // reads the fake probes.
    void checkWithUsage()
    {
        EvaluationContext context = EvaluationContext::fromClock();
        context.usage = &m_fake.monitor;
        trigger().check(context);
    }
    // Heartbeats of 250 ms; returns how many firings they caused.
    int beats(int count)
    {
        const qsizetype before = firings.size();
        for (int i = 0; i < count; ++i) {
            m_clock.advance(250);
            checkWithUsage();
        }
        // For example, beats(40) at 250 ms a beat moves the clock by 10 s and returns how many of
        // those 40 checks fired.
        return int(firings.size() - before);
    }

private:
    FakeClock &m_clock;
    FakeMonitor &m_fake;
};

} // namespace

class TestTriggerUsage : public QObject
{
    Q_OBJECT

private slots:
    void factoryMakesUsageTriggers_data();
    void factoryMakesUsageTriggers();
    void firesAfterPersistingAboveMark();
    void persistenceInMinutesDoesNotOverflow();
    void holds_data();
    void holds();
    void reUsePauseRestartsTheCount();
};

void TestTriggerUsage::factoryMakesUsageTriggers_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("probe");
    QTest::newRow("cpu") << QStringLiteral("CpuUsage") << int(UsageMonitor::Cpu);
    QTest::newRow("memory") << QStringLiteral("MemUsage") << int(UsageMonitor::Memory);
    QTest::newRow("disk") << QStringLiteral("DiskUsage") << int(UsageMonitor::Disk);
    QTest::newRow("network") << QStringLiteral("NetUsage") << int(UsageMonitor::Network);
}

void TestTriggerUsage::factoryMakesUsageTriggers()
{
    QFETCH(QString, key);
    QFETCH(int, probe);
    FakeClock clock;
    FakeMonitor fake;
    UsageRig rig(clock, fake, key, usageFields(50, 0, QStringLiteral("0")));
    QCOMPARE(rig->typeKey(), key);
    QVERIFY(rig->isConditionTrigger());
    QVERIFY(!rig->hasNextRun());

    // Every other figure high: only the kind's own probe counts.
    for (int i = 0; i < UsageMonitor::ProbeCount; ++i)
        fake.set(UsageMonitor::Probe(i), i == probe ? 10 : 90);
    // The own probe reads 10, under the mark of 50, while every other probe reads 90. No firing
    // here proves the other probes are ignored; with a time of 0 the next beat at 60 fires at
    // once.
    QCOMPARE(rig.beats(1), 0);
    fake.set(UsageMonitor::Probe(probe), 60);
    QCOMPARE(rig.beats(1), 1);
}

void TestTriggerUsage::firesAfterPersistingAboveMark()
{
    FakeClock clock;
    FakeMonitor fake;
    UsageRig rig(clock, fake, QStringLiteral("CpuUsage"), usageFields(80, 0, QStringLiteral("10")));
    fake.set(UsageMonitor::Cpu, 95);
    // 39 beats are 9.75 s above the mark; the 40th beat reaches the 10 s counted from arming.
    QCOMPARE(rig.beats(39), 0);
    QCOMPARE(rig.beats(1), 1); // 10 s above 80, counted from arming
    QCOMPARE(rig.firings.constLast(), clock.now());

    // One evaluation at the mark starts the count again.
    QCOMPARE(rig.beats(20), 0);
    fake.set(UsageMonitor::Cpu, 80);
    // A reading of exactly 80 is not above 80. The count restarts, so another full 40 beats at 81
    // are needed before it fires.
    QCOMPARE(rig.beats(1), 0);
    fake.set(UsageMonitor::Cpu, 81);
    QCOMPARE(rig.beats(39), 0);
    QCOMPARE(rig.beats(1), 1);
}

void TestTriggerUsage::persistenceInMinutesDoesNotOverflow()
{
    FakeClock clock;
    FakeMonitor fake;
    // 35792 minutes are 2,147,520,000 ms: past the 32-bit range, where the time would turn
    // negative and the trigger fire at once.
    UsageRig rig(clock, fake, QStringLiteral("MemUsage"), usageFields(10, 0, QStringLiteral("35792"), 1));
    // 35792 minutes × 60,000 ms gives 2,147,520,000 ms.
    QCOMPARE(rig->persistence(), 2'147'520'000);
    fake.set(UsageMonitor::Memory, 50);
    QCOMPARE(rig.beats(1), 0);
    // After the first 250 ms beat, this step puts the clock 1 ms short of the persistence since
    // arming. The check must not fire, and the next beat crosses the mark.
    clock.advance(2'147'520'000 - 251);
    rig.checkWithUsage();
    QVERIFY(rig.firings.isEmpty());
    QCOMPARE(rig.beats(1), 1);

    UsageRig hours(clock, fake, QStringLiteral("MemUsage"), usageFields(10, 0, QStringLiteral("2147483647"), 2));
    // 2147483647 hours in milliseconds needs 64 bits; four beats are far too early to fire.
    QCOMPARE(hours->persistence(), qint64(2147483647) * 3600 * 1000);
    QCOMPARE(hours.beats(4), 0);
}

void TestTriggerUsage::holds_data()
{
    QTest::addColumn<int>("mark");
    QTest::addColumn<int>("side");
    QTest::addColumn<QString>("timeValue");
    QTest::addColumn<int>("value"); // -2: no probe
    QTest::addColumn<bool>("fires");

    QTest::newRow("above") << 80 << 0 << "0" << 81 << true;
    QTest::newRow("equal is not above") << 80 << 0 << "0" << 80 << false;
    QTest::newRow("below") << 80 << 1 << "0" << 79 << true;
    QTest::newRow("equal is not below") << 80 << 1 << "0" << 80 << false;
    QTest::newRow("side 2 never") << 80 << 2 << "0" << 0 << false;
    QTest::newRow("side 2 never, high") << 80 << 2 << "0" << 100 << false;
    // A removed probe reads -1, which lies below a mark of 5 but never above a mark of 0.
    QTest::newRow("missing probe is below a positive mark") << 5 << 1 << "0" << -2 << true;
    QTest::newRow("missing probe is never above") << 0 << 0 << "0" << -2 << false;
    // A time of 0 or less must not fire while the usage is on the wrong side of the mark.
    QTest::newRow("time 0, not above") << 80 << 0 << "0" << 50 << false;
    QTest::newRow("negative time, not above") << 80 << 0 << "-5" << 50 << false;
    QTest::newRow("negative time, above") << 80 << 0 << "-5" << 90 << true;
    QTest::newRow("unreadable time is 0") << 80 << 0 << "soon" << 90 << true;
}

void TestTriggerUsage::holds()
{
    QFETCH(int, mark);
    QFETCH(int, side);
    QFETCH(QString, timeValue);
    QFETCH(int, value);
    QFETCH(bool, fires);
    FakeClock clock;
    FakeMonitor fake;
    UsageRig rig(clock, fake, QStringLiteral("DiskUsage"), usageFields(mark, side, timeValue));
    if (value == -2)
        fake.remove(UsageMonitor::Disk);
    else
        fake.set(UsageMonitor::Disk, value);
    QCOMPARE(rig.beats(1), fires ? 1 : 0);

    // Without any monitor every figure reads -1, as a missing probe.
    UsageRig alone(clock, fake, QStringLiteral("DiskUsage"), usageFields(mark, side, timeValue));
    clock.advance(250);
    alone.check();
    // Every figure reads -1, so only a below-side trigger whose mark exceeds -1 fires.
    QCOMPARE(alone.firings.size(), side == 1 && mark > -1 ? 1 : 0);
}

void TestTriggerUsage::reUsePauseRestartsTheCount()
{
    FakeClock clock;
    FakeMonitor fake;
    // Fires after 2 s below 20; the re-use pause is 1 minute, since unit 1 reads the value in
    // minutes.
    AttributeMap fields = usageFields(20, 1, QStringLiteral("2"));
    fields.insert(QStringLiteral("ReUseTimeValue"), QStringLiteral("1"));
    fields.insert(QStringLiteral("ReUseTimeUnit"), QStringLiteral("1"));
    UsageRig rig(clock, fake, QStringLiteral("NetUsage"), fields);
    fake.set(UsageMonitor::Network, 3);
    // Eight beats make 2 s, giving one firing.
    QCOMPARE(rig.beats(8), 1);
    // A minute's pause, then two more seconds counted from its end.
    QCOMPARE(rig.beats(240), 0);
    QCOMPARE(rig.beats(7), 0);
    QCOMPARE(rig.beats(1), 1);
}

QTEST_GUILESS_MAIN(TestTriggerUsage)
#include "TestTriggerUsage.moc"
