#include "tasks/TaskBase.h"
#include "tasks/TaskFactory.h"
#include "triggers/TriggerBase.h"
#include "triggers/TriggerFactory.h"

#include "FakeClock.h"

#include <QSignalSpy>
#include <QTest>

// Faults the fuzzers found, each pinned down where it lives. Their inputs are replayed
// as a whole by test_fuzzreplay.
class TestFuzzFindings : public QObject
{
    Q_OBJECT

private slots:
    void usesNeverCountBelowNothing_data();
    void usesNeverCountBelowNothing();
    void oneTimeMomentFiresOnceAcrossASave_data();
    void oneTimeMomentFiresOnceAcrossASave();
};

void TestFuzzFindings::usesNeverCountBelowNothing_data()
{
    QTest::addColumn<QString>("usesLeft");
    QTest::addColumn<QString>("usesSet");
    QTest::addColumn<QString>("written");
    QTest::newRow("last use") << QStringLiteral("1") << QStringLiteral("3") << QStringLiteral("0");
    // Enabled with nothing left: it runs once more, as before, and still ends at 0, where a
    // written -1 would have meant "take NumUsesSet" and given it 3 uses at the next start.
    QTest::newRow("none left") << QStringLiteral("0") << QStringLiteral("3") << QStringLiteral("0");
    QTest::newRow("negative configured count") << QStringLiteral("-1") << QStringLiteral("-7") << QStringLiteral("0");
    QTest::newRow("lowest integer") << QStringLiteral("-1") << QStringLiteral("-2147483648") << QStringLiteral("0");
    QTest::newRow("uses to spare") << QStringLiteral("5") << QStringLiteral("5") << QStringLiteral("4");
}

void TestFuzzFindings::usesNeverCountBelowNothing()
{
    QFETCH(QString, usesLeft);
    QFETCH(QString, usesSet);
    QFETCH(QString, written);
    FakeClock clock;
    // With no power control installed, a Standby use fails at once: it is counted all the same.
    const std::unique_ptr<TaskBase> task = TaskFactory::create(QStringLiteral("Standby"));
    task->setAttributes({{QStringLiteral("Enabled"), QStringLiteral("true")},
                         {QStringLiteral("NumUsesLeft"), usesLeft},
                         {QStringLiteral("NumUsesSet"), usesSet}});
    QSignalSpy finished(task.get(), &TaskBase::finished);
    task->start(false);
    QCOMPARE(finished.size(), 1);
    const AttributeMap attributes = task->attributes();
    QCOMPARE(attributes.value(QStringLiteral("NumUsesLeft")), written);
    const bool usedUp = written == QLatin1String("0");
    QCOMPARE(attributes.value(QStringLiteral("Enabled")), usedUp ? QStringLiteral("false") : QStringLiteral("true"));

    // Read back, as at the next start of the service: the same count.
    const std::unique_ptr<TaskBase> again = TaskFactory::create(QStringLiteral("Standby"));
    again->setAttributes(attributes);
    QCOMPARE(again->usesLeft(), written.toInt());
    QCOMPARE(again->attributes(), attributes);
}

void TestFuzzFindings::oneTimeMomentFiresOnceAcrossASave_data()
{
    QTest::addColumn<bool>("triggerMissed");
    QTest::addColumn<QDateTime>("moment");
    const QDateTime now(QDate(2024, 3, 4), QTime(12, 0));
    QTest::newRow("missed moment made up for") << true << now.addDays(-3);
    QTest::newRow("moment on time") << false << now.addSecs(1);
}

// A one-time trigger saved after its firing and before the evaluation that disables it (a
// service stopped in that quarter second) is read back with its firing on record: it must
// not fire for the same moment again.
void TestFuzzFindings::oneTimeMomentFiresOnceAcrossASave()
{
    QFETCH(bool, triggerMissed);
    QFETCH(QDateTime, moment);
    FakeClock clock(QDateTime(QDate(2024, 3, 4), QTime(12, 0)));
    const AttributeMap fields{
        {QStringLiteral("Enabled"), QStringLiteral("true")},
        {QStringLiteral("Mode"), QStringLiteral("1")},
        {QStringLiteral("Date"), moment.date().toString(Qt::ISODate)},
        {QStringLiteral("Time"), moment.time().toString(Qt::ISODate)},
        {QStringLiteral("TriggerMissed"), triggerMissed ? QStringLiteral("true") : QStringLiteral("false")}};
    const auto load = [](const AttributeMap &attributes) {
        std::unique_ptr<TriggerBase> trigger = TriggerFactory::create(QStringLiteral("ScheduleTime"));
        trigger->setAttributes(attributes);
        trigger->arm(EvaluationContext::fromClock());
        return trigger;
    };

    const std::unique_ptr<TriggerBase> first = load(fields);
    QSignalSpy fired(first.get(), &TriggerBase::trigger);
    clock.advance(1000);
    first->check(EvaluationContext::fromClock());
    QCOMPARE(fired.size(), 1);
    const AttributeMap saved = first->attributes();
    QCOMPARE(saved.value(QStringLiteral("NumUsesLeft")), QStringLiteral("0"));

    const std::unique_ptr<TriggerBase> restarted = load(saved);
    QSignalSpy firedAgain(restarted.get(), &TriggerBase::trigger);
    for (int i = 0; i < 8; ++i) {
        clock.advance(250);
        restarted->check(EvaluationContext::fromClock());
    }
    QCOMPARE(firedAgain.size(), 0);
    QVERIFY(!restarted->isEnabled());
    QCOMPARE(restarted->attributes().value(QStringLiteral("NumUsesLeft")), QStringLiteral("0"));

    // Moved to a later moment, the same trigger fires again: the record is of the old one.
    AttributeMap moved = saved;
    moved.insert(QStringLiteral("Enabled"), QStringLiteral("true"));
    moved.insert(QStringLiteral("Date"), clock.now().addSecs(60).date().toString(Qt::ISODate));
    moved.insert(QStringLiteral("Time"), clock.now().addSecs(60).time().toString(Qt::ISODate));
    const std::unique_ptr<TriggerBase> rescheduled = load(moved);
    QSignalSpy firedLater(rescheduled.get(), &TriggerBase::trigger);
    for (int i = 0; i < 4 * 70; ++i) {
        clock.advance(250);
        rescheduled->check(EvaluationContext::fromClock());
    }
    QCOMPARE(firedLater.size(), 1);
}

QTEST_GUILESS_MAIN(TestFuzzFindings)
#include "TestFuzzFindings.moc"
