/*
 * Tests for TriggerProcess, built through TriggerFactory under the "ProcessState" key and run
 * against a FakeTable installed as the platform process table. Each trigger gets process names, a
 * condition and a OneSuffice flag, and fires or not on check. Passing a ProcessSnapshot in the
 * EvaluationContext shares one table scan among all triggers until the next reset; without a
 * snapshot, a trigger reads the installed table itself. cleanup uninstalls the table after each
 * test, because every table lives on the test's stack.
 */
#include "triggers/TriggerProcess.h"

#include "FakeClock.h"
#include "TriggerRig.h"
#include "platform/Platform.h"
#include "platform/ProcessSnapshot.h"
#include "triggers/TriggerFactory.h"

#include <QTest>

namespace {

// Hands out pids from 100 in list order and counts calls to processes() in a mutable counter, so
// scans made through a const table are still seen. terminate always fails.
class FakeTable : public ProcessTable
{
public:
    explicit FakeTable(const QStringList &names = {})
    {
        qint64 pid = 100;
        for (const QString &name : names)
            list.append({pid++, name});
    }
    QList<ProcessEntry> processes() const override
    {
        ++scans;
        return list;
    }
    bool terminate(qint64) override { return false; }

    QList<ProcessEntry> list;
    mutable int scans = 0;
};

AttributeMap processFields(const QString &process, const QString &condition, bool oneSuffice)
{
    return fieldMap({{"Enabled", QStringLiteral("true")},
                     {"UnlimitedUse", QStringLiteral("true")},
                     {"Process", process},
                     {"Condition", condition},
                     {"OneSuffice", oneSuffice ? QStringLiteral("true") : QStringLiteral("false")}});
}

// Releases the base pointer only after the downcast succeeds, so the object keeps exactly one
// owner. It returns null if the key builds some other type.
std::unique_ptr<TriggerProcess> processTrigger()
{
    auto made = TriggerFactory::create(QStringLiteral("ProcessState"));
    auto *process = qobject_cast<TriggerProcess *>(made.get());
    if (!process)
        return nullptr;
    made.release();
    return std::unique_ptr<TriggerProcess>(process);
}

} // namespace

class TestTriggerProcess : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { Platform::setProcessTable(nullptr); }
    void condition_data();
    void condition();
    void oneScanPerPassForAllTriggers();
    void withoutSnapshotTheTriggerScansItself();
};

// Names are split on '/', empty parts are skipped and each part must match a whole process name,
// letter case included. Condition "0" needs all names running, or any one with OneSuffice. "1"
// needs none running, or at least one absent with OneSuffice. No names at all fires under either
// condition. An unreadable condition acts like "0", while "7" did not fire with the program
// running.
void TestTriggerProcess::condition_data()
{
    QTest::addColumn<QString>("process");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<bool>("oneSuffice");
    QTest::addColumn<QStringList>("running");
    QTest::addColumn<bool>("fires");

    const QStringList notepad{QStringLiteral("init"), QStringLiteral("notepad.exe")};
    QTest::newRow("running") << "notepad.exe"
                             << "0" << false << notepad << true;
    // Whole names: a longer name that contains the watched one is another program.
    QTest::newRow("mynotepad.exe is not notepad.exe")
        << "notepad.exe"
        << "0" << false << QStringList{QStringLiteral("mynotepad.exe")} << false;
    QTest::newRow("part of a name is no name") << "note"
                                               << "0" << false << notepad << false;
    QTest::newRow("letter case counts") << "Notepad.exe"
                                        << "0" << false << notepad << false;
    QTest::newRow("not running, neither runs") << "a.exe/b.exe"
                                               << "1" << false << notepad << true;
    QTest::newRow("not running, one runs") << "a.exe/b.exe"
                                           << "1" << false << QStringList{QStringLiteral("a.exe")} << false;
    QTest::newRow("one suffices: one does not run") << "a.exe/b.exe"
                                                    << "1" << true << QStringList{QStringLiteral("a.exe")} << true;
    QTest::newRow("one suffices: both run")
        << "a.exe/b.exe"
        << "1" << true << QStringList{QStringLiteral("b.exe"), QStringLiteral("a.exe")} << false;
    QTest::newRow("all must run") << "a.exe/b.exe"
                                  << "0" << false << QStringList{QStringLiteral("a.exe")} << false;
    QTest::newRow("one running suffices") << "a.exe/b.exe"
                                          << "0" << true << QStringList{QStringLiteral("b.exe")} << true;
    QTest::newRow("no names holds") << ""
                                    << "0" << false << QStringList() << true;
    QTest::newRow("only separators hold") << "//"
                                          << "1" << true << notepad << true;
    QTest::newRow("empty parts skipped") << "/notepad.exe//"
                                         << "0" << false << notepad << true;
    QTest::newRow("unreadable condition is running") << "notepad.exe"
                                                     << "x" << false << notepad << true;
    QTest::newRow("any other condition is not running") << "notepad.exe"
                                                        << "7" << false << notepad << false;
}

void TestTriggerProcess::condition()
{
    QFETCH(QString, process);
    QFETCH(QString, condition);
    QFETCH(bool, oneSuffice);
    QFETCH(QStringList, running);
    QFETCH(bool, fires);
    FakeClock clock;
    FakeTable table(running);
    Platform::setProcessTable(&table);
    TriggerRig<TriggerProcess> rig(clock, processFields(process, condition, oneSuffice), processTrigger());
    QCOMPARE(rig->typeKey(), QStringLiteral("ProcessState"));
    QVERIFY(rig->isConditionTrigger());
    // A condition trigger is judged on each check and has no next run time.
    QVERIFY(!rig->hasNextRun());

    // The snapshot has no table of its own; the rows still fire as the installed FakeTable says,
    // so it reads the platform table.
    ProcessSnapshot snapshot;
    EvaluationContext context = EvaluationContext::fromClock();
    context.processes = &snapshot;
    rig.trigger().check(context);
    QCOMPARE(rig.firings.size(), fires ? 1 : 0);
}

// Fifty triggers share one snapshot. The odd ones watch "backup" (listed twice) and the even ones
// watch names that never run. Each pass moves the clock by 250 and resets the snapshot, and the
// table must be scanned exactly once per pass, so scans equals the pass number. Over three passes
// each odd trigger fires 3 times and each even one never fires.
void TestTriggerProcess::oneScanPerPassForAllTriggers()
{
    FakeClock clock;
    FakeTable table({QStringLiteral("init"), QStringLiteral("backup"), QStringLiteral("backup")});
    ProcessSnapshot snapshot(&table);
    std::vector<std::unique_ptr<TriggerRig<TriggerProcess>>> rigs;
    for (int i = 0; i < 50; ++i) {
        const QString name = i % 2 ? QStringLiteral("backup") : QStringLiteral("job%1").arg(i);
        rigs.push_back(std::make_unique<TriggerRig<TriggerProcess>>(
            clock, processFields(name, QStringLiteral("0"), false), processTrigger()));
    }
    // One without names: it needs no list.
    TriggerRig<TriggerProcess> empty(clock, processFields(QString(), QStringLiteral("0"), false), processTrigger());

    for (int pass = 1; pass <= 3; ++pass) {
        clock.advance(250);
        snapshot.reset();
        EvaluationContext context = EvaluationContext::fromClock();
        context.processes = &snapshot;
        for (const auto &rig : rigs)
            rig->trigger().check(context);
        QCOMPARE(table.scans, pass);
    }
    for (int i = 0; i < 50; ++i)
        QCOMPARE(rigs[std::size_t(i)]->firings.size(), i % 2 ? 3 : 0);

    // A pass in which no process trigger asks scans nothing.
    snapshot.reset();
    EvaluationContext context = EvaluationContext::fromClock();
    context.processes = &snapshot;
    empty.trigger().check(context);
    QCOMPARE(empty.firings.size(), 1);
    QCOMPARE(table.scans, 3);
}

// With no table installed the trigger sees no processes, so "sshd not running" fires. Once a table
// listing sshd is installed, the condition fails, nothing new fires, and the trigger makes exactly
// one scan of its own.
void TestTriggerProcess::withoutSnapshotTheTriggerScansItself()
{
    FakeClock clock;
    TriggerRig<TriggerProcess> rig(clock, processFields(QStringLiteral("sshd"), QStringLiteral("1"), false),
                                   processTrigger());
    // Nothing installed: nothing runs.
    rig.check();
    QCOMPARE(rig.firings.size(), 1);

    FakeTable table({QStringLiteral("sshd")});
    Platform::setProcessTable(&table);
    clock.advance(250);
    rig.check();
    QCOMPARE(rig.firings.size(), 1);
    QCOMPARE(table.scans, 1);
}

QTEST_GUILESS_MAIN(TestTriggerProcess)
#include "TestTriggerProcess.moc"
