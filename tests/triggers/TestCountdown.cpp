/*
 * Checks TriggerCountdown's timing through TriggerRig, which drives check passes on a FakeClock
 * and records each firing time; in these tests the passes come 250 ms apart. The period is summed
 * from the Days, Hours, Minutes and Seconds fields. A firing comes on the first pass after the
 * countdown has run out, then an optional re-use pause runs, and the next period starts from the
 * pause's end. The tests cover how the fields are read, how pass timing and the pause stretch the
 * cycle, and the effect of Start and of an early unchecked start.
 */
#include "triggers/TriggerCountdown.h"

#include "FakeClock.h"
#include "TriggerRig.h"

#include <QTest>

namespace {

// Start time for every test; firing times are given as offsets from it.
const QDateTime Monday(QDate(2024, 3, 4), QTime(12, 0));
constexpr qint64 Second = 1'000;
constexpr qint64 Minute = 60 * Second;

// Fields for an unlimited countdown of minutes with a re-use pause of reUseMinutes; ReUseTimeUnit
// 1 makes that value minutes, as the 60 s pause in reUsePauseLengthensTheCycle shows.
AttributeMap countdown(const QString &minutes, const QString &reUseMinutes = QStringLiteral("0"))
{
    return fieldMap({{"Enabled", QStringLiteral("true")},
                     {"UnlimitedUse", QStringLiteral("true")},
                     {"Minutes", minutes},
                     {"ReUseTimeValue", reUseMinutes},
                     {"ReUseTimeUnit", QStringLiteral("1")}});
}

} // namespace

class TestCountdown : public QObject
{
    Q_OBJECT

private slots:
    void periodFromFields_data();
    void periodFromFields();
    void firesOnePassAfterRunningOut();
    void reUsePauseLengthensTheCycle();
    void cycleIsPeriodPlusPause_data();
    void cycleIsPeriodPlusPause();
    void emptyPeriodFiresAtFirstPassAndAfterEachPause();
    void timeWithoutChecksCounts();
    void startHoldsItBack();
    void uncheckedBeforeArmingDoesNotFire();
};

void TestCountdown::periodFromFields_data()
{
    QTest::addColumn<QString>("days");
    QTest::addColumn<QString>("hours");
    QTest::addColumn<QString>("minutes");
    QTest::addColumn<QString>("seconds");
    QTest::addColumn<qint64>("periodMs");

    QTest::newRow("one minute") << "0"
                                << "0"
                                << "1"
                                << "0" << Minute;
    // 1 day, 2 h, 3 min and 4 s: 86400 + 7200 + 180 + 4 = 93784 s.
    QTest::newRow("every field") << "1"
                                 << "2"
                                 << "3"
                                 << "4" << Q_INT64_C(93'784'000);
    // Empty or unreadable fields count as 0.
    QTest::newRow("missing and unreadable") << ""
                                            << "x"
                                            << ""
                                            << "30" << 30 * Second;
    // 30000 days in seconds is past 2^31: the product must not wrap.
    QTest::newRow("30000 days") << "30000"
                                << "0"
                                << "0"
                                << "0" << Q_INT64_C(2'592'000'000'000);
    QTest::newRow("25000 hours") << "0"
                                 << "25000"
                                 << "0"
                                 << "0" << Q_INT64_C(90'000'000'000);
    // All four fields at 2147483647 give about 1.9e17 ms, still within qint64.
    QTest::newRow("largest fields") << "2147483647"
                                    << "2147483647"
                                    << "2147483647"
                                    << "2147483647" << Q_INT64_C(2147483647) * (86'400 + 3'600 + 60 + 1) * 1'000;
    // 1 h and −30 min are summed before the sign is looked at, giving 30 min.
    QTest::newRow("negative fields summed") << "0"
                                            << "1"
                                            << "-30"
                                            << "0" << 30 * Minute;
    // A total below zero becomes an empty period.
    QTest::newRow("negative total is empty") << "-1"
                                             << "0"
                                             << "0"
                                             << "0" << Q_INT64_C(0);
}

void TestCountdown::periodFromFields()
{
    QFETCH(QString, days);
    QFETCH(QString, hours);
    QFETCH(QString, minutes);
    QFETCH(QString, seconds);
    QFETCH(qint64, periodMs);

    FakeClock clock(Monday);
    TriggerRig<TriggerCountdown> rig(clock, fieldMap({{"Enabled", QStringLiteral("true")},
                                                      {"NumUsesLeft", QStringLiteral("1")},
                                                      {"Days", days},
                                                      {"Hours", hours},
                                                      {"Minutes", minutes},
                                                      {"Seconds", seconds}}));
    QCOMPARE(rig->periodMs(), periodMs);
    // The first run is one period after the clock's time when the rig is built.
    QCOMPARE(rig->nextRunMs(), Monday.toMSecsSinceEpoch() + periodMs);
    clock.advance(250);
    // One pass 250 ms later fires only when the period is empty.
    rig.check();
    QCOMPARE(rig.firings.size(), periodMs > 0 ? 0 : 1);
}

void TestCountdown::firesOnePassAfterRunningOut()
{
    FakeClock clock(Monday);
    TriggerRig<TriggerCountdown> rig(clock, countdown(QStringLiteral("1")));
    QCOMPARE(rig->nextRun(), Monday.addSecs(60));

    // The pass at 60 s finds the countdown run out; the next one fires.
    rig.runUntil(Monday.addSecs(60));
    QVERIFY(rig.firings.isEmpty());
    rig.runUntil(Monday.addMSecs(60'250));
    QCOMPARE(rig.firings, QList<QDateTime>{Monday.addMSecs(60'250)});
    // After the firing at 60.25 s the next 60 s period counts from the firing; it runs out at
    // 120.25 s and fires on the following pass at 120.5 s.
    QCOMPARE(rig->nextRun(), Monday.addMSecs(120'250));

    // No pause: the full period again from the firing.
    rig.runUntil(Monday.addSecs(180));
    QCOMPARE(rig.firings, (QList<QDateTime>{Monday.addMSecs(60'250), Monday.addMSecs(120'500)}));
}

void TestCountdown::cycleIsPeriodPlusPause_data()
{
    QTest::addColumn<QString>("reUseMinutes");
    QTest::addColumn<qint64>("checkEveryMs");

    // Each row pairs a pause of 0 or 1 min with checks every 250 ms or every 7 s, so late checks
    // are tested too.
    QTest::newRow("no pause, every heartbeat") << "0" << qint64(250);
    QTest::newRow("no pause, checks far apart") << "0" << qint64(7 * Second);
    QTest::newRow("pause, every heartbeat") << "1" << qint64(250);
    QTest::newRow("pause, checks far apart") << "1" << qint64(7 * Second);
}

void TestCountdown::cycleIsPeriodPlusPause()
{
    QFETCH(QString, reUseMinutes);
    QFETCH(qint64, checkEveryMs);

    FakeClock clock(Monday);
    TriggerRig<TriggerCountdown> rig(clock, countdown(QStringLiteral("1"), reUseMinutes));
    // Steps the clock by the row's interval until the first firing, which may come well after 60 s
    // when checks are 7 s apart.
    while (rig.firings.isEmpty()) {
        clock.advance(checkEveryMs);
        rig.check();
    }
    const QDateTime fired = rig.firings.first();
    // However late the check that ends the pause comes, the period counts from its end.
    while (rig->reUseWaiting()) {
        clock.advance(checkEveryMs);
        rig.check();
    }
    // With a 1 min pause, a firing at F gives a next run at F + 120 s.
    QCOMPARE(rig->nextRun(), fired.addSecs(60 + reUseMinutes.toInt() * 60));
}

void TestCountdown::reUsePauseLengthensTheCycle()
{
    FakeClock clock(Monday);
    TriggerRig<TriggerCountdown> rig(clock, countdown(QStringLiteral("1"), QStringLiteral("1")));
    // Firing at 60.25 s, a 60 s pause to 120.25 s, the period running out at 180.25 s, then a
    // firing on the next pass at 180.5 s.
    rig.runUntil(Monday.addSecs(200));
    // Period, then pause, then the period again from the end of the pause.
    QCOMPARE(rig.firings, (QList<QDateTime>{Monday.addMSecs(60'250), Monday.addMSecs(180'500)}));
}

void TestCountdown::emptyPeriodFiresAtFirstPassAndAfterEachPause()
{
    FakeClock clock(Monday);
    // No period fields, so the period is empty; the pause value is 5 with no unit set, which comes
    // to 5 s here.
    TriggerRig<TriggerCountdown> rig(clock, fieldMap({{"Enabled", QStringLiteral("true")},
                                                      {"UnlimitedUse", QStringLiteral("true")},
                                                      {"ReUseTimeValue", QStringLiteral("5")}}));
    rig.runUntil(Monday.addSecs(11));
    // The empty period fires on the first pass at 0.25 s, then on the same pass that ends each 5 s
    // pause, at 5.25 s and 10.25 s.
    QCOMPARE(rig.firings, (QList<QDateTime>{Monday.addMSecs(250), Monday.addMSecs(5'250), Monday.addMSecs(10'250)}));
}

void TestCountdown::timeWithoutChecksCounts()
{
    // While the job is disabled no pass runs; the first pass afterwards counts all of it.
    FakeClock clock(Monday);
    TriggerRig<TriggerCountdown> rig(clock, countdown(QStringLiteral("1")));
    clock.advance(10 * Minute);
    rig.check();
    QVERIFY(rig.firings.isEmpty());
    // The first pass after the gap only finds the countdown run out; the firing waits for the next
    // pass.
    QVERIFY(rig->remainingMs() <= 0);
    clock.advance(250);
    rig.check();
    QCOMPARE(rig.firings.size(), 1);
}

void TestCountdown::startHoldsItBack()
{
    FakeClock clock(Monday);
    AttributeMap fields = countdown(QStringLiteral("1"));
    // Start lies at the next midnight, after the whole run, so nothing fires and no next run is
    // planned yet.
    fields.insert(QStringLiteral("Start"), QStringLiteral("2024-03-05T00:00:00"));
    TriggerRig<TriggerCountdown> rig(clock, fields);
    rig.runUntil(Monday.addSecs(150));
    QVERIFY(rig.firings.isEmpty());
    QVERIFY(!rig->hasNextRun());
}

void TestCountdown::uncheckedBeforeArmingDoesNotFire()
{
    FakeClock clock(Monday);
    // Built without the rig, so no pass comes before this single check.
    TriggerCountdown trigger;
    trigger.setAttributes(countdown(QStringLiteral("1")));
    int firings = 0;
    connect(&trigger, &TriggerBase::trigger, this, [&] { ++firings; });
    // A check at the very moment of setup finds 60 s left and fires nothing.
    trigger.check(EvaluationContext::fromClock());
    QCOMPARE(firings, 0);
    QCOMPARE(trigger.nextRun(), Monday.addSecs(60));
}

QTEST_GUILESS_MAIN(TestCountdown)
#include "TestCountdown.moc"
