/*
 * Unit tests for the shared task logic in TaskBase, driven through ProbeTask. ProbeTask's execute
 * only counts calls and stamps the clock time, then either ends the use at once or stays running
 * until the test calls endUse. Each test loads an AttributeMap with setAttributes and may pin
 * "now" with a FakeClock. It then calls start, with or without the alone flag, and checks the
 * counters, the finished and modified signals and the map that attributes() writes back. The
 * factory tests check that TaskFactory builds a task only for an exact, registered kind key.
 */
#include "tasks/TaskBase.h"
#include "tasks/TaskFactory.h"
#include "tasks/TaskRunProgram.h"

#include "FakeClock.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Counts executions. Either ends each use at once, like the system-call kinds, or
// keeps it open like a running program until the test ends it.
class ProbeTask : public TaskBase
{
public:
    // When false, execute leaves the task running, so a test can try further starts while a use is
    // still open.
    bool endsAtOnce = true;
    int executions = 0;

    // Ends a use the way a real task would: running is cleared, the exit code is stored and counts
    // as success only when it is zero, then finish emits finished. Tests call it directly to close
    // a use that execute left open.
    void endUse(int exitCode)
    {
        setRunning(false);
        setLastExitCode(exitCode);
        setLastUseSuccess(exitCode == 0);
        finish(exitCode);
    }

protected:
    // Called by the base start only when the window, the enabled state and the running state allow
    // it, so executions shows whether start got that far.
    void execute() override
    {
        ++executions;
        // Reads the shared Clock, so under a FakeClock pinned to Noon the stored LastUse becomes
        // 2024-03-04T12:00:00.
        setLastUse(Clock::current().now());
        if (endsAtOnce)
            endUse(0);
        else
            setRunning(true);
    }
};

AttributeMap fields(std::initializer_list<std::pair<const char *, const char *>> list)
{
    AttributeMap map;
    for (const auto &[key, value] : list)
        map.insert(QString::fromLatin1(key), QString::fromLatin1(value));
    return map;
}

// The instant that the FakeClock tests pin "now" to; the validity window rows are written around
// it.
const QDateTime Noon(QDate(2024, 3, 4), QTime(12, 0));

} // namespace

class TestTaskBase : public QObject
{
    Q_OBJECT

private slots:
    void loadReadsTheCommonFields_data();
    void loadReadsTheCommonFields();
    void lastUseDisablesAndFurtherStartsDoNothing();
    void validityWindow_data();
    void validityWindow();
    void windowIsJudgedAfreshWhenTheClockGoesBack();
    void aloneStartIgnoresStateAndCountsNoUse();
    void startWhileRunningCountsButDoesNotExecute();
    void aloneStartWhileRunningIsRefused();
    void toggleRefillsUses_data();
    void toggleRefillsUses();
    void attributesOfAnUnusedTask();
    void attributesAfterAUse();
    void factoryCreatesByExactKey_data();
    void factoryCreatesByExactKey();
    void factoryKnowsEveryTaskKind();
};

// setAttributes cases. An empty map gives a disabled, unused task with no uses. NumUsesLeft -1
// falls back to NumUsesSet (4), and a positive NumUsesLeft (2) wins over it. Enabled accepts
// "true", "TRUE" and "1". A task counts as used only when LastUse parses, and an unreadable
// LastExitCode reads as 0.
void TestTaskBase::loadReadsTheCommonFields_data()
{
    QTest::addColumn<AttributeMap>("map");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("usesLeft");
    QTest::addColumn<bool>("used");
    QTest::addColumn<int>("lastExitCode");
    QTest::addColumn<bool>("lastUseSuccess");

    QTest::newRow("empty element") << AttributeMap() << false << 0 << false << 0 << false;
    QTest::newRow("negative uses take the configured count")
        << fields({{"Enabled", "true"}, {"NumUsesLeft", "-1"}, {"NumUsesSet", "4"}}) << true << 4 << false << 0
        << false;
    QTest::newRow("uses left win over the configured count")
        << fields({{"Enabled", "TRUE"}, {"NumUsesLeft", "2"}, {"NumUsesSet", "4"}}) << true << 2 << false << 0 << false;
    QTest::newRow("valid last use marks the task used") << fields({{"Enabled", "1"},
                                                                   {"LastUse", "2024-03-01T10:00:00"},
                                                                   {"LastExitCode", "-5"},
                                                                   {"LastUseSuccess", "true"}})
                                                        << true << 0 << true << -5 << true;
    QTest::newRow("unreadable last use is no use")
        << fields({{"Enabled", "false"}, {"LastUse", "yesterday"}, {"LastExitCode", "x"}}) << false << 0 << false << 0
        << false;
}

void TestTaskBase::loadReadsTheCommonFields()
{
    QFETCH(AttributeMap, map);
    ProbeTask task;
    task.setAttributes(map);
    QTEST(task.isEnabled(), "enabled");
    QTEST(task.usesLeft(), "usesLeft");
    QTEST(task.isUsed(), "used");
    QTEST(task.lastExitCode(), "lastExitCode");
    QTEST(task.lastUseSuccess(), "lastUseSuccess");
    // None of these maps gives Begin or Expire, so a loaded task is expected to be idle and inside
    // its window.
    QVERIFY(!task.isRunning());
    QVERIFY(task.inWindow());
}

// With 1 of 3 uses left, one start executes, emits finished, leaves 0 uses and disables the task,
// and the written map keeps NumUsesSet at 3. The second start is refused before execute, so
// neither counter moves.
void TestTaskBase::lastUseDisablesAndFurtherStartsDoNothing()
{
    FakeClock clock(Noon);
    ProbeTask task;
    task.setAttributes(fields({{"Enabled", "true"}, {"NumUsesLeft", "1"}, {"NumUsesSet", "3"}}));
    QSignalSpy finished(&task, &TaskBase::finished);

    task.start(false);
    QCOMPARE(task.executions, 1);
    QCOMPARE(finished.size(), 1);
    QVERIFY(!task.isEnabled());
    QCOMPARE(task.usesLeft(), 0);
    const AttributeMap stored = task.attributes();
    QCOMPARE(stored.value("Enabled"), QStringLiteral("false"));
    QCOMPARE(stored.value("NumUsesLeft"), QStringLiteral("0"));
    QCOMPARE(stored.value("NumUsesSet"), QStringLiteral("3"));

    task.start(false);
    QCOMPARE(task.executions, 1);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(task.usesLeft(), 0);
}

// Window cases around Noon. Begin must lie strictly before now and Expire strictly after it: a
// bound equal to now blocks the start. Bounds that do not parse are ignored.
void TestTaskBase::validityWindow_data()
{
    QTest::addColumn<QString>("begin");
    QTest::addColumn<QString>("expire");
    QTest::addColumn<bool>("runs");

    QTest::newRow("no window") << QString() << QString() << true;
    QTest::newRow("begin passed") << "2024-03-04T11:59:59" << QString() << true;
    QTest::newRow("begin is now") << "2024-03-04T12:00:00" << QString() << false;
    QTest::newRow("begin ahead") << "2024-03-05T00:00:00" << QString() << false;
    QTest::newRow("expire ahead") << QString() << "2024-03-04T12:00:01" << true;
    QTest::newRow("expire is now") << QString() << "2024-03-04T12:00:00" << false;
    QTest::newRow("expire passed") << QString() << "2024-01-01T00:00:00" << false;
    QTest::newRow("inside both") << "2024-03-01T00:00:00"
                                 << "2024-03-10T00:00:00" << true;
    QTest::newRow("unreadable bounds are no bounds") << "soon"
                                                     << "later" << true;
}

void TestTaskBase::validityWindow()
{
    QFETCH(QString, begin);
    QFETCH(QString, expire);
    QFETCH(bool, runs);
    FakeClock clock(Noon);
    ProbeTask task;
    // Two uses, so a start that ran shows as one use spent (2 to 1), while a refused start leaves
    // 2.
    AttributeMap map = fields({{"Enabled", "true"}, {"NumUsesLeft", "2"}});
    // A null string means the row leaves the key out entirely; only a non-null bound is inserted.
    if (!begin.isNull())
        map.insert("Begin", begin);
    if (!expire.isNull())
        map.insert("Expire", expire);
    task.setAttributes(map);

    task.start(false);
    QCOMPARE(task.executions, runs ? 1 : 0);
    QCOMPARE(task.inWindow(), runs);
    // A start outside the window counts no use and leaves the task enabled.
    QCOMPARE(task.usesLeft(), runs ? 1 : 2);
    QVERIFY(task.isEnabled());
    QCOMPARE(task.isUsed(), runs);
}

// The first start is past Expire and does nothing. After the clock is set back to Noon the task
// runs, so being out of the window must not stick from one start to the next.
void TestTaskBase::windowIsJudgedAfreshWhenTheClockGoesBack()
{
    FakeClock clock(QDateTime(QDate(2024, 3, 11), QTime(0, 0)));
    ProbeTask task;
    task.setAttributes(fields({{"Enabled", "true"}, {"UnlimitedUse", "true"}, {"Expire", "2024-03-10T00:00:00"}}));
    task.start(false);
    QCOMPARE(task.executions, 0);

    clock.set(Noon);
    task.start(false);
    QCOMPARE(task.executions, 1);
    QVERIFY(task.inWindow());
}

// An alone start runs even when the task is disabled, has 0 uses left and a Begin years ahead. It
// marks the task used but takes no use and leaves it disabled.
void TestTaskBase::aloneStartIgnoresStateAndCountsNoUse()
{
    FakeClock clock(Noon);
    ProbeTask task;
    task.setAttributes(fields({{"Enabled", "false"}, {"NumUsesLeft", "0"}, {"Begin", "2030-01-01T00:00:00"}}));
    QSignalSpy finished(&task, &TaskBase::finished);

    task.start(true);
    QCOMPARE(task.executions, 1);
    QCOMPARE(finished.size(), 1);
    QVERIFY(task.startedAlone());
    QVERIFY(task.isUsed());
    QCOMPARE(task.usesLeft(), 0);
    QVERIFY(!task.isEnabled());

    // A run start afterwards is judged normally again, and is no longer "alone".
    task.start(false);
    QCOMPARE(task.executions, 1);
    QVERIFY(!task.startedAlone());
}

// The second start comes while the first use is still open. It does not execute, yet it takes a
// use (3 to 1 after two starts), and finished waits for endUse. The third start executes and takes
// the last use, which disables the task.
void TestTaskBase::startWhileRunningCountsButDoesNotExecute()
{
    ProbeTask task;
    task.endsAtOnce = false;
    task.setAttributes(fields({{"Enabled", "true"}, {"NumUsesLeft", "3"}}));
    QSignalSpy finished(&task, &TaskBase::finished);

    task.start(false);
    QVERIFY(task.isRunning());
    task.start(false);
    QCOMPARE(task.executions, 1);
    QCOMPARE(task.usesLeft(), 1);
    QCOMPARE(finished.size(), 0);

    task.endUse(0);
    QCOMPARE(finished.size(), 1);
    task.start(false);
    QCOMPARE(task.executions, 2);
    QVERIFY(!task.isEnabled());
}

// An alone start while a run's use is still open is refused outright and does not turn the open
// use into an alone one.
void TestTaskBase::aloneStartWhileRunningIsRefused()
{
    ProbeTask task;
    task.endsAtOnce = false;
    task.setAttributes(fields({{"Enabled", "true"}, {"UnlimitedUse", "true"}}));
    task.start(false);
    QVERIFY(task.isRunning());

    task.start(true);
    QCOMPARE(task.executions, 1);
    // The use of the run stays a run's use, so the job still continues its run after it.
    QVERIFY(!task.startedAlone());
}

// toggle flips Enabled in either direction and refills usesLeft from NumUsesSet. An UnlimitedUse
// task gets 1 instead, whatever NumUsesSet says (9 here).
void TestTaskBase::toggleRefillsUses_data()
{
    QTest::addColumn<AttributeMap>("map");
    QTest::addColumn<bool>("enabledAfter");
    QTest::addColumn<int>("usesAfter");

    QTest::newRow("spent task comes back with its count")
        << fields({{"Enabled", "false"}, {"NumUsesLeft", "0"}, {"NumUsesSet", "4"}}) << true << 4;
    QTest::newRow("disabling also refills")
        << fields({{"Enabled", "true"}, {"NumUsesLeft", "1"}, {"NumUsesSet", "4"}}) << false << 4;
    QTest::newRow("unlimited gets one") << fields({{"Enabled", "false"}, {"UnlimitedUse", "true"}, {"NumUsesSet", "9"}})
                                        << true << 1;
}

void TestTaskBase::toggleRefillsUses()
{
    QFETCH(AttributeMap, map);
    ProbeTask task;
    task.setAttributes(map);
    // toggle is expected to emit modified exactly once per call.
    QSignalSpy modified(&task, &TaskBase::modified);
    task.toggle();
    QTEST(task.isEnabled(), "enabledAfter");
    QTEST(task.usesLeft(), "usesAfter");
    QCOMPARE(modified.size(), 1);
}

// Round trip for a task that was never used. "yes" is written back as "true". An empty Begin and
// an unreadable Expire are dropped. NumUsesLeft -1, LastExitCode and keys the task does not know,
// such as Comment, come back unchanged.
void TestTaskBase::attributesOfAnUnusedTask()
{
    ProbeTask task;
    const AttributeMap read = fields({{"Enabled", "yes"},
                                      {"Begin", ""},
                                      {"Expire", "not a date"},
                                      {"NumUsesLeft", "-1"},
                                      {"NumUsesSet", "2"},
                                      {"LastExitCode", "7"},
                                      {"Comment", "kept as read"}});
    task.setAttributes(read);
    const AttributeMap stored = task.attributes();

    AttributeMap expected = read;
    expected.remove("Begin");
    expected.remove("Expire");
    expected.insert("Enabled", "true");
    // Never used: no record of a use and the uses written back as read.
    QCOMPARE(stored, expected);
}

// After one use the written map holds the clock time, exit code 0 and success. NumUsesLeft is 3 -
// 1 = 2, from the -1 fallback to NumUsesSet. The readable Begin and the unknown key Extra are
// kept, and Expire, never given, is not added.
void TestTaskBase::attributesAfterAUse()
{
    FakeClock clock(Noon);
    ProbeTask task;
    task.setAttributes(fields({{"Enabled", "true"},
                               {"NumUsesLeft", "-1"},
                               {"NumUsesSet", "3"},
                               {"Begin", "2024-03-01T08:00:00"},
                               {"Extra", "x"}}));
    task.start(false);
    const AttributeMap stored = task.attributes();
    QCOMPARE(stored.value("LastUse"), QStringLiteral("2024-03-04T12:00:00"));
    QCOMPARE(stored.value("LastExitCode"), QStringLiteral("0"));
    QCOMPARE(stored.value("LastUseSuccess"), QStringLiteral("true"));
    QCOMPARE(stored.value("NumUsesLeft"), QStringLiteral("2"));
    QCOMPARE(stored.value("Enabled"), QStringLiteral("true"));
    QCOMPARE(stored.value("Begin"), QStringLiteral("2024-03-01T08:00:00"));
    QCOMPARE(stored.value("Extra"), QStringLiteral("x"));
    QVERIFY(!stored.contains("Expire"));
}

// Lookup is case-sensitive and exact; only "RunProgram" is known and yields a TaskRunProgram whose
// typeKey is the same string.
void TestTaskBase::factoryCreatesByExactKey_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("known");
    QTest::newRow("RunProgram") << "RunProgram" << true;
    QTest::newRow("other letter case") << "runprogram" << false;
    QTest::newRow("unknown") << "Reboot" << false;
    QTest::newRow("empty") << QString() << false;
}

void TestTaskBase::factoryCreatesByExactKey()
{
    QFETCH(QString, key);
    QFETCH(bool, known);
    const std::unique_ptr<TaskBase> task = TaskFactory::create(key);
    QCOMPARE(task != nullptr, known);
    if (task) {
        QCOMPARE(task->typeKey(), key);
        QVERIFY(qobject_cast<TaskRunProgram *>(task.get()));
    }
}

// The registry holds exactly these seven kinds in this order, since comparing QStringLists also
// compares order. Each kind must also build a task that reports its own key.
void TestTaskBase::factoryKnowsEveryTaskKind()
{
    const QStringList kinds{"RunProgram", "EndProcess", "Shutdown", "Standby", "Hibernate", "Restart", "WakeUp"};
    QCOMPARE(TaskFactory::factory().keys(), kinds);
    for (const QString &kind : kinds) {
        const std::unique_ptr<TaskBase> task = TaskFactory::create(kind);
        QVERIFY2(task, qPrintable(kind));
        QCOMPARE(task->typeKey(), kind);
    }
}

QTEST_GUILESS_MAIN(TestTaskBase)
#include "TestTaskBase.moc"
