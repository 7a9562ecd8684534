#include "JobXml.h"
#include "ManualTrigger.h"
#include "SyncTask.h"

#include "base/EventLog.h"
#include "jobs/JobRegistry.h"
#include "jobs/JobServer.h"
#include "protocol/JobListReader.h"
#include "protocol/JobStatus.h"
#include "tasks/UseRecorder.h"

#include <QTest>

namespace {

// Numbers uses from 41 on (0 for every use when it is told to drop them) and keeps nothing.
class CountingRecorder : public UseRecorder
{
public:
    quint64 useStarted(const Start &) override { return dropping ? 0 : next++; }
    void useOutput(quint64, Stream, const QByteArray &) override {}
    void useEnded(quint64, const End &) override {}

    quint64 next = 41;
    bool dropping = false;
};

// The job's entry as a client reads it from the list.
JobStatus listed(const JobRegistry &registry, const QString &name)
{
    JobListReader reader(registry.jobListText());
    JobStatus job;
    while (reader.nextJob(job)) {
        if (job.name == name)
            return job;
    }
    return JobStatus();
}

// Task 0 succeeds, task 1 fails.
QString flakyJob(const QString &name, const QString &extraAttributes = QString())
{
    return JobXml::job(name, true, false, {JobXml::manualTrigger()},
                       {JobXml::syncTask(QStringLiteral("good"), true),
                        JobXml::syncTask(QStringLiteral("bad"), true, {{QStringLiteral("Exit"), QStringLiteral("3")}})},
                       extraAttributes);
}

} // namespace

// The job list tells how each job's last recorded uses ended, newest last, and the number of
// the one that ended last, so a client sees at a glance which job fails and that a use ended.
class TestRecentUses : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void endedUsesJoinTheList_data();
    void endedUsesJoinTheList();
    void unrecordedUsesLeaveNoTrace();
    void seededResultsReplaceTheKeptText();
    void editAndRenameKeepThemRemovalEndsThem();

private:
    CountingRecorder m_recorder;
};

void TestRecentUses::initTestCase()
{
    ManualTrigger::registerKind();
    SyncTask::registerKind();
}

void TestRecentUses::init()
{
    EventLog::instance().reset();
    SyncTask::reset();
    m_recorder = CountingRecorder();
    UseRecorder::install(&m_recorder);
}

void TestRecentUses::cleanup()
{
    UseRecorder::install(nullptr);
    SyncTask::reset();
}

void TestRecentUses::endedUsesJoinTheList_data()
{
    QTest::addColumn<QList<int>>("tasks");
    QTest::addColumn<QString>("recent");
    QTest::addColumn<qint64>("lastUse");
    QTest::newRow("one success") << QList<int>{0} << QStringLiteral("1") << qint64(41);
    QTest::newRow("one failure") << QList<int>{1} << QStringLiteral("0") << qint64(41);
    QTest::newRow("oldest first") << QList<int>{0, 1, 1, 0} << QStringLiteral("1001") << qint64(44);
    // 32 uses: the two oldest (both failures) fall out.
    QList<int> many{1, 1};
    for (int i = 0; i < 30; ++i)
        many.append(i % 3 == 0 ? 1 : 0);
    QString kept;
    for (int i = 0; i < 30; ++i)
        kept += i % 3 == 0 ? QLatin1Char('0') : QLatin1Char('1');
    QTest::newRow("at most 30") << many << kept << qint64(41 + 31);
}

void TestRecentUses::endedUsesJoinTheList()
{
    QFETCH(QList<int>, tasks);
    QFETCH(QString, recent);
    QFETCH(qint64, lastUse);
    JobRegistry registry;
    QVERIFY(registry.create(flakyJob(QStringLiteral("Flaky"))));
    QVERIFY(registry.create(flakyJob(QStringLiteral("Idle"))));
    // The list is asked for between the uses, as clients do, so its kept text must follow.
    for (const int task : tasks) {
        registry.start(0, task);
        QCOMPARE(listed(registry, QStringLiteral("Flaky")).lastUseId, qint64(m_recorder.next - 1));
    }
    const JobStatus flaky = listed(registry, QStringLiteral("Flaky"));
    QCOMPARE(flaky.recentResults, recent);
    QCOMPARE(flaky.lastUseId, lastUse);
    QCOMPARE(registry.job(0)->recentResults(), recent);
    // A job of its own: another's uses are not its.
    const JobStatus idle = listed(registry, QStringLiteral("Idle"));
    QVERIFY(idle.recentResults.isEmpty());
    QCOMPARE(idle.lastUseId, qint64(0));
    QVERIFY(!registry.jobListText().contains(QLatin1String("Name=\"Idle\" Recent")));
}

void TestRecentUses::unrecordedUsesLeaveNoTrace()
{
    JobRegistry registry;
    QVERIFY(registry.create(flakyJob(QStringLiteral("Flaky"))));
    registry.start(0, 0);
    // Without a recorder, or one that drops the use, the list says nothing of it...
    m_recorder.dropping = true;
    registry.start(0, 1);
    UseRecorder::install(nullptr);
    registry.start(0, 1);
    const JobStatus flaky = listed(registry, QStringLiteral("Flaky"));
    QCOMPARE(flaky.recentResults, QStringLiteral("1"));
    QCOMPARE(flaky.lastUseId, qint64(41));
    QCOMPARE(registry.job(0)->finishedCount(), 3);

    // ...and a list of jobs that never had a recorded use is what it always was.
    JobRegistry plain;
    QVERIFY(plain.create(flakyJob(QStringLiteral("Plain"))));
    plain.start(0, 1);
    QVERIFY(!plain.jobListText().contains(QLatin1String("Recent=")));
    QVERIFY(!plain.jobListText().contains(QLatin1String("LastUse=")));
}

void TestRecentUses::seededResultsReplaceTheKeptText()
{
    JobRegistry registry;
    QVERIFY(registry.create(flakyJob(QStringLiteral("Flaky"))));
    QVERIFY(listed(registry, QStringLiteral("Flaky")).recentResults.isEmpty());
    // As the service does at its start, from what its history holds.
    registry.job(0)->setRecentUses(QStringLiteral("0").repeated(5) + QStringLiteral("1").repeated(30), 977);
    JobStatus flaky = listed(registry, QStringLiteral("Flaky"));
    QCOMPARE(flaky.recentResults, QStringLiteral("1").repeated(30));
    QCOMPARE(flaky.lastUseId, qint64(977));
    registry.start(0, 1);
    flaky = listed(registry, QStringLiteral("Flaky"));
    QCOMPARE(flaky.recentResults, QStringLiteral("1").repeated(29) + QLatin1Char('0'));
    QCOMPARE(flaky.lastUseId, qint64(41));
}

void TestRecentUses::editAndRenameKeepThemRemovalEndsThem()
{
    JobRegistry registry;
    QVERIFY(registry.create(flakyJob(QStringLiteral("Flaky"))));
    registry.start(0, 0);
    registry.start(0, 1);
    // An edit that keeps the name, then one that renames the job.
    QVERIFY(registry.replace(flakyJob(QStringLiteral("Flaky"), QStringLiteral(" OldName='Flaky'"))));
    QVERIFY(registry.replace(flakyJob(QStringLiteral("Renamed"), QStringLiteral(" OldName='Flaky'"))));
    JobStatus renamed = listed(registry, QStringLiteral("Renamed"));
    QCOMPARE(renamed.recentResults, QStringLiteral("10"));
    QCOMPARE(renamed.lastUseId, qint64(42));
    registry.start(0, 0);
    QCOMPARE(listed(registry, QStringLiteral("Renamed")).recentResults, QStringLiteral("101"));

    // A new job of a removed one's name starts afresh.
    registry.remove(0, -1);
    QVERIFY(registry.create(flakyJob(QStringLiteral("Renamed"))));
    renamed = listed(registry, QStringLiteral("Renamed"));
    QVERIFY(renamed.recentResults.isEmpty());
    QCOMPARE(renamed.lastUseId, qint64(0));
}

QTEST_GUILESS_MAIN(TestRecentUses)
#include "TestRecentUses.moc"
