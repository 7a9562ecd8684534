/*
 * Tests for TriggerFactory. "Countdown" and "ScheduleTime" yield TriggerCountdown and
 * TriggerSchedule, each reporting its own key, and every call builds a new object. Lookups are
 * exact, with no case folding or trimming. factory() returns one shared registry whose key list
 * stays the same between calls and holds each key once.
 */
#include "triggers/TriggerCountdown.h"
#include "triggers/TriggerFactory.h"
#include "triggers/TriggerSchedule.h"

#include <QTest>

class TestTriggerFactory : public QObject
{
    Q_OBJECT

private slots:
    void knownKeys();
    void unknownKeys_data();
    void unknownKeys();
    void registeredOnce();
};

void TestTriggerFactory::knownKeys()
{
    const auto countdown = TriggerFactory::create(QStringLiteral("Countdown"));
    QVERIFY(qobject_cast<TriggerCountdown *>(countdown.get()));
    QCOMPARE(countdown->typeKey(), QStringLiteral("Countdown"));

    const auto schedule = TriggerFactory::create(QStringLiteral("ScheduleTime"));
    QVERIFY(qobject_cast<TriggerSchedule *>(schedule.get()));
    QCOMPARE(schedule->typeKey(), QStringLiteral("ScheduleTime"));

    // Each call makes a new object.
    QVERIFY(TriggerFactory::create(QStringLiteral("Countdown")).get() != countdown.get());
}

void TestTriggerFactory::unknownKeys_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("letter case counts") << "countdown";
    QTest::newRow("empty") << "";
    QTest::newRow("blank around") << " Countdown";
    // A task kind is not a trigger key; this registry is separate from TaskFactory's.
    QTest::newRow("a task kind") << "RunProgram";
    QTest::newRow("unheard of") << "Lunar";
}

void TestTriggerFactory::unknownKeys()
{
    QFETCH(QString, key);
    QVERIFY(!TriggerFactory::create(key));
}

void TestTriggerFactory::registeredOnce()
{
    const QStringList keys = TriggerFactory::factory().keys();
    // Comparing addresses checks that factory() hands back the same object on every call.
    QCOMPARE(&TriggerFactory::factory(), &TriggerFactory::factory());
    QCOMPARE(TriggerFactory::factory().keys(), keys);
    QCOMPARE(keys.count(QStringLiteral("Countdown")), 1);
    QCOMPARE(keys.count(QStringLiteral("ScheduleTime")), 1);
}

QTEST_GUILESS_MAIN(TestTriggerFactory)
#include "TestTriggerFactory.moc"
