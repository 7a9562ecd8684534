/*
 * Runs the schedule trigger against a fake clock and checks how its weekly and one-time modes read
 * their fields, find the next run, fire inside a window around the target moment and write the
 * firing back. Each test builds a field map with the weekly or oneTime helper and wraps it in a
 * TriggerRig bound to a FakeClock. It then calls check for one pass, or runUntil for a run of
 * passes, and compares the recorded firings and the trigger's next run. Several tests build a
 * second rig from the first one's attributes to show that a firing still counts after a restart.
 * The daylight-saving expectations only hold in the zone the constants below describe, and
 * zoneChangeMovesLocalMoments swaps TZ and puts it back through a scope guard.
 */
#include "triggers/TriggerSchedule.h"

#include "triggers/TriggerFactory.h"

#include "FakeClock.h"
#include "TriggerRig.h"

#include <QScopeGuard>
#include <QTest>

#include <ctime>

namespace {

// 2024-03-04 is a Monday. The tests run in Europe/Berlin: clocks go forward on
// 2024-03-31 (02:00 -> 03:00) and back on 2024-10-27 (03:00 -> 02:00).
const QDate Monday(2024, 3, 4);
const QDate SpringForward(2024, 3, 31);
const QDate FallBack(2024, 10, 27);
// One hour in milliseconds. It is added to epoch values so that a step counts elapsed time even
// across a clock change, where wall-clock hours and real hours differ.
constexpr qint64 Hour = 3'600'000;

// Local wall time on the given date. In the skipped or repeated hour Qt settles the ambiguity
// itself, so tests that need one particular instant build it from epoch milliseconds instead.
QDateTime at(const QDate &date, int h, int m, int s = 0, int ms = 0)
{
    return QDateTime(date, QTime(h, m, s, ms));
}

// Weekly trigger on the given weekdays ("13" = Monday and Wednesday), no re-use pause.
AttributeMap weekly(const QString &days, const QString &time, bool missed = false)
{
    // UnlimitedUse keeps the use count from ending the trigger after its first firing. Mode 0 is
    // the weekly mode, as loadReadsFields reads it back.
    AttributeMap map = fieldMap({{"Enabled", QStringLiteral("true")},
                                 {"UnlimitedUse", QStringLiteral("true")},
                                 {"Mode", QStringLiteral("0")},
                                 {"Time", time},
                                 {"TriggerMissed", missed ? QStringLiteral("true") : QStringLiteral("false")}});
    // All seven DayN fields are always written, true where the digit occurs in days. An empty days
    // string leaves all seven false, which the tests expect to mean every day.
    for (int day = 1; day <= 7; ++day)
        map.insert(QStringLiteral("Day%1").arg(day),
                   days.contains(QString::number(day)) ? QStringLiteral("true") : QStringLiteral("false"));
    return map;
}

// Fields for a Mode 1, one-time trigger. NumUsesLeft -1 makes the base fall back to NumUsesSet, so
// the trigger loads with one use, as TestTriggerBase::uses shows.
AttributeMap oneTime(const QString &date, const QString &time, bool missed = false)
{
    return fieldMap({{"Enabled", QStringLiteral("true")},
                     {"NumUsesLeft", QStringLiteral("-1")},
                     {"NumUsesSet", QStringLiteral("1")},
                     {"Mode", QStringLiteral("1")},
                     {"Date", date},
                     {"Time", time},
                     {"TriggerMissed", missed ? QStringLiteral("true") : QStringLiteral("false")}});
}

// As a change of the machine's zone does it: the process's zone rules change under it.
void setZone(const QByteArray &zone)
{
    // tzset makes the C library read TZ again, so local-time conversions after this call follow
    // the new zone's rules.
    qputenv("TZ", zone);
    ::tzset();
}

// A UTC instant on the test Monday. The zone-change rows state their expected firings this way so
// that the values do not depend on which zone is in force.
QDateTime utc(int h, int m, int s = 0)
{
    return QDateTime(Monday, QTime(h, m, s), Qt::UTC);
}

} // namespace

// Each private slot is one test. A slot ending in _data supplies the rows that the test of the
// same name reads with QFETCH.
class TestSchedule : public QObject
{
    Q_OBJECT

private slots:
    void loadReadsFields();
    void weeklyNextRun_data();
    void weeklyNextRun();
    void weeklyFiresOnceAroundItsTime();
    void weeklyWindowEdges_data();
    void weeklyWindowEdges();
    void weeklyWithoutWeekdaysFiresDaily();
    void weeklyTriggerMissed_data();
    void weeklyTriggerMissed();
    void weeklyAtMidnightFiresOnce();
    void oneTimeWindowEdges_data();
    void oneTimeWindowEdges();
    void oneTimeMissedAtLoad_data();
    void oneTimeMissedAtLoad();
    void oneTimeFiresOnceWhateverTheUses_data();
    void oneTimeFiresOnceWhateverTheUses();
    void startAfterTheMoment();
    void noTarget_data();
    void noTarget();
    void emptyContextIsHarmless();
    void skippedHour_data();
    void skippedHour();
    void repeatedHour_data();
    void repeatedHour();
    void zoneChangeMovesLocalMoments_data();
    void zoneChangeMovesLocalMoments();
};

void TestSchedule::loadReadsFields()
{
    FakeClock clock(at(Monday, 12, 0));
    // Days "257" enables Day2, Day5 and Day7 only. The probes at 0 and 8 show that day() answers
    // false outside 1..7 instead of failing.
    AttributeMap fields = weekly(QStringLiteral("257"), QStringLiteral("22:15"), true);
    TriggerRig<TriggerSchedule> rig(clock, fields);
    QCOMPARE(rig->mode(), 0);
    QCOMPARE(rig->time(), QTime(22, 15));
    QVERIFY(rig->triggerMissed());
    QVERIFY(!rig->day(1) && rig->day(2) && rig->day(5) && rig->day(7) && !rig->day(0) && !rig->day(8));
    QVERIFY(rig->unlimitedUse());
    QVERIFY(!rig->hasNextRun()); // nothing shown before the first pass

    // Mode 1 is one use whatever the document says.
    fields.insert(QStringLiteral("Mode"), QStringLiteral("1"));
    // fields still holds UnlimitedUse true from the first rig. The checks below show that mode 1
    // clears it in the loaded state as well as capping the uses at one.
    fields.insert(QStringLiteral("NumUsesLeft"), QStringLiteral("7"));
    TriggerRig<TriggerSchedule> once(clock, fields);
    QVERIFY(!once->unlimitedUse());
    QCOMPARE(once->usesLeft(), 1);
    QCOMPARE(once->attributes().value(QStringLiteral("UnlimitedUse")), QStringLiteral("true")); // as read
}

// Each row gives the weekday digits, a time, an optional LastTriggerEvent, the clock at the single
// pass and the expected next run. Every now lies outside the firing window, so the test can also
// require that nothing fires.
void TestSchedule::weeklyNextRun_data()
{
    QTest::addColumn<QString>("days");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("lastEvent");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QDateTime>("nextRun");

    const QDate wednesday = Monday.addDays(2);
    // Monday 09:00 is past the Monday 08:00 target, so the next enabled weekday, Wednesday, is
    // chosen.
    QTest::newRow("Mon+Wed, Monday 09:00") << "13"
                                           << "08:00"
                                           << "" << at(Monday, 9, 0) << at(wednesday, 8, 0);
    QTest::newRow("Mon+Wed, Monday 07:00") << "13"
                                           << "08:00"
                                           << "" << at(Monday, 7, 0) << at(Monday, 8, 0);
    // With only Wednesday enabled and its time already gone, the next run is the same weekday a
    // week later.
    QTest::newRow("Wed only, Wednesday 09:00") << "3"
                                               << "08:00"
                                               << "" << at(wednesday, 9, 0) << at(wednesday.addDays(7), 8, 0);
    // Day 7 is Sunday, so from Monday the next run is six days on.
    QTest::newRow("Sun only, Monday") << "7"
                                      << "08:00"
                                      << "" << at(Monday, 9, 0) << at(Monday.addDays(6), 8, 0);
    // On Sunday evening, past the time, the next match is Monday (day 1), one day later: the
    // search wraps from day 7 to day 1.
    QTest::newRow("Mon+Sun, Sunday evening") << "17"
                                             << "08:00"
                                             << "" << at(Monday.addDays(6), 20, 0) << at(Monday.addDays(7), 8, 0);
    // The target keeps its seconds: with the clock at 08:00:10, the target 08:00:30 is still 20 s
    // ahead.
    QTest::newRow("seconds count") << "1"
                                   << "08:00:30"
                                   << "" << at(Monday, 8, 0, 10) << at(Monday, 8, 0, 30);
    QTest::newRow("no weekday, before the time") << ""
                                                 << "08:00"
                                                 << "" << at(Monday, 7, 0) << at(Monday, 8, 0);
    // Every day, so the next run is tomorrow, not a week ahead.
    QTest::newRow("no weekday, after the time") << ""
                                                << "08:00"
                                                << "" << at(Monday, 9, 0) << at(Monday.addDays(1), 8, 0);
    // Fired today already (the time was moved later since): today is done.
    QTest::newRow("fired earlier today") << "12"
                                         << "08:00"
                                         << "2024-03-04T06:00:00" << at(Monday, 7, 0) << at(Monday.addDays(1), 8, 0);
    // A LastTriggerEvent from an earlier week does not hold back today's 08:00.
    QTest::newRow("fired last week") << "1"
                                     << "08:00"
                                     << "2024-02-26T08:00:00" << at(Monday, 7, 0) << at(Monday, 8, 0);
    // Tomorrow's 02:30 does not exist: the target is the jump to 03:00.
    QTest::newRow("into the skipped hour") << "7"
                                           << "02:30"
                                           << "" << at(SpringForward.addDays(-1), 12, 0) << at(SpringForward, 3, 0);
    // Built from epoch milliseconds because at() on that day and time is ambiguous. 00:30 plus two
    // elapsed hours lands on the 02:30 before the clocks go back.
    QTest::newRow("into the repeated hour")
        << "7"
        << "02:30"
        << "" << at(FallBack.addDays(-1), 12, 0)
        << QDateTime::fromMSecsSinceEpoch(at(FallBack, 0, 30).toMSecsSinceEpoch() + 2 * Hour); // the first 02:30
}

// One pass at the row's clock. It checks that nothing fires, then that msecsTo equals the distance
// from the clock to nextRun.
void TestSchedule::weeklyNextRun()
{
    QFETCH(QString, days);
    QFETCH(QString, time);
    QFETCH(QString, lastEvent);
    QFETCH(QDateTime, now);
    QFETCH(QDateTime, nextRun);

    FakeClock clock(now);
    AttributeMap fields = weekly(days, time);
    // LastTriggerEvent is only added when the row gives one, so the other rows load with no
    // recorded firing.
    if (!lastEvent.isEmpty())
        fields.insert(QStringLiteral("LastTriggerEvent"), lastEvent);
    TriggerRig<TriggerSchedule> rig(clock, fields);
    rig.check();
    QVERIFY(rig.firings.isEmpty());
    QCOMPARE(rig->nextRun(), nextRun);
    QCOMPARE(rig->msecsTo(), now.msecsTo(nextRun));
}

void TestSchedule::weeklyFiresOnceAroundItsTime()
{
    // The clock starts ten seconds before the target, and runUntil steps past it to 08:05, so the
    // whole window is crossed. Only the first pass inside it fires.
    FakeClock clock(at(Monday, 7, 59, 50));
    TriggerRig<TriggerSchedule> rig(clock, weekly(QStringLiteral("13"), QStringLiteral("08:00")));
    rig.runUntil(at(Monday, 8, 5));
    // Up to a second early, once.
    QCOMPARE(rig.firings, QList<QDateTime>{at(Monday, 7, 59, 59)});
    // LastTriggerEvent is written to whole seconds and records the pass time 07:59:59, not the
    // 08:00 target.
    QCOMPARE(rig->attributes().value(QStringLiteral("LastTriggerEvent")), QStringLiteral("2024-03-04T07:59:59"));
    // After firing, the next run moves on to Wednesday, the next enabled weekday.
    QCOMPARE(rig->nextRun(), at(Monday.addDays(2), 8, 0));
}

void TestSchedule::weeklyWindowEdges_data()
{
    // Together the rows pin the weekly window: a pass fires from 1000 ms before the target up to,
    // but not including, 2000 ms after it.
    QTest::addColumn<qint64>("offsetMs"); // pass time minus target
    QTest::addColumn<bool>("fires");

    QTest::newRow("1001 ms before") << Q_INT64_C(-1001) << false;
    QTest::newRow("1000 ms before") << Q_INT64_C(-1000) << true;
    QTest::newRow("on time") << Q_INT64_C(0) << true;
    // A pass that comes late still catches the moment.
    QTest::newRow("1999 ms after") << Q_INT64_C(1999) << true;
    QTest::newRow("2000 ms after") << Q_INT64_C(2000) << false;
}

void TestSchedule::weeklyWindowEdges()
{
    QFETCH(qint64, offsetMs);
    QFETCH(bool, fires);

    // One pass at 08:00 plus offsetMs, so the firing count can only be 0 or 1.
    FakeClock clock(at(Monday, 8, 0).addMSecs(offsetMs));
    TriggerRig<TriggerSchedule> rig(clock, weekly(QStringLiteral("1"), QStringLiteral("08:00")));
    rig.check();
    QCOMPARE(rig.firings.size(), fires ? 1 : 0);
}

void TestSchedule::weeklyWithoutWeekdaysFiresDaily()
{
    FakeClock clock(at(Monday, 7, 59, 50));
    TriggerRig<TriggerSchedule> rig(clock, weekly(QString(), QStringLiteral("08:00")));
    // Each day the clock is set to ten seconds before 08:00 and run past it. That gives one firing
    // per day, each at the pass one second early.
    for (int day = 0; day < 3; ++day) {
        // clock.set jumps over the rest of the day, so no passes run between one morning and the
        // next.
        clock.set(at(Monday.addDays(day), 7, 59, 50));
        rig.runUntil(at(Monday.addDays(day), 8, 0, 10));
    }
    QCOMPARE(rig.firings, (QList<QDateTime>{at(Monday, 7, 59, 59), at(Monday.addDays(1), 7, 59, 59),
                                            at(Monday.addDays(2), 7, 59, 59)}));
}

void TestSchedule::weeklyTriggerMissed_data()
{
    QTest::addColumn<QString>("days");
    QTest::addColumn<bool>("missed");
    QTest::addColumn<int>("firings");

    // With TriggerMissed, the missed 08:00 is made up for days "1" and "" (every day). It is not
    // made up when Friday is also enabled or when only Wednesday is, and never without
    // TriggerMissed.
    QTest::newRow("only today, missed") << "1" << true << 1;
    QTest::newRow("only today, not missed") << "1" << false << 0;
    QTest::newRow("today and Friday, missed") << "15" << true << 0;
    QTest::newRow("another day only, missed") << "3" << true << 0;
    QTest::newRow("no weekday, missed") << "" << true << 1;
}

void TestSchedule::weeklyTriggerMissed()
{
    QFETCH(QString, days);
    QFETCH(bool, missed);
    QFETCH(int, firings);

    // The service starts at 09:00 on Monday; the time was 08:00.
    FakeClock clock(at(Monday, 9, 0));
    TriggerRig<TriggerSchedule> rig(clock, weekly(days, QStringLiteral("08:00"), missed));
    rig.check();
    QCOMPARE(rig.firings.size(), firings);
    if (firings)
        QCOMPARE(rig.firings.first(), at(Monday, 9, 0)); // at the first pass

    // Not again that day, nor after a restart that day.
    rig.runUntil(at(Monday, 9, 0, 5));
    // 23:59:59 is the last second of Monday, still the same day as the made-up firing.
    clock.set(at(Monday, 23, 59, 59));
    rig.check();
    QCOMPARE(rig.firings.size(), firings);
    // The restarted rig sees only the written attributes, so only the stored LastTriggerEvent can
    // tell it that Monday's time is done.
    TriggerRig<TriggerSchedule> restarted(clock, rig->attributes());
    restarted.check();
    QVERIFY(restarted.firings.isEmpty());
}

void TestSchedule::weeklyAtMidnightFiresOnce()
{
    // Monday 00:00 fires up to a second early, on Sunday; Monday must not fire again.
    const QDate sunday = Monday.addDays(6);
    const QDate nextMonday = Monday.addDays(7);
    FakeClock clock(at(sunday, 23, 59, 58));
    // TriggerMissed is set, so the restarted rig below would make up the Monday time unless the
    // Sunday 23:59:59 firing counts for it.
    TriggerRig<TriggerSchedule> rig(clock, weekly(QStringLiteral("1"), QStringLiteral("00:00"), true));
    rig.runUntil(at(nextMonday, 0, 0, 5));
    QCOMPARE(rig.firings, QList<QDateTime>{at(sunday, 23, 59, 59)});
    // The next run skips this Monday and moves a week on.
    QCOMPARE(rig->nextRun(), at(nextMonday.addDays(7), 0, 0));

    // Nor after a restart on Monday, with the firing read back from the document.
    clock.set(at(nextMonday, 0, 0, 0));
    TriggerRig<TriggerSchedule> restarted(clock, rig->attributes());
    restarted.runUntil(at(nextMonday, 0, 1));
    QVERIFY(restarted.firings.isEmpty());
}

void TestSchedule::oneTimeWindowEdges_data()
{
    // The rows pin the one-time window at 999 ms before the target to 1999 ms after it. At 2000 ms
    // the trigger stays enabled without firing. At 2001 ms it is disabled unless TriggerMissed
    // makes it fire instead.
    QTest::addColumn<qint64>("offsetMs"); // pass time minus target
    QTest::addColumn<bool>("missed");
    QTest::addColumn<bool>("fires");
    QTest::addColumn<bool>("enabledAfter");

    // Unlike the weekly window, 1000 ms early is outside.
    QTest::newRow("1000 ms before") << Q_INT64_C(-1000) << false << false << true;
    QTest::newRow("999 ms before") << Q_INT64_C(-999) << false << true << true;
    QTest::newRow("1999 ms after") << Q_INT64_C(1999) << false << true << true;
    QTest::newRow("2000 ms after") << Q_INT64_C(2000) << false << false << true;
    QTest::newRow("2001 ms after") << Q_INT64_C(2001) << false << false << false;
    QTest::newRow("2001 ms after, missed") << Q_INT64_C(2001) << true << true << true;
}

void TestSchedule::oneTimeWindowEdges()
{
    QFETCH(qint64, offsetMs);
    QFETCH(bool, missed);
    QFETCH(bool, fires);
    QFETCH(bool, enabledAfter);

    // One pass at 15:30 plus offsetMs on the target date. isEnabled afterwards shows whether the
    // trigger gave up on its moment.
    FakeClock clock(at(Monday, 15, 30).addMSecs(offsetMs));
    TriggerRig<TriggerSchedule> rig(clock, oneTime(QStringLiteral("2024-03-04"), QStringLiteral("15:30"), missed));
    rig.check();
    QCOMPARE(rig.firings.size(), fires ? 1 : 0);
    QCOMPARE(rig->isEnabled(), enabledAfter);
}

void TestSchedule::oneTimeMissedAtLoad_data()
{
    QTest::addColumn<bool>("missed");
    QTest::newRow("not made up") << false;
    QTest::newRow("made up once") << true;
}

void TestSchedule::oneTimeMissedAtLoad()
{
    QFETCH(bool, missed);

    // The trigger loads ten seconds past its moment, beyond the window. Without TriggerMissed it
    // ends unused and writes NumUsesLeft 1. With it, it fires once and writes 0.
    FakeClock clock(at(Monday, 15, 30, 10));
    TriggerRig<TriggerSchedule> rig(clock, oneTime(QStringLiteral("2024-03-04"), QStringLiteral("15:30"), missed));
    rig.runUntil(at(Monday, 15, 31));
    QCOMPARE(rig.firings.size(), missed ? 1 : 0);
    if (missed)
        QCOMPARE(rig.firings.first(), at(Monday, 15, 30, 10, 250));
    QVERIFY(!rig->isEnabled());
    QVERIFY(!rig->hasNextRun());
    const AttributeMap written = rig->attributes();
    QCOMPARE(written.value(QStringLiteral("Enabled")), QStringLiteral("false"));
    QCOMPARE(written.value(QStringLiteral("NumUsesLeft")), missed ? QStringLiteral("0") : QStringLiteral("1"));
}

void TestSchedule::oneTimeFiresOnceWhateverTheUses_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("missed");
    QTest::addColumn<qint64>("loadOffsetMs");

    // Modes other than 0, given UnlimitedUse and five uses left, behave as mode 1 does: one
    // firing, then the trigger ends. The -5000 rows load inside the run-up to the window, and the
    // 60000 rows load a minute late with TriggerMissed.
    QTest::newRow("mode 1, unlimited, in the window") << "1" << false << Q_INT64_C(-5000);
    QTest::newRow("mode 2, unlimited, in the window") << "2" << false << Q_INT64_C(-5000);
    QTest::newRow("mode 2, unlimited, missed") << "2" << true << Q_INT64_C(60'000);
    QTest::newRow("mode -1, unlimited, missed") << "-1" << true << Q_INT64_C(60'000);
}

void TestSchedule::oneTimeFiresOnceWhateverTheUses()
{
    QFETCH(QString, mode);
    QFETCH(bool, missed);
    QFETCH(qint64, loadOffsetMs);

    const QDateTime target = at(Monday, 15, 30);
    FakeClock clock(target.addMSecs(loadOffsetMs));
    AttributeMap fields = oneTime(QStringLiteral("2024-03-04"), QStringLiteral("15:30"), missed);
    fields.insert(QStringLiteral("Mode"), mode);
    fields.insert(QStringLiteral("UnlimitedUse"), QStringLiteral("true"));
    fields.insert(QStringLiteral("NumUsesLeft"), QStringLiteral("5"));
    TriggerRig<TriggerSchedule> rig(clock, fields);
    // Ten seconds from load is enough to cross the window for the early rows and to reach a pass
    // for the late ones.
    rig.runUntil(target.addMSecs(loadOffsetMs + 10'000));
    QCOMPARE(rig.firings.size(), 1);
    QVERIFY(!rig->isEnabled());
    QVERIFY(!rig->hasNextRun());

    // Read back after a restart: still done.
    TriggerRig<TriggerSchedule> restarted(clock, rig->attributes());
    // The restarted rig runs two more seconds past where the first one stopped, and still nothing
    // may fire.
    restarted.runUntil(target.addMSecs(loadOffsetMs + 12'000));
    QVERIFY(restarted.firings.isEmpty());
}

void TestSchedule::startAfterTheMoment()
{
    FakeClock clock(at(Monday, 7, 59, 50));
    // Start at 09:00 lies after Monday's 08:00 target but before next week's.
    const QString start = QStringLiteral("2024-03-04T09:00:00");

    // Weekly: no next run is shown while it lies before Start, and nothing fires.
    AttributeMap fields = weekly(QStringLiteral("1"), QStringLiteral("08:00"), true);
    // This Start falls after both this Monday's and next Monday's 08:00, so no upcoming run yet
    // lies at or after Start.
    fields.insert(QStringLiteral("Start"), QStringLiteral("2024-03-12T00:00:00"));
    TriggerRig<TriggerSchedule> week(clock, fields);
    week.runUntil(at(Monday, 8, 0, 10));
    QVERIFY(week.firings.isEmpty());
    QVERIFY(!week->hasNextRun());

    // A missed moment before Start is not made up: not at 09:00:00.25, when the next
    // run (next week) no longer lies before Start.
    fields.insert(QStringLiteral("Start"), start);
    TriggerRig<TriggerSchedule> late(clock, fields);
    // The clock jumps from 07:59:50 to 09:00:00.250 with no pass in between, so the 08:00 moment
    // goes by unseen.
    clock.set(at(Monday, 9, 0, 0, 250));
    late.check();
    QVERIFY(late.firings.isEmpty());
    QCOMPARE(late->nextRun(), at(Monday.addDays(7), 8, 0));

    // One time: the same; it can never fire, so it ends.
    clock.set(at(Monday, 7, 59, 50));
    // fields is replaced by a one-time map, so only Start is carried over by the insert below.
    fields = oneTime(QStringLiteral("2024-03-04"), QStringLiteral("08:00"), true);
    fields.insert(QStringLiteral("Start"), start);
    TriggerRig<TriggerSchedule> once(clock, fields);
    once.runUntil(at(Monday, 8, 0, 10));
    QVERIFY(once.firings.isEmpty());
    QVERIFY(!once->isEnabled());
    QVERIFY(!once->hasNextRun());
}

void TestSchedule::noTarget_data()
{
    QTest::addColumn<AttributeMap>("fields");

    // Each row lacks a usable target: an empty or out-of-range time, or a missing or non-existent
    // date.
    QTest::newRow("weekly without time") << weekly(QStringLiteral("1234567"), QString());
    QTest::newRow("weekly with unreadable time") << weekly(QStringLiteral("1234567"), QStringLiteral("25:00"));
    QTest::newRow("one time without date") << oneTime(QString(), QStringLiteral("00:00"), true);
    QTest::newRow("one time with unreadable date")
        << oneTime(QStringLiteral("2024-02-30"), QStringLiteral("00:00"), true);
    QTest::newRow("one time without time") << oneTime(QStringLiteral("2024-03-04"), QString(), true);
}

void TestSchedule::noTarget()
{
    QFETCH(AttributeMap, fields);

    // Passes on both sides of midnight, where a missing time would read as 00:00.
    FakeClock clock(at(Monday, 23, 59, 55));
    TriggerRig<TriggerSchedule> rig(clock, fields);
    rig.runUntil(at(Monday.addDays(1), 0, 0, 5));
    clock.set(at(Monday.addDays(1), 12, 0));
    rig.check();
    QVERIFY(rig.firings.isEmpty());
    QVERIFY(!rig->hasNextRun());
    // A trigger without a target stays enabled, unlike a one-time trigger whose moment has passed.
    QVERIFY(rig->isEnabled());
}

void TestSchedule::emptyContextIsHarmless()
{
    FakeClock clock(at(Monday, 8, 0));
    for (const AttributeMap &fields : {weekly(QString(), QStringLiteral("00:00"), true),
                                       oneTime(QStringLiteral("1970-01-01"), QStringLiteral("01:00"), true)}) {
        TriggerRig<TriggerSchedule> rig(clock, fields);
        // A default-constructed EvaluationContext is given directly instead of one taken from the
        // clock. Neither the weekly nor the one-time trigger may then fire or set a next run.
        rig->check(EvaluationContext());
        QVERIFY(rig.firings.isEmpty());
        QVERIFY(!rig->hasNextRun());
    }
}

void TestSchedule::skippedHour_data()
{
    QTest::addColumn<AttributeMap>("fields");
    QTest::addColumn<QDateTime>("nextRunAfter"); // invalid: the trigger has ended
    // Weekly rows fire 1000 ms early. The one-time window excludes -1000 ms, so with passes 250 ms
    // apart the first pass inside it is 750 ms before 03:00.
    QTest::addColumn<int>("earlyMs");            // the first pass inside the window, before the target

    QTest::newRow("weekly 02:30") << weekly(QStringLiteral("7"), QStringLiteral("02:30"))
                                  << at(SpringForward.addDays(7), 2, 30) << 1000;
    // 02:00 is also inside the gap and resolves to 03:00, as 02:30 does.
    QTest::newRow("weekly 02:00") << weekly(QStringLiteral("7"), QStringLiteral("02:00"))
                                  << at(SpringForward.addDays(7), 2, 0) << 1000;
    // An invalid nextRunAfter: a one-time trigger has no next run after it fires.
    QTest::newRow("one time 02:30") << oneTime(QStringLiteral("2024-03-31"), QStringLiteral("02:30")) << QDateTime()
                                    << 750;
}

void TestSchedule::skippedHour()
{
    QFETCH(AttributeMap, fields);
    QFETCH(QDateTime, nextRunAfter);
    QFETCH(int, earlyMs);

    // The day before: no early firing (a time in the gap must not read as "now").
    FakeClock clock(at(SpringForward.addDays(-1), 12, 0));
    TriggerRig<TriggerSchedule> rig(clock, fields);
    rig.check();
    QVERIFY(rig.firings.isEmpty());
    // Whether the time is 02:00 or 02:30, the next run shown the day before is the 03:00 jump.
    QCOMPARE(rig->nextRun(), at(SpringForward, 3, 0));

    // Through the night: once, within the second before the jump.
    clock.set(at(SpringForward, 1, 0));
    // Four hours of passes from 01:00 cross the jump, and exactly one firing is expected.
    rig.runUntil(at(SpringForward, 5, 0));
    QCOMPARE(rig.firings, QList<QDateTime>{at(SpringForward, 3, 0).addMSecs(-earlyMs)});
    // For the weekly rows the next run is the same wall time a week later, when that time exists
    // again.
    QCOMPARE(rig->nextRun(), nextRunAfter);
}

void TestSchedule::repeatedHour_data()
{
    QTest::addColumn<AttributeMap>("fields");
    QTest::addColumn<QDateTime>("nextRunAfter");
    QTest::addColumn<int>("earlyMs");

    // TriggerMissed is set, so a restart in the repeated hour would make up 02:30 unless the
    // recorded firing counts for the day.
    QTest::newRow("weekly 02:30") << weekly(QStringLiteral("7"), QStringLiteral("02:30"), true)
                                  << at(FallBack.addDays(7), 2, 30) << 1000;
    QTest::newRow("one time 02:30") << oneTime(QStringLiteral("2024-10-27"), QStringLiteral("02:30"), true)
                                    << QDateTime() << 750;
}

void TestSchedule::repeatedHour()
{
    QFETCH(AttributeMap, fields);
    QFETCH(QDateTime, nextRunAfter);
    QFETCH(int, earlyMs);

    const qint64 firstOneAm = at(FallBack, 1, 0).toMSecsSinceEpoch(); // summer time
    // Ninety elapsed minutes after the first 01:00 is the summer-time 02:30, the earlier of the
    // two.
    const QDateTime firstTwoThirty = QDateTime::fromMSecsSinceEpoch(firstOneAm + 90 * 60'000);
    // Two elapsed hours after the first 01:00 lands on the second 02:00, after the clocks have
    // gone back.
    const QDateTime secondTwo = QDateTime::fromMSecsSinceEpoch(firstOneAm + 2 * Hour);
    QCOMPARE(secondTwo.time(), QTime(2, 0)); // the hour repeats

    FakeClock clock(QDateTime::fromMSecsSinceEpoch(firstOneAm));
    TriggerRig<TriggerSchedule> rig(clock, fields);
    // Running to 04:00 crosses both 02:30s, and only the first fires.
    rig.runUntil(at(FallBack, 4, 0));
    QCOMPARE(rig.firings, QList<QDateTime>{firstTwoThirty.addMSecs(-earlyMs)});
    QCOMPARE(rig->nextRun(), nextRunAfter);

    // A restart in the repeated hour, from the document: 02:30 comes again, but it fired today.
    clock.set(secondTwo);
    TriggerRig<TriggerSchedule> restarted(clock, rig->attributes());
    restarted.runUntil(at(FallBack, 4, 0));
    QVERIFY(restarted.firings.isEmpty());
}

void TestSchedule::zoneChangeMovesLocalMoments_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<AttributeMap>("fields");
    QTest::addColumn<QByteArray>("fromZone");
    QTest::addColumn<QByteArray>("toZone");
    // firstFiring is a UTC instant. An invalid value means nothing may fire at all.
    QTest::addColumn<QDateTime>("firstFiring");

    // The zone changes at 02:00 UTC, before any of the moments. A schedule fires as its
    // window opens, a second before its time.
    const QString schedule = QStringLiteral("ScheduleTime");
    // 09:00 in Kolkata is 03:30 UTC, so the window opens at 03:29:59 UTC, after the change.
    QTest::newRow("daily, UTC to Kolkata") << schedule << weekly(QString(), QStringLiteral("09:00"))
                                           << QByteArray("UTC") << QByteArray("Asia/Kolkata") << utc(3, 29, 59);
    // Before the change the target was 03:30 UTC. After it, the target is 09:00 UTC, whose window
    // opens at 08:59:59, within the eight hours the test runs.
    QTest::newRow("daily, Kolkata to UTC") << schedule << weekly(QString(), QStringLiteral("09:00"))
                                           << QByteArray("Asia/Kolkata") << QByteArray("UTC") << utc(8, 59, 59);
    // A one-time window opens just after that: at the check after, 250 ms later.
    QTest::newRow("one time, UTC to Kolkata")
        << schedule << oneTime(QStringLiteral("2024-03-04"), QStringLiteral("09:00")) << QByteArray("UTC")
        << QByteArray("Asia/Kolkata") << utc(3, 29, 59).addMSecs(250);
    // Expire is a local time too: 05:00 in Kolkata has gone by at 02:00 UTC.
    QTest::newRow("countdown's expiry, UTC to Kolkata")
        << QStringLiteral("Countdown")
        << fieldMap({{"Enabled", QStringLiteral("true")},
                     {"UnlimitedUse", QStringLiteral("true")},
                     {"Minutes", QStringLiteral("90")},
                     {"Expire", QStringLiteral("2024-03-04T05:00:00")}})
        << QByteArray("UTC") << QByteArray("Asia/Kolkata") << QDateTime();
}

void TestSchedule::zoneChangeMovesLocalMoments()
{
    QFETCH(QString, type);
    QFETCH(AttributeMap, fields);
    QFETCH(QByteArray, fromZone);
    QFETCH(QByteArray, toZone);
    QFETCH(QDateTime, firstFiring);

    // The zone the process started with is saved so that the guard restores it even when a failing
    // QCOMPARE returns early.
    const QByteArray testZone = qgetenv("TZ");
    const auto restore = qScopeGuard([&] { setZone(testZone); });
    setZone(fromZone);
    const qint64 changeMs = utc(2, 0).toMSecsSinceEpoch();
    // The first run covers the hour before the change, in fromZone, where none of the moments lie.
    FakeClock clock(QDateTime::fromMSecsSinceEpoch(changeMs - Hour));
    // TriggerFactory::create picks the kind from the type name, so one test body serves both the
    // schedule and the countdown rows.
    TriggerRig<TriggerBase> rig(clock, fields, TriggerFactory::create(type));
    rig.runUntil(QDateTime::fromMSecsSinceEpoch(changeMs));
    QVERIFY(rig.firings.isEmpty());

    // The zone changes under the already loaded trigger, between passes, so the rows show how it
    // reads its local-time fields under the new rules.
    setZone(toZone);
    clock.set(QDateTime::fromMSecsSinceEpoch(changeMs));
    rig.runUntil(QDateTime::fromMSecsSinceEpoch(changeMs + 8 * Hour));
    // For the countdown row, the expiry has already gone by under the new zone, so the trigger
    // must never fire.
    if (!firstFiring.isValid()) {
        QVERIFY(rig.firings.isEmpty());
        return;
    }
    QVERIFY(!rig.firings.isEmpty());
    // Compared in UTC so that the expectation holds whatever zone is in force.
    QCOMPARE(rig.firings.first().toUTC(), firstFiring);
}

QTEST_GUILESS_MAIN(TestSchedule)
#include "TestSchedule.moc"
