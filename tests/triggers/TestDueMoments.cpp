#include "triggers/TriggerFactory.h"

#include "FakeClock.h"
#include "TriggerRig.h"

#include <QTest>

namespace {

// 2024-03-04 is a Monday.
const QDateTime Noon(QDate(2024, 3, 4), QTime(12, 0));
constexpr qint64 HeartbeatMs = 250;
// As the service does: a few checks may follow each other at once, then the heartbeat paces them.
constexpr int MaxImmediateChecks = 4;

using Fields = QList<QPair<QString, QString>>;

AttributeMap fields(const Fields &pairs)
{
    AttributeMap map{{QStringLiteral("Enabled"), QStringLiteral("true")},
                     {QStringLiteral("UnlimitedUse"), QStringLiteral("true")}};
    for (const auto &[name, value] : pairs)
        map.insert(name, value);
    return map;
}

std::unique_ptr<TriggerRig<TriggerBase>> rig(FakeClock &clock, const QString &type, const AttributeMap &map)
{
    return std::make_unique<TriggerRig<TriggerBase>>(clock, map, TriggerFactory::create(type));
}

// Checks only when the trigger says it is due next (and at each day's end), as the
// sleeping service does, until the clock reaches end.
void runAsleep(FakeClock &clock, TriggerRig<TriggerBase> &trigger, const QDateTime &end)
{
    int immediate = 0;
    while (clock.now() < end) {
        const EvaluationContext context = EvaluationContext::fromClock();
        trigger->check(context);
        const qint64 toMidnight = QDateTime(context.today.addDays(1), QTime(0, 0)).toMSecsSinceEpoch() - context.nowMs;
        qint64 delay = std::min(trigger->msUntilDue(context), toMidnight);
        if (delay > 0)
            immediate = 0;
        else if (++immediate > MaxImmediateChecks)
            delay = HeartbeatMs;
        clock.advance(std::min<qint64>(delay, std::max<qint64>(1, context.now.msecsTo(end))));
    }
}

} // namespace

// Sleeping until a trigger is due never fires it later than checking it on every
// heartbeat does, and never misses a firing the heartbeat would have had.
class TestDueMoments : public QObject
{
    Q_OBJECT

private slots:
    void asleepFiresNoLaterThanTheHeartbeat_data();
    void asleepFiresNoLaterThanTheHeartbeat();
};

void TestDueMoments::asleepFiresNoLaterThanTheHeartbeat_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<AttributeMap>("map");
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<qint64>("hours");

    const QString countdown = QStringLiteral("Countdown");
    const QString schedule = QStringLiteral("ScheduleTime");
    QTest::newRow("countdown") << countdown << fields({{"Seconds", "90"}}) << Noon << qint64(1);
    QTest::newRow("countdown, two uses")
        << countdown << fields({{"Minutes", "7"}, {"UnlimitedUse", "false"}, {"NumUsesLeft", "2"}}) << Noon
        << qint64(1);
    QTest::newRow("countdown, re-use pause")
        << countdown << fields({{"Seconds", "30"}, {"ReUseTimeValue", "2"}, {"ReUseTimeUnit", "1"}}) << Noon
        << qint64(1);
    QTest::newRow("countdown, expires") << countdown << fields({{"Minutes", "2"}, {"Expire", "2024-03-04T12:05:00"}})
                                        << Noon << qint64(1);
    QTest::newRow("countdown, starts later")
        << countdown << fields({{"Minutes", "3"}, {"Start", "2024-03-04T12:10:00"}}) << Noon << qint64(1);
    QTest::newRow("daily, across midnights") << schedule << fields({{"Mode", "0"}, {"Time", "12:30:00"}}) << Noon
                                             << qint64(60);
    QTest::newRow("daily just after midnight")
        << schedule << fields({{"Mode", "0"}, {"Time", "00:00:00"}}) << Noon << qint64(50);
    QTest::newRow("weekly, Tuesday and Sunday")
        << schedule << fields({{"Mode", "0"}, {"Time", "08:15:30"}, {"Day2", "true"}, {"Day7", "true"}}) << Noon
        << qint64(24 * 8);
    QTest::newRow("weekly, missed moment made up")
        << schedule << fields({{"Mode", "0"}, {"Time", "11:00:00"}, {"Day1", "true"}, {"TriggerMissed", "true"}})
        << Noon << qint64(24 * 8);
    QTest::newRow("weekly, Start after today's moment")
        << schedule << fields({{"Mode", "0"}, {"Time", "12:30:00"}, {"Start", "2024-03-05T00:00:00"}}) << Noon
        << qint64(50);
    QTest::newRow("one time") << schedule
                              << fields({{"Mode", "1"}, {"Date", "2024-03-05"}, {"Time", "06:07:08"},
                                         {"UnlimitedUse", "false"}, {"NumUsesLeft", "-1"}, {"NumUsesSet", "1"}})
                              << Noon << qint64(30);
    QTest::newRow("one time, missed and made up")
        << schedule
        << fields({{"Mode", "1"}, {"Date", "2024-03-04"}, {"Time", "11:00:00"}, {"TriggerMissed", "true"},
                   {"UnlimitedUse", "false"}, {"NumUsesLeft", "-1"}, {"NumUsesSet", "1"}})
        << Noon << qint64(2);
    // The clocks go forward on 2024-03-31 in Europe/Berlin: 02:30 does not exist that day.
    QTest::newRow("daily in the skipped hour")
        << schedule << fields({{"Mode", "0"}, {"Time", "02:30:00"}}) << QDateTime(QDate(2024, 3, 30), QTime(12, 0))
        << qint64(48);
}

void TestDueMoments::asleepFiresNoLaterThanTheHeartbeat()
{
    QFETCH(QString, type);
    QFETCH(AttributeMap, map);
    QFETCH(QDateTime, start);
    QFETCH(qint64, hours);
    const QDateTime end = start.addSecs(hours * 3600);

    FakeClock heartbeatClock(start);
    auto everyBeat = rig(heartbeatClock, type, map);
    everyBeat->runUntil(end, HeartbeatMs);

    FakeClock sleepingClock(start);
    auto asleep = rig(sleepingClock, type, map);
    runAsleep(sleepingClock, *asleep, end);

    QVERIFY2(!everyBeat->firings.isEmpty(), "a row that never fires shows nothing");
    QVERIFY(asleep->firings.size() >= everyBeat->firings.size());
    for (int i = 0; i < everyBeat->firings.size(); ++i) {
        QVERIFY2(asleep->firings[i] <= everyBeat->firings[i],
                 qPrintable(QStringLiteral("firing %1: %2 asleep, %3 on every heartbeat")
                                .arg(i)
                                .arg(asleep->firings[i].toString(Qt::ISODateWithMs),
                                     everyBeat->firings[i].toString(Qt::ISODateWithMs))));
    }
    // Time triggers fire at moments, not whenever a check happens to come: the sleeping
    // one fires as many times, unless a countdown's period no longer stretches by the
    // heartbeat's lateness.
    if (type != QLatin1String("Countdown"))
        QCOMPARE(asleep->firings.size(), everyBeat->firings.size());
}

QTEST_GUILESS_MAIN(TestDueMoments)
#include "TestDueMoments.moc"
