/*
 * Checks that the field table and the service's trigger and task kinds agree. For each kind the
 * test builds an instance from its factory, feeds it a value for every listed field, and drives it
 * through arm and checks, or start and toggle. While that runs, FieldStore records each field name
 * looked up, and the recorded names are compared with the table. A read of an unlisted field, or a
 * kind-specific field that is never read, fails the test; common fields need to be read by just
 * one kind. A third test confirms that the fields the trigger check lets pass unread are read
 * through RunTimes.
 */
#include "base/FieldStore.h"
#include "platform/Platform.h"
#include "platform/PowerControl.h"
#include "protocol/JobFieldTable.h"
#include "protocol/RunTimes.h"
#include "tasks/TaskBase.h"
#include "tasks/TaskFactory.h"
#include "triggers/TriggerBase.h"
#include "triggers/TriggerFactory.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Takes every request and does nothing.
class InertPower : public PowerControl
{
public:
    // Each power request reports success without acting, so tasks that call into power control can
    // still reach their finish.
    bool scheduleShutdown(bool, qint64) override { return true; }
    bool suspend() override { return true; }
    bool hibernate() override { return true; }
};

// A value of each field's type that lets the kind go as far as it can: fire, start, finish.
AttributeMap fieldsFor(const QList<JobFieldTable::Field> &fields)
{
    AttributeMap map;
    for (const JobFieldTable::Field &field : fields) {
        QString value;
        // Bool gets true, numbers and time units get zero, and Time and Date get fixed values,
        // while DateTime and Text fields go in with an empty value.
        switch (field.type) {
        case JobFieldTable::Type::Bool:
            value = QStringLiteral("true");
            break;
        case JobFieldTable::Type::Int:
        case JobFieldTable::Type::TimeUnit:
            value = QStringLiteral("0");
            break;
        case JobFieldTable::Type::Time:
            value = QStringLiteral("06:30:00");
            break;
        case JobFieldTable::Type::Date:
            value = QStringLiteral("2026-01-01");
            break;
        case JobFieldTable::Type::DateTime:
        case JobFieldTable::Type::Text:
            break;
        }
        map.insert(QString(field.name), value);
    }
    // Uses from NumUsesSet; below the mark of an unmeasured usage, which reads -1.
    map.insert(QStringLiteral("NumUsesLeft"), QStringLiteral("-1"));
    // These inserts come after the loop, so they replace any typed default under the same name,
    // and they are present even for kinds that do not list them.
    map.insert(QStringLiteral("NumUsesSet"), QStringLiteral("3"));
    map.insert(QStringLiteral("ThresholdSide"), QStringLiteral("1"));
    map.insert(QStringLiteral("ThresholdMark"), QStringLiteral("50"));
    map.insert(QStringLiteral("Path"), QStringLiteral("/bin/true"));
    return map;
}

QSet<QString> setOf(const QStringList &list)
{
    return QSet<QString>(list.cbegin(), list.cend());
}

QStringList sorted(const QSet<QString> &set)
{
    QStringList list(set.cbegin(), set.cend());
    list.sort();
    return list;
}

} // namespace

// The field table that vestrelctl and the client check documents by names exactly the
// fields the service's kinds read: a field added to a kind, or one renamed, fails here
// until the table follows.
class TestFieldTableAgreement : public QObject
{
    Q_OBJECT

private slots:
    void triggers();
    void tasks();
    void fieldsReadThroughTheTimeRules();
};

void TestFieldTableAgreement::triggers()
{
    // Both sides must name the same set of kinds; otherwise the per-kind loop below would miss a
    // kind or fail on creation.
    QCOMPARE(setOf(TriggerFactory::factory().keys()), setOf(JobFieldTable::triggerKinds()));
    // Read from the whole field map by the rules of RunTimes, checked below.
    const QSet<QString> throughMap{"Days", "Hours", "Minutes", "Seconds", "Day1", "Day2",
                                   "Day3", "Day4",  "Day5",    "Day6",    "Day7"};
    QSet<QString> readByAny;
    for (const QString &kind : JobFieldTable::triggerKinds()) {
        const QList<JobFieldTable::Field> fields = JobFieldTable::triggerFields(kind);
        QSet<QString> read;
        // Lookups count only until recording is turned off. The inner block ends first, so reads
        // made while creating, configuring, driving and destroying the trigger are all recorded.
        FieldStore::recordLookups(&read);
        {
            std::unique_ptr<TriggerBase> trigger = TriggerFactory::create(kind);
            QVERIFY(trigger);
            QSignalSpy fired(trigger.get(), &TriggerBase::trigger);
            trigger->setAttributes(fieldsFor(fields));
            const QDateTime now(QDate(2026, 3, 2), QTime(6, 30));
            // After arming, the trigger is checked at 0, 250 and 500 ms, which is far enough for
            // the kinds that must fire, given the zero-valued periods.
            trigger->arm(EvaluationContext::at(now, 0));
            for (int step = 0; step < 3; ++step)
                trigger->check(EvaluationContext::at(now.addMSecs(step * 250), step * 250));
            // ScheduleTime and ProcessState need not fire, but their reads are still checked
            // below.
            if (kind != QLatin1String("ScheduleTime") && kind != QLatin1String("ProcessState"))
                QVERIFY2(!fired.isEmpty(), qPrintable(kind + QLatin1String(" did not fire")));
        }
        FieldStore::recordLookups(nullptr);

        const QSet<QString> known = setOf(JobFieldTable::names(fields));
        // Names read but not listed for this kind are sorted and joined, so a failure prints
        // exactly those names; an empty string means none.
        QCOMPARE(sorted(read - known).join(u' '), QString());
        // The common fields are removed here, because they only have to be read by at least one
        // kind, which the check after the loop covers.
        const QSet<QString> own = known - setOf(JobFieldTable::names(JobFieldTable::triggerCommonFields()));
        // Every kind-specific field must be read, except the period and day fields that RunTimes
        // reads from the whole map, which fieldsReadThroughTheTimeRules checks instead.
        QCOMPARE(sorted(own - read - throughMap).join(u' '), QString());
        readByAny += read;
    }
    QCOMPARE(sorted(setOf(JobFieldTable::names(JobFieldTable::triggerCommonFields())) - readByAny).join(u' '),
             QString());
}

void TestFieldTableAgreement::tasks()
{
    QCOMPARE(setOf(TaskFactory::factory().keys()), setOf(JobFieldTable::taskKinds()));
    InertPower power;
    // The global power control points at InertPower during the loop and is cleared after it, so
    // power tasks never act on the host.
    Platform::setPower(&power);
    QSet<QString> readByAny;
    for (const QString &kind : JobFieldTable::taskKinds()) {
        const QList<JobFieldTable::Field> fields = JobFieldTable::taskFields(kind);
        QSet<QString> read;
        FieldStore::recordLookups(&read);
        {
            std::unique_ptr<TaskBase> task = TaskFactory::create(kind);
            QVERIFY(task);
            QSignalSpy finished(task.get(), &TaskBase::finished);
            task->setAttributes(fieldsFor(fields));
            task->start(false);
            // A task may finish inside start, so the spy is checked before waiting up to 30 s for
            // a finish that comes later.
            QVERIFY2(!finished.isEmpty() || finished.wait(30000), qPrintable(kind + QLatin1String(" did not finish")));
            // toggle runs after the finish, so any field it reads is recorded as well.
            task->toggle();
        }
        FieldStore::recordLookups(nullptr);

        const QSet<QString> known = setOf(JobFieldTable::names(fields));
        QCOMPARE(sorted(read - known).join(u' '), QString());
        const QSet<QString> own = known - setOf(JobFieldTable::names(JobFieldTable::taskCommonFields()));
        QCOMPARE(sorted(own - read).join(u' '), QString());
        readByAny += read;
    }
    Platform::setPower(nullptr);
    // Each common task field must have been read by at least one kind during the loop.
    QCOMPARE(sorted(setOf(JobFieldTable::names(JobFieldTable::taskCommonFields())) - readByAny).join(u' '), QString());
}

void TestFieldTableAgreement::fieldsReadThroughTheTimeRules()
{
    // Each period field set to 1 on its own must give a positive period, which shows RunTimes
    // reads it by that exact name.
    for (const char *name : {"Days", "Hours", "Minutes", "Seconds"})
        QVERIFY2(RunTimes::countdownPeriodMs({{QString::fromLatin1(name), QStringLiteral("1")}}) > 0, name);
    // Day N set alone must turn on index N-1 of the weekday array; for example, Day1 maps to index
    // 0.
    for (int day = 1; day <= 7; ++day)
        QVERIFY(RunTimes::weekdays({{QStringLiteral("Day%1").arg(day), QStringLiteral("true")}})[day - 1]);
}

QTEST_GUILESS_MAIN(TestFieldTableAgreement)
#include "TestFieldTableAgreement.moc"
