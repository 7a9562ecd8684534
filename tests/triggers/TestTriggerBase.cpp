/*
 * Checks what TriggerBase gives every trigger kind: use counting, expiry, the re-use pause, the
 * minimum gap between firings, the Start field and the writing back of fields. Most tests use
 * ProbeTrigger, a kind whose condition result and next run the test sets. It counts how often the
 * base arms it and asks its condition, so the assertions show when the base consults the kind and
 * when it passes it over. Rigs run on a FakeClock, and several are rebuilt from attributes() to
 * check what survives a restart.
 */
#include "triggers/TriggerBase.h"

#include "triggers/TriggerFactory.h"

#include "FakeClock.h"
#include "TriggerRig.h"

#include <QTest>

namespace {

// The smallest kind: fires when told to and counts what the base asks of it.
class ProbeTrigger : public TriggerBase
{
public:
    // conditionKind makes the probe a condition trigger instead of a time trigger. It is applied
    // in load.
    explicit ProbeTrigger(bool conditionKind = false) : m_conditionKind(conditionKind) {}

    // Counted so that tests can see when the base re-arms the kind: at the first pass and when a
    // re-use pause ends.
    void arm(const EvaluationContext &) override { ++arms; }

    bool fireNow = true;
    qint64 nextRunInMs = 60'000; // negative: no next run
    int arms = 0;
    int conditions = 0;

protected:
    // Runs the base load, then sets the condition-trigger flag from the constructor argument.
    void load() override
    {
        TriggerBase::load();
        setConditionTrigger(m_conditionKind);
    }
    // Counts each time the base asks. A non-negative nextRunInMs reports a next run that far from
    // the context's now, which the Start tests compare against Start.
    bool condition(const EvaluationContext &context) override
    {
        ++conditions;
        if (nextRunInMs >= 0)
            setNextRunMs(context.nowMs + nextRunInMs);
        return fireNow;
    }

private:
    bool m_conditionKind = false;
};

// Noon on the test Monday, where most rigs start.
const QDateTime Monday(QDate(2024, 3, 4), QTime(12, 0));
constexpr qint64 Minute = 60'000;
constexpr qint64 Day = 24 * 60 * Minute;

} // namespace

class TestTriggerBase : public QObject
{
    Q_OBJECT

private slots:
    void uses_data();
    void uses();
    void expiry();
    void expireInsideSkippedHourStillExpires();
    void reUsePause_data();
    void reUsePause();
    void pauseCountsTimeWithoutChecks();
    void firesNoMoreOftenThanTheHeartbeat_data();
    void firesNoMoreOftenThanTheHeartbeat();
    void startHoldsBackTimeTriggersOnly_data();
    void startHoldsBackTimeTriggersOnly();
    void firingIsWrittenBackWithUnknownFields();
};

void TestTriggerBase::uses_data()
{
    QTest::addColumn<AttributeMap>("fields");
    QTest::addColumn<int>("firings");
    QTest::addColumn<bool>("enabledAfter");
    QTest::addColumn<QString>("usesLeftWritten");

    const QString on = QStringLiteral("true");
    // A negative NumUsesLeft falls back to NumUsesSet, and a non-negative one wins. UnlimitedUse
    // ignores both. With no use fields there are zero uses, so the trigger is disabled at once. A
    // disabled trigger keeps its count.
    QTest::newRow("negative left takes the set count")
        << fieldMap({{"Enabled", on}, {"NumUsesLeft", "-1"}, {"NumUsesSet", "3"}}) << 3 << false << "0";
    QTest::newRow("left wins over set") << fieldMap({{"Enabled", on}, {"NumUsesLeft", "2"}, {"NumUsesSet", "5"}}) << 2
                                        << false << "0";
    QTest::newRow("unlimited never counts")
        << fieldMap({{"Enabled", on}, {"NumUsesLeft", "1"}, {"UnlimitedUse", on}}) << 6 << true << "1";
    QTest::newRow("no use fields: disabled at once") << fieldMap({{"Enabled", on}}) << 0 << false << "0";
    QTest::newRow("disabled trigger") << fieldMap({{"Enabled", "false"}, {"NumUsesLeft", "3"}}) << 0 << false << "3";
}

void TestTriggerBase::uses()
{
    QFETCH(AttributeMap, fields);
    QFETCH(int, firings);
    QFETCH(bool, enabledAfter);
    QFETCH(QString, usesLeftWritten);

    FakeClock clock(Monday);
    TriggerRig<ProbeTrigger> rig(clock, fields); // no re-use pause: may fire at every pass
    // Six passes 250 ms apart, so an unlimited probe fires six times.
    rig.runUntil(Monday.addMSecs(6 * 250));

    QCOMPARE(rig.firings.size(), firings);
    QCOMPARE(rig->isEnabled(), enabledAfter);
    const AttributeMap written = rig->attributes();
    QCOMPARE(written.value(QStringLiteral("Enabled")), enabledAfter ? QStringLiteral("true") : QStringLiteral("false"));
    // The count is written back as text. An unlimited trigger keeps "1" because it is never
    // counted down.
    QCOMPARE(written.value(QStringLiteral("NumUsesLeft")), usesLeftWritten);
    if (!enabledAfter)
        QVERIFY(!rig->hasNextRun());
}

void TestTriggerBase::expiry()
{
    FakeClock clock(Monday);
    const QString on = QStringLiteral("true");

    // Already past: disabled at the first evaluation, without asking the kind.
    TriggerRig<ProbeTrigger> past(
        clock, fieldMap({{"Enabled", on}, {"UnlimitedUse", on}, {"Expire", QStringLiteral("2024-03-04T11:59:59")}}));
    past.check();
    QVERIFY(past.firings.isEmpty());
    QCOMPARE(past->conditions, 0);
    QCOMPARE(past->attributes().value(QStringLiteral("Enabled")), QStringLiteral("false"));

    // Fires until the instant passes, not after.
    TriggerRig<ProbeTrigger> soon(
        clock, fieldMap({{"Enabled", on}, {"UnlimitedUse", on}, {"Expire", QStringLiteral("2024-03-04T12:00:01")}}));
    // Three seconds of passes from noon. The pass exactly at 12:00:01 still fires, so the trigger
    // ends only after that instant.
    soon.runUntil(Monday.addSecs(3));
    QCOMPARE(soon.firings.size(), 4); // 12:00:00.25 .. 12:00:01.00
    QVERIFY(!soon->isEnabled());
}

void TestTriggerBase::expireInsideSkippedHourStillExpires()
{
    // 02:30 does not exist on this day; the expiry falls on the jump to 03:00.
    const QDateTime beforeJump(QDate(2024, 3, 31), QTime(1, 59, 59));
    FakeClock clock(beforeJump);
    const QString on = QStringLiteral("true");
    TriggerRig<ProbeTrigger> rig(
        clock, fieldMap({{"Enabled", on}, {"UnlimitedUse", on}, {"Expire", QStringLiteral("2024-03-31T02:30:00")}}));
    // At 01:59:59 the expiry has not come yet, so the trigger is still enabled.
    rig.check();
    QVERIFY(rig->isEnabled());
    // The last firing is the pass that lands on 03:00, the moment the non-existent 02:30 expiry
    // resolves to. The trigger is disabled only after it.
    rig.runUntil(QDateTime(QDate(2024, 3, 31), QTime(3, 0, 1)), 500);
    QVERIFY(!rig->isEnabled());
    QCOMPARE(rig.firings.last(), QDateTime(QDate(2024, 3, 31), QTime(3, 0)));
    // The field itself is written back as read.
    QCOMPARE(rig->attributes().value(QStringLiteral("Expire")), QStringLiteral("2024-03-31T02:30:00"));
}

void TestTriggerBase::reUsePause_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<qint64>("pauseMs");

    // ReUseTimeUnit 0 is seconds, 1 minutes and 2 hours, and any other unit is read as seconds. A
    // zero or negative value gives no pause, so the next pass may fire.
    QTest::newRow("2 minutes") << "2"
                               << "1" << 2 * Minute;
    QTest::newRow("1 hour") << "1"
                            << "2" << 60 * Minute;
    QTest::newRow("5 seconds") << "5"
                               << "0" << Q_INT64_C(5'000);
    QTest::newRow("unknown unit is seconds") << "3"
                                             << "7" << Q_INT64_C(3'000);
    QTest::newRow("zero: the next pass") << "0"
                                         << "1" << Q_INT64_C(0);
    QTest::newRow("negative: the next pass") << "-5"
                                             << "0" << Q_INT64_C(0);
    // Past 2^31 ms once multiplied out: must not wrap to a negative pause.
    QTest::newRow("2147484 seconds") << "2147484"
                                     << "0" << Q_INT64_C(2'147'484'000);
    // 2147483647 hours is far beyond ten years, so the test only checks that the pause is still in
    // force after ten years.
    QTest::newRow("largest value in hours") << "2147483647"
                                            << "2" << Q_INT64_C(2147483647) * 3'600'000;
}

void TestTriggerBase::reUsePause()
{
    QFETCH(QString, value);
    QFETCH(QString, unit);
    QFETCH(qint64, pauseMs);

    FakeClock clock(Monday);
    const QString on = QStringLiteral("true");
    TriggerRig<ProbeTrigger> rig(
        clock, fieldMap({{"Enabled", on}, {"UnlimitedUse", on}, {"ReUseTimeValue", value}, {"ReUseTimeUnit", unit}}));
    rig.check();
    QCOMPARE(rig.firings.size(), 1);
    QCOMPARE(rig->arms, 1);

    // Just short of the pause: the kind is neither asked nor re-armed.
    constexpr qint64 TenYears = 3653 * Day;
    if (pauseMs > 0) {
        clock.advance(qMin(pauseMs - 1, TenYears));
        rig.check();
        QCOMPARE(rig->conditions, 1);
        QVERIFY(rig->reUseWaiting());
        if (pauseMs > TenYears)
            return;
        clock.advance(1);
    } else {
        // With no pause, the next pass 250 ms later may fire again.
        clock.advance(250);
    }
    // The pass that ends the pause re-arms and tests the condition in the same step.
    rig.check();
    QCOMPARE(rig->arms, 2);
    QCOMPARE(rig->conditions, 2);
    QCOMPARE(rig.firings.size(), 2);
}

void TestTriggerBase::pauseCountsTimeWithoutChecks()
{
    // A disabled job's triggers are not checked, but the pause runs on.
    FakeClock clock(Monday);
    const QString on = QStringLiteral("true");
    TriggerRig<ProbeTrigger> rig(
        clock, fieldMap({{"Enabled", on}, {"UnlimitedUse", on}, {"ReUseTimeValue", "2"}, {"ReUseTimeUnit", "1"}}));
    rig->fireNow = true;
    rig.check();
    // Three minutes go by with no check, longer than the two-minute pause.
    clock.advance(3 * Minute);
    rig->fireNow = false;
    rig.check();
    // The pause has run out on its own, and the second check asks the condition again even though
    // it now answers false.
    QVERIFY(!rig->reUseWaiting());
    QCOMPARE(rig->conditions, 2);
}

void TestTriggerBase::firesNoMoreOftenThanTheHeartbeat_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("pause");

    // Every row would let the trigger fire at each pass: a countdown of 0 minutes with a zero or
    // negative pause, and probes of both kinds that always answer true.
    QTest::newRow("countdown of 0") << "Countdown"
                                    << "0";
    QTest::newRow("countdown of 0, negative pause") << "Countdown"
                                                    << "-3";
    QTest::newRow("time kind that always fires") << "probe"
                                                 << "0";
    QTest::newRow("watching kind that always fires") << "watching probe"
                                                     << "0";
}

void TestTriggerBase::firesNoMoreOftenThanTheHeartbeat()
{
    QFETCH(QString, type);
    QFETCH(QString, pause);

    FakeClock clock(Monday);
    std::unique_ptr<TriggerBase> trigger;
    if (type.endsWith(QLatin1String("probe")))
        trigger = std::make_unique<ProbeTrigger>(type.startsWith(QLatin1String("watching")));
    else
        trigger = TriggerFactory::create(type);
    const QString on = QStringLiteral("true");
    TriggerRig<TriggerBase> rig(clock, fieldMap({{"Enabled", on}, {"UnlimitedUse", on}, {"ReUseTimeValue", pause}}),
                                std::move(trigger));
    // Checked every millisecond for a second, as a pass that follows a pass at once would.
    for (int ms = 0; ms < 1000; ++ms) {
        rig.check();
        // A sleeping service plans no pass before the trigger may fire again.
        if (rig->reUseWaiting())
            QVERIFY(rig->msUntilDue(EvaluationContext::fromClock()) > 0);
        clock.advance(1);
    }
    // Four firings, each separated by exactly MinFiringGapMs, as the loop below checks. The gap
    // limits the rate whatever the pause or the kind.
    QCOMPARE(rig.firings.size(), 4);
    for (int i = 1; i < rig.firings.size(); ++i)
        QCOMPARE(rig.firings.at(i - 1).msecsTo(rig.firings.at(i)), TriggerBase::MinFiringGapMs);
}

void TestTriggerBase::startHoldsBackTimeTriggersOnly_data()
{
    QTest::addColumn<bool>("conditionKind");
    QTest::addColumn<QString>("start");
    QTest::addColumn<bool>("fires");

    // The probe's next run is one minute after noon. A time trigger fires only when Start is at or
    // before that next run, or already past. A condition trigger ignores Start.
    QTest::newRow("time trigger, start tomorrow") << false << "2024-03-05T00:00:00" << false;
    QTest::newRow("time trigger, start past") << false << "2024-03-04T11:00:00" << true;
    QTest::newRow("time trigger, start just after next run") << false << "2024-03-04T12:01:01" << false;
    QTest::newRow("time trigger, start at next run") << false << "2024-03-04T12:01:00" << true;
    QTest::newRow("condition trigger, start tomorrow") << true << "2024-03-05T00:00:00" << true;
}

void TestTriggerBase::startHoldsBackTimeTriggersOnly()
{
    QFETCH(bool, conditionKind);
    QFETCH(QString, start);
    QFETCH(bool, fires);

    FakeClock clock(Monday);
    const QString on = QStringLiteral("true");
    TriggerRig<ProbeTrigger> rig(clock, fieldMap({{"Enabled", on}, {"UnlimitedUse", on}, {"Start", start}}),
                                 std::make_unique<ProbeTrigger>(conditionKind));
    // -1 leaves the condition probe without a next run.
    rig->nextRunInMs = conditionKind ? -1 : Minute;
    rig.check();
    QCOMPARE(rig.firings.size(), fires ? 1 : 0);
    if (!conditionKind)
        QCOMPARE(rig->hasNextRun(), fires);
}

void TestTriggerBase::firingIsWrittenBackWithUnknownFields()
{
    // The clock is 600 ms into the second, but LastTriggerEvent is written to the whole second,
    // 22:00:00.
    FakeClock clock(QDateTime(QDate(2024, 3, 4), QTime(22, 0, 0, 600)));
    // Enabled "1" is read as true and written back as "true". NumUsesLeft 2 becomes 1 after the
    // single firing. Unknown fields with either case of first letter are kept.
    TriggerRig<ProbeTrigger> rig(clock, fieldMap({{"Enabled", "1"},
                                                  {"NumUsesLeft", "2"},
                                                  {"Start", QString()},
                                                  {"Zeta", QStringLiteral("kept")},
                                                  {"aLower", QStringLiteral("also kept")}}));
    rig.check();
    const AttributeMap written = rig->attributes();
    QCOMPARE(written.value(QStringLiteral("LastTriggerEvent")), QStringLiteral("2024-03-04T22:00:00"));
    QCOMPARE(written.value(QStringLiteral("NumUsesLeft")), QStringLiteral("1"));
    QCOMPARE(written.value(QStringLiteral("Enabled")), QStringLiteral("true"));
    QCOMPARE(written.value(QStringLiteral("Zeta")), QStringLiteral("kept"));
    QCOMPARE(written.value(QStringLiteral("aLower")), QStringLiteral("also kept"));
    QVERIFY(written.contains(QStringLiteral("Start"))); // an empty Start stays an empty element

    // Read back after a restart: the last firing and the uses persist, the pause does not.
    TriggerRig<ProbeTrigger> again(clock, written);
    QCOMPARE(again->lastTriggerEvent(), QDateTime(QDate(2024, 3, 4), QTime(22, 0)));
    QCOMPARE(again->usesLeft(), 1);
    QVERIFY(!again->reUseWaiting());
}

QTEST_GUILESS_MAIN(TestTriggerBase)
#include "TestTriggerBase.moc"
