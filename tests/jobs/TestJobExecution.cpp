/*
 * Tests how jobs run: triggers fire during an evaluation pass, tasks run in order or in parallel,
 * Start and Stop requests are handled, and task ends are counted and logged. Each test builds jobs
 * from JobXml documents in a JobRegistry or a bare JobServer. It drives them with ManualTrigger
 * firings, Start and Stop calls and a FakeClock. It then checks three things: the shared SyncTask
 * trace of which tasks ran, the lines in the EventLog singleton, and the job's finished and failed
 * counters. Before each test, init resets the log, the SyncTask state and the clock, because all
 * three are shared across tests.
 */
#include "jobs/JobRegistry.h"
#include "protocol/JobDocument.h"
#include "jobs/JobServer.h"
#include "tasks/TaskBase.h"
#include "triggers/TriggerBase.h"

#include "FakeClock.h"
#include "JobXml.h"
#include "ManualTrigger.h"
#include "SyncTask.h"

#include "base/EventLog.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <limits>

// Runs: triggers firing in the evaluation pass, in-order and parallel runs, Start and
// Stop requests, how task ends are counted and logged.
class TestJobExecution : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before any test, so that documents naming the TestManual and TestSync kinds can be
    // created in every test.
    void initTestCase();
    void init();
    void cleanup();
    void inOrderRunWithinOnePass();
    void parallelRunStartsEveryEnabledTask();
    // By the QtTest convention, each _data slot supplies the rows for the test slot of the same
    // name; that slot then runs once per row.
    void refusedTaskEndsInOrderRun_data();
    void refusedTaskEndsInOrderRun();
    void twoFiringsInOnePass();
    void disabledJobIsNotEvaluated();
    void firingOfDisabledTriggerOrJobIsIgnored();
    void startSingleTask();
    void stopRequests();
    void logLinesStayOneLine();
    void exitCodeInLogLine_data();
    void exitCodeInLogLine();
    void failureFollowsTheTasksOwnVerdict_data();
    void failureFollowsTheTasksOwnVerdict();
    void asyncInOrderRunContinuesWhenTaskEnds();
    void newRunWhileEarlierTaskRuns();
    void removingTasksDuringInOrderRun();
    void longInOrderRunIsNotRecursive();
    void jobRemovedDuringPassIsSkipped();
    void passUsesOneInstant();
    void realProgramCountsBySuccess();
    void cutOffProgramIsLoggedWithItsJob_data();
    void cutOffProgramIsLoggedWithItsJob();

private:
    // The fixed "10:00:00" stamp matches the instant set in init. Tests that move the clock
    // therefore check the log by count or by contains instead of through these helpers.
    static QString line(const QString &text) { return QStringLiteral("10:00:00\t") + text; }
    static QString triggerLine(const QString &kind, const QString &job)
    {
        // The acute accent (U+00B4) serves as the quote mark around both the kind and the job name
        // in the log.
        return line(QStringLiteral("Trigger event \u00b4%1\u00b4 in \u00b4%2\u00b4").arg(kind, job));
    }
    static QString finishedLine(const QString &kind, const QString &job, const QString &hex)
    {
        // The helper adds the "0x" prefix itself, so callers pass only the lowercase hex digits,
        // with a leading minus sign for negative codes.
        return line(QStringLiteral("Task finished \u00b4%1\u00b4 in \u00b4%2\u00b4 [0x%3]").arg(kind, job, hex));
    }
    // qobject_cast yields null if the trigger at that index is not a ManualTrigger, so callers
    // pass only the indices of manual triggers.
    static ManualTrigger *manual(JobRegistry &registry, int job, int trigger)
    {
        return qobject_cast<ManualTrigger *>(registry.job(job)->trigger(trigger));
    }
    // Arms the trigger, then runs a single evaluation pass. SyncTask uses run synchronously inside
    // that pass, so the caller can check trace, log and counters right after this returns.
    void fire(JobRegistry &registry, int job, int trigger = 0)
    {
        manual(registry, job, trigger)->fireAtNextCheck();
        registry.evaluate(EvaluationContext::fromClock());
    }
    // Holds only this test's lines, because init resets the log first.
    static QStringList log() { return EventLog::instance().todayLines(); }

    // Recreated for every test, so each test starts at the same fixed instant at 10:00.
    std::unique_ptr<FakeClock> m_clock;
};

void TestJobExecution::initTestCase()
{
    ManualTrigger::registerKind();
    SyncTask::registerKind();
}

void TestJobExecution::init()
{
    // Without this, log comparisons would also see lines written by earlier tests.
    EventLog::instance().reset();
    // Tests compare the whole trace exactly, so the shared SyncTask state must start fresh for
    // each test.
    SyncTask::reset();
    m_clock = std::make_unique<FakeClock>(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
}

void TestJobExecution::cleanup()
{
    // Resets again at the end, so that state left by a failing test does not carry into the next
    // one.
    SyncTask::reset();
    m_clock.reset();
}

void TestJobExecution::inOrderRunWithinOnePass()
{
    JobRegistry registry;
    // The arguments are name, enabled, in-order flag, triggers and tasks; each SyncTask takes a
    // tag, an enabled flag and optional fields.
    QVERIFY(registry.create(JobXml::job(QStringLiteral("Seq"), true, true, {JobXml::manualTrigger()},
                                        {JobXml::syncTask(QStringLiteral("first"), true),
                                         JobXml::syncTask(QStringLiteral("skipped"), false),
                                         JobXml::syncTask(QStringLiteral("third"), true)})));
    fire(registry, 0);
    // The disabled task is passed over without ending the in-order run, so the third task still
    // runs within the same pass.
    QCOMPARE(SyncTask::trace(), (QStringList{QStringLiteral("first"), QStringLiteral("third")}));
    // The log holds one trigger line, then one finished line per task that ran; exit code 0 is
    // logged as [0x0].
    QCOMPARE(log(),
             (QStringList{triggerLine(QStringLiteral("TestManual"), QStringLiteral("Seq")),
                          finishedLine(QStringLiteral("TestSync"), QStringLiteral("Seq"), QStringLiteral("0")),
                          finishedLine(QStringLiteral("TestSync"), QStringLiteral("Seq"), QStringLiteral("0"))}));
    JobServer *job = registry.job(0);
    QCOMPARE(job->finishedCount(), 2);
    QCOMPARE(job->failedCount(), 0);
    // The clock did not move during the pass, so the run's start equals the current instant.
    QCOMPARE(job->lastRun(), m_clock->now());
    // LastRes reads successes over finished tasks: here 2 of 2.
    QVERIFY(registry.jobListText().contains(QLatin1String("LastRes=\"2 / 2\"")));
}

void TestJobExecution::parallelRunStartsEveryEnabledTask()
{
    JobRegistry registry;
    QVERIFY(registry.create(
        JobXml::job(QStringLiteral("Par"), true, false, {JobXml::manualTrigger()},
                    {JobXml::syncTask(QStringLiteral("a"), true), JobXml::syncTask(QStringLiteral("b"), false),
                     JobXml::syncTask(QStringLiteral("c"), true, {{QStringLiteral("Exit"), QStringLiteral("1")}}),
                     JobXml::syncTask(QStringLiteral("d"), true)})));
    fire(registry, 0);
    // In a parallel run every enabled task is started. The disabled task "b" is skipped, and the
    // failing task "c" does not hold back "d".
    QCOMPARE(SyncTask::trace(), (QStringList{QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("d")}));
    // Four lines: one trigger line plus one finished line for each of the three tasks that ran.
    QCOMPARE(log().size(), 4);
    QCOMPARE(registry.job(0)->finishedCount(), 3);
    // Only "c" counts as failed, because its exit code is 1.
    QCOMPARE(registry.job(0)->failedCount(), 1);
}

void TestJobExecution::refusedTaskEndsInOrderRun_data()
{
    QTest::addColumn<QString>("refusingField");
    QTest::addColumn<QString>("refusingValue");
    // Begin lies after the test's fixed instant and Expire lies an hour before it, so the task
    // refuses to start in both rows.
    QTest::newRow("Begin in the future") << "Begin"
                                         << "2024-03-06T00:00:00";
    QTest::newRow("Expire in the past") << "Expire"
                                        << "2024-03-05T09:00:00";
}

void TestJobExecution::refusedTaskEndsInOrderRun()
{
    QFETCH(QString, refusingField);
    QFETCH(QString, refusingValue);
    const JobXml::Fields refusing{{refusingField, refusingValue}};

    // The first enabled task refuses: only the trigger line.
    JobRegistry registry;
    // The disabled first task is skipped; the window task is the first enabled one.
    QVERIFY(registry.create(JobXml::job(QStringLiteral("W"), true, true, {JobXml::manualTrigger()},
                                        {JobXml::syncTask(QStringLiteral("off"), false),
                                         JobXml::syncTask(QStringLiteral("window"), true, refusing),
                                         JobXml::syncTask(QStringLiteral("after"), true)})));
    fire(registry, 0);
    QCOMPARE(log(), QStringList{triggerLine(QStringLiteral("TestManual"), QStringLiteral("W"))});
    QVERIFY(SyncTask::trace().isEmpty());
    // A refused task is not counted and writes no finished line, and the task after it never
    // starts.
    QCOMPARE(registry.job(0)->finishedCount(), 0);

    // A refusal in the middle stops the rest.
    QVERIFY(registry.create(JobXml::job(QStringLiteral("M"), true, true, {JobXml::manualTrigger()},
                                        {JobXml::syncTask(QStringLiteral("one"), true),
                                         JobXml::syncTask(QStringLiteral("window"), true, refusing),
                                         JobXml::syncTask(QStringLiteral("never"), true)})));
    // The registry now holds jobs W and M, so M is at index 1.
    fire(registry, 1);
    QCOMPARE(SyncTask::trace(), QStringList{QStringLiteral("one")});
    QCOMPARE(registry.job(1)->finishedCount(), 1);

    // In a parallel run the others run all the same.
    SyncTask::trace().clear();
    QVERIFY(registry.create(JobXml::job(QStringLiteral("P"), true, false, {JobXml::manualTrigger()},
                                        {JobXml::syncTask(QStringLiteral("one"), true),
                                         JobXml::syncTask(QStringLiteral("window"), true, refusing),
                                         JobXml::syncTask(QStringLiteral("three"), true)})));
    fire(registry, 2);
    // The parallel run still starts "three" even though "window" refuses.
    QCOMPARE(SyncTask::trace(), (QStringList{QStringLiteral("one"), QStringLiteral("three")}));
}

void TestJobExecution::twoFiringsInOnePass()
{
    JobRegistry registry;
    QVERIFY(registry.create(
        JobXml::job(QStringLiteral("Twice"), true, true, {JobXml::manualTrigger(), JobXml::manualTrigger()},
                    {JobXml::syncTask(QStringLiteral("a"), true, {{QStringLiteral("Exit"), QStringLiteral("4")}})})));
    // Both triggers are armed before one pass, so both firings are handled within it.
    manual(registry, 0, 0)->fireAtNextCheck();
    manual(registry, 0, 1)->fireAtNextCheck();
    registry.evaluate(EvaluationContext::fromClock());
    const QString trigger = triggerLine(QStringLiteral("TestManual"), QStringLiteral("Twice"));
    const QString finished = finishedLine(QStringLiteral("TestSync"), QStringLiteral("Twice"), QStringLiteral("4"));
    // Each firing's run completes, with its finished line, before the second firing is handled.
    QCOMPARE(log(), (QStringList{trigger, finished, trigger, finished}));
    // The second run reset the counters of the first.
    QCOMPARE(registry.job(0)->finishedCount(), 1);
    // Exit 4 fails, so each run counts 1 finished and 1 failed; the counters do not add up to 2
    // across the two runs.
    QCOMPARE(registry.job(0)->failedCount(), 1);
}

void TestJobExecution::disabledJobIsNotEvaluated()
{
    JobRegistry registry;
    // The job is disabled and holds a one-second countdown with two uses plus a manual trigger.
    QVERIFY(registry.create(JobXml::job(
        QStringLiteral("Off"), false, false,
        {JobXml::trigger(QStringLiteral("Countdown"), {{QStringLiteral("Enabled"), QStringLiteral("true")},
                                                       {QStringLiteral("Seconds"), QStringLiteral("1")},
                                                       {QStringLiteral("NumUsesLeft"), QStringLiteral("2")}}),
         JobXml::manualTrigger()},
        {JobXml::syncTask(QStringLiteral("a"), true)})));
    // Twenty passes at 250 ms each cover five seconds of clock time, well past the countdown's one
    // second.
    for (int i = 0; i < 20; ++i) {
        m_clock->advance(250);
        registry.evaluate(EvaluationContext::fromClock());
    }
    QVERIFY(log().isEmpty());
    // The countdown used up none of its uses, and the manual trigger was never even checked: a
    // disabled job's triggers are not consulted at all.
    QCOMPARE(registry.job(0)->trigger(0)->usesLeft(), 2);
    QCOMPARE(manual(registry, 0, 1)->checks(), 0);

    // A Start request runs it anyway, without the trigger line.
    registry.start(0, -1);
    QCOMPARE(SyncTask::trace(), QStringList{QStringLiteral("a")});
    QCOMPARE(log().size(), 1);
    QVERIFY(log().constFirst().contains(QLatin1String("Task finished")));
    // A Start request still sets the run's start time, even without a trigger line.
    QCOMPARE(registry.job(0)->lastRun(), m_clock->now());

    // Enabled again, the countdown fires.
    registry.toggle(0, -1);
    for (int i = 0; i < 3; ++i) {
        m_clock->advance(250);
        registry.evaluate(EvaluationContext::fromClock());
    }
    // The countdown fires within the three further passes once the job is enabled again.
    QVERIFY(log().join(QLatin1Char('\n')).contains(u"Trigger event \u00b4Countdown\u00b4 in \u00b4Off\u00b4"));
}

void TestJobExecution::firingOfDisabledTriggerOrJobIsIgnored()
{
    // A bare JobServer without a registry, so firings arrive only through the trigger signals
    // emitted below.
    JobServer job;
    // Trigger 0 is a TestManual trigger that is explicitly disabled; trigger 1 is an enabled
    // manual trigger. The job itself starts disabled.
    QVERIFY(job.fromXml(JobXml::job(
        QStringLiteral("J"), false, false,
        {JobXml::trigger(QStringLiteral("TestManual"), {{QStringLiteral("Enabled"), QStringLiteral("false")}}),
         JobXml::manualTrigger()},
        {JobXml::syncTask(QStringLiteral("a"), true)})));
    // A firing reaches a disabled job only by a direct signal; it is ignored like one of a disabled trigger.
    emit job.trigger(1)->trigger();
    // Enables the job; trigger 0 stays disabled, so its firing below is still ignored.
    job.toggle(-1);
    emit job.trigger(0)->trigger();
    QVERIFY(log().isEmpty());
    QVERIFY(SyncTask::trace().isEmpty());
    emit job.trigger(1)->trigger();
    // Only an enabled trigger on an enabled job starts the run.
    QCOMPARE(SyncTask::trace(), QStringList{QStringLiteral("a")});
    // Slots called other than by a signal do nothing.
    job.onTrigger();
    job.onTaskFinished(0);
    // The count stays at 1, from the run started by the signal.
    QCOMPARE(job.finishedCount(), 1);
}

void TestJobExecution::startSingleTask()
{
    JobRegistry registry;
    // The job has no triggers. Task "one" is disabled, its Begin lies in the future and it has no
    // uses left, so a whole-job run passes over it.
    QVERIFY(
        registry.create(JobXml::job(QStringLiteral("One"), true, true, {},
                                    {JobXml::syncTask(QStringLiteral("zero"), true),
                                     JobXml::syncTask(QStringLiteral("one"), false,
                                                      {{QStringLiteral("Begin"), QStringLiteral("2030-01-01T00:00:00")},
                                                       {QStringLiteral("UnlimitedUse"), QStringLiteral("false")},
                                                       {QStringLiteral("NumUsesLeft"), QStringLiteral("0")}}),
                                     JobXml::syncTask(QStringLiteral("two"), true)})));
    registry.start(0, -1);
    // The whole-job run started only "zero" and "two".
    QCOMPARE(registry.job(0)->finishedCount(), 2);
    const QDateTime runStart = registry.job(0)->lastRun();
    SyncTask::trace().clear();

    // The clock moves on 60 seconds, so an unchanged lastRun shows that a single-task Start does
    // not begin a new run.
    m_clock->advance(60'000);
    registry.start(0, 1);
    // Only that task, whatever its state; nothing follows it and the run's start stays.
    QCOMPARE(SyncTask::trace(), QStringList{QStringLiteral("one")});
    // The single task's end is added to the current run's counters, making 3 instead of starting
    // again from 1.
    QCOMPARE(registry.job(0)->finishedCount(), 3);
    QCOMPARE(registry.job(0)->lastRun(), runStart);
    // The forced use leaves usesLeft at 0.
    QCOMPARE(registry.job(0)->task(1)->usesLeft(), 0);

    // Task index 3, job index 1 and job index -1 are all out of range; none of these requests
    // starts anything.
    registry.start(0, 3);
    registry.start(1, 0);
    registry.start(-1, 0);
    QCOMPARE(SyncTask::trace().size(), 1);
}

void TestJobExecution::stopRequests()
{
    JobRegistry registry;
    QVERIFY(registry.create(
        JobXml::job(QStringLiteral("S"), true, false, {},
                    {JobXml::syncTask(QStringLiteral("a"), true), JobXml::syncTask(QStringLiteral("b"), false)})));
    // Reads how many Stop requests the SyncTask at that index has received.
    auto stops = [&](int task) { return static_cast<SyncTask *>(registry.job(0)->task(task))->stops(); };
    // A whole-job Stop reaches every task, including the disabled one.
    registry.stop(0, -1);
    QCOMPARE(stops(0), 1);
    QCOMPARE(stops(1), 1);
    // A single-task Stop reaches only the task at that index.
    registry.stop(0, 1);
    QCOMPARE(stops(0), 1);
    QCOMPARE(stops(1), 2);
    // Task 2 and job 1 do not exist, so these requests reach no task and the total stays at 3.
    registry.stop(0, 2);
    registry.stop(1, -1);
    QCOMPARE(stops(0) + stops(1), 3);
}

void TestJobExecution::logLinesStayOneLine()
{
    JobRegistry registry;
    // The name holds XML character references for a newline and a tab.
    QVERIFY(registry.create(JobXml::job(QStringLiteral("Two&#10;lines&#9;and tab"), true, false,
                                        {JobXml::manualTrigger()}, {JobXml::syncTask(QStringLiteral("a"), true)})));
    // The references are decoded into real control characters in the stored name.
    QCOMPARE(registry.job(0)->name(), QStringLiteral("Two\nlines\tand tab"));
    fire(registry, 0);
    // In the log, the newline and the tab each become a space, so each entry stays on one line.
    QCOMPARE(log(), (QStringList{triggerLine(QStringLiteral("TestManual"), QStringLiteral("Two lines and tab")),
                                 finishedLine(QStringLiteral("TestSync"), QStringLiteral("Two lines and tab"),
                                              QStringLiteral("0"))}));
}

void TestJobExecution::exitCodeInLogLine_data()
{
    QTest::addColumn<QString>("exit");
    QTest::addColumn<QString>("hex");
    // Each row maps the task's Exit value to the hex text in its finished line.
    QTest::newRow("0") << "0"
                       << "0";
    QTest::newRow("255") << "255"
                         << "ff";
    // Negative codes are logged as a minus sign and the hex of their magnitude: -1073741819 is
    // -0x3ffffffb. The row name, 3221225477, is the same 32 bits read as unsigned (2^32 -
    // 1073741819).
    QTest::newRow("3221225477") << "-1073741819"
                                << "-3ffffffb";
    QTest::newRow("-1") << "-1"
                        << "-1";
    // The minimum int is shown as -80000000, the magnitude 2^31, even though that value does not
    // fit in an int.
    QTest::newRow("int min") << QString::number(std::numeric_limits<int>::min()) << "-80000000";
    QTest::newRow("int max") << QString::number(std::numeric_limits<int>::max()) << "7fffffff";
}

void TestJobExecution::exitCodeInLogLine()
{
    QFETCH(QString, exit);
    QFETCH(QString, hex);
    JobRegistry registry;
    QVERIFY(
        registry.create(JobXml::job(QStringLiteral("X"), true, false, {},
                                    {JobXml::syncTask(QStringLiteral("a"), true, {{QStringLiteral("Exit"), exit}})})));
    registry.start(0, -1);
    // With no trigger, the Start request writes only the finished line.
    QCOMPARE(log(), QStringList{finishedLine(QStringLiteral("TestSync"), QStringLiteral("X"), hex)});
    // Without a Success field, a SyncTask fails on any non-zero exit.
    QCOMPARE(registry.job(0)->failedCount(), exit == QLatin1String("0") ? 0 : 1);
}

void TestJobExecution::failureFollowsTheTasksOwnVerdict_data()
{
    QTest::addColumn<QString>("exit");
    QTest::addColumn<QString>("success");
    QTest::addColumn<QString>("lastRes");
    // A program exiting with its RetS code succeeds; one that could not start fails with no exit code.
    QTest::newRow("non-zero success") << "3"
                                      << "true"
                                      << "1 / 1";
    QTest::newRow("zero failure") << "0"
                                  << "false"
                                  << "0 / 1";
    QTest::newRow("zero success") << "0"
                                  << "true"
                                  << "1 / 1";
    QTest::newRow("non-zero failure") << "255"
                                      << "false"
                                      << "0 / 1";
}

void TestJobExecution::failureFollowsTheTasksOwnVerdict()
{
    QFETCH(QString, exit);
    QFETCH(QString, success);
    JobRegistry registry;
    QVERIFY(registry.create(
        JobXml::job(QStringLiteral("V"), true, false, {},
                    {JobXml::syncTask(QStringLiteral("a"), true,
                                      {{QStringLiteral("Exit"), exit}, {QStringLiteral("Success"), success}})})));
    QFETCH(QString, lastRes);
    registry.start(0, -1);
    // On a mismatch, the whole job list text is printed to help diagnose the failure.
    QVERIFY2(registry.jobListText().contains(QStringLiteral("LastRes=\"%1\"").arg(lastRes)),
             qPrintable(registry.jobListText()));
}

void TestJobExecution::asyncInOrderRunContinuesWhenTaskEnds()
{
    JobRegistry registry;
    QVERIFY(registry.create(
        JobXml::job(QStringLiteral("A"), true, true, {JobXml::manualTrigger()},
                    {JobXml::syncTask(QStringLiteral("slow"), true, {{QStringLiteral("Defer"), QStringLiteral("1")}}),
                     JobXml::syncTask(QStringLiteral("next"), true)})));
    fire(registry, 0);
    // The in-order run waits on the running task, so "next" has not started yet.
    QCOMPARE(SyncTask::trace(), QStringList{QStringLiteral("slow")});
    QVERIFY(registry.job(0)->task(0)->isRunning());
    // The job list text reports the running task count.
    QVERIFY(registry.jobListText().contains(QLatin1String("Running=\"1\"")));
    // The task's end continues the run outside any evaluation pass.
    SyncTask::finishDeferred();
    QCOMPARE(SyncTask::trace(), (QStringList{QStringLiteral("slow"), QStringLiteral("next")}));
    QCOMPARE(registry.job(0)->finishedCount(), 2);
}

void TestJobExecution::newRunWhileEarlierTaskRuns()
{
    JobRegistry registry;
    QVERIFY(registry.create(
        JobXml::job(QStringLiteral("N"), true, true, {JobXml::manualTrigger()},
                    {JobXml::syncTask(QStringLiteral("slow"), true, {{QStringLiteral("Defer"), QStringLiteral("1")}}),
                     JobXml::syncTask(QStringLiteral("next"), true)})));
    fire(registry, 0);
    m_clock->advance(1000);
    // The second run finds its first task still running: the use is counted, nothing starts.
    fire(registry, 0);
    QCOMPARE(SyncTask::trace(), QStringList{QStringLiteral("slow")});
    QCOMPARE(registry.job(0)->finishedCount(), 0);
    // The earlier use ends into the new run's counters and continues it, being the run's task.
    SyncTask::finishDeferred();
    QCOMPARE(SyncTask::trace(), (QStringList{QStringLiteral("slow"), QStringLiteral("next")}));
    // Both ends count into the second run: the ended "slow" plus "next", which it started.
    QCOMPARE(registry.job(0)->finishedCount(), 2);
}

void TestJobExecution::removingTasksDuringInOrderRun()
{
    // The same document is created three times, at job indices 0, 1 and 2; the middle task defers.
    const QString document =
        JobXml::job(QStringLiteral("R"), true, true, {JobXml::manualTrigger()},
                    {JobXml::syncTask(QStringLiteral("zero"), true),
                     JobXml::syncTask(QStringLiteral("slow"), true, {{QStringLiteral("Defer"), QStringLiteral("1")}}),
                     JobXml::syncTask(QStringLiteral("after"), true)});
    JobRegistry registry;
    QVERIFY(registry.create(document));
    fire(registry, 0);
    QCOMPARE(SyncTask::trace(), (QStringList{QStringLiteral("zero"), QStringLiteral("slow")}));
    // A task before the running one goes: the run still follows the running task.
    registry.remove(0, 0);
    SyncTask::finishDeferred();
    QCOMPARE(SyncTask::trace(), (QStringList{QStringLiteral("zero"), QStringLiteral("slow"), QStringLiteral("after")}));

    // The running task itself goes: the run is over, and nothing of it reaches the job.
    SyncTask::trace().clear();
    QVERIFY(registry.create(document));
    fire(registry, 1);
    registry.remove(1, 1);
    SyncTask::finishDeferred();
    // "after" never starts, and only "zero" was counted.
    QCOMPARE(SyncTask::trace(), (QStringList{QStringLiteral("zero"), QStringLiteral("slow")}));
    QCOMPARE(registry.job(1)->finishedCount(), 1);

    // A task taken out while its use is open reports to nobody when the use ends.
    SyncTask::trace().clear();
    QVERIFY(registry.create(document));
    fire(registry, 2);
    // takeTask hands the task to the test through the unique_ptr while its deferred use is still
    // open.
    std::unique_ptr<TaskBase> taken = registry.job(2)->takeTask(1);
    QVERIFY(taken);
    SyncTask::finishDeferred();
    QVERIFY(!taken->isRunning());
    // The task's end is not counted for the job and does not start "after".
    QCOMPARE(registry.job(2)->finishedCount(), 1);
    QCOMPARE(SyncTask::trace(), (QStringList{QStringLiteral("zero"), QStringLiteral("slow")}));
}

void TestJobExecution::longInOrderRunIsNotRecursive()
{
    // The longest job there may be, run on a small stack: one level of recursion per task
    // would overflow it.
    const int count = int(JobDocument::MaxItems);
    QStringList tasks;
    tasks.reserve(count);
    for (int i = 0; i < count; ++i)
        tasks << JobXml::syncTask(QString::number(i), true);
    const QString document = JobXml::job(QStringLiteral("Long"), true, true, {}, tasks);
    bool created = false;
    int finished = 0;
    // The registry is built inside the thread so that the whole run happens on the small stack.
    // The results come out through captured variables and are checked only after the thread is
    // joined.
    std::unique_ptr<QThread> thread(QThread::create([&] {
        JobRegistry registry;
        created = registry.create(document);
        if (!created)
            return;
        registry.start(0, -1);
        finished = registry.job(0)->finishedCount();
    }));
    // A 1 MiB stack; the test expects a run that recurses once per task to overflow it.
    thread->setStackSize(1024 * 1024);
    thread->start();
    QVERIFY(thread->wait(60000));
    QVERIFY(created);
    QCOMPARE(SyncTask::trace().size(), count);
    // The last tag shows the run went through every task in order.
    QCOMPARE(SyncTask::trace().constLast(), QString::number(count - 1));
    QCOMPARE(finished, count);
}

void TestJobExecution::jobRemovedDuringPassIsSkipped()
{
    JobRegistry registry;
    QVERIFY(registry.create(JobXml::job(QStringLiteral("Remover"), true, false, {JobXml::manualTrigger()},
                                        {JobXml::syncTask(QStringLiteral("remove"), true)})));
    QVERIFY(registry.create(JobXml::job(QStringLiteral("Gone"), true, false, {JobXml::manualTrigger()},
                                        {JobXml::syncTask(QStringLiteral("never"), true)})));
    QVERIFY(registry.create(JobXml::job(QStringLiteral("Stays"), true, false, {JobXml::manualTrigger()},
                                        {JobXml::syncTask(QStringLiteral("stays"), true)})));
    manual(registry, 1, 0)->fireAtNextCheck();
    manual(registry, 2, 0)->fireAtNextCheck();
    // The hook runs whenever a SyncTask runs. While job 0's task runs, it removes job 1 and
    // appends a new job in the middle of the pass.
    SyncTask::hook() = [&](SyncTask *task) {
        if (task->attributes().value(QStringLiteral("Tag")) == QLatin1String("remove")) {
            registry.remove(1, -1);
            registry.create(JobXml::job(QStringLiteral("New"), true, false, {JobXml::manualTrigger()}, {}));
        }
    };
    fire(registry, 0);
    // The pass skips the removed job "Gone" even though its trigger was armed, and still reaches
    // "Stays".
    QCOMPARE(SyncTask::trace(), (QStringList{QStringLiteral("remove"), QStringLiteral("stays")}));
    // After the removal, "Stays" moves to index 1 and "New" takes index 2.
    QCOMPARE(registry.names(),
             (QStringList{QStringLiteral("Remover"), QStringLiteral("Stays"), QStringLiteral("New")}));
    // A job created during the pass waits for the next one.
    QCOMPARE(manual(registry, 2, 0)->checks(), 0);
}

void TestJobExecution::passUsesOneInstant()
{
    JobRegistry registry;
    for (int i = 0; i < 3; ++i)
        QVERIFY(registry.create(JobXml::job(QStringLiteral("J"), true, false,
                                            {JobXml::manualTrigger(), JobXml::manualTrigger()},
                                            {JobXml::syncTask(QStringLiteral("a"), true)})));
    // Every task moves the clock on; the triggers after it still see the pass's instant.
    SyncTask::hook() = [&](SyncTask *) { m_clock->advance(5000); };
    manual(registry, 0, 0)->fireAtNextCheck();
    manual(registry, 1, 1)->fireAtNextCheck();
    // The context is taken once and passed to the whole pass.
    const EvaluationContext context = EvaluationContext::fromClock();
    registry.evaluate(context);
    for (int i = 0; i < 3; ++i) {
        for (int t = 0; t < 2; ++t)
            QCOMPARE(manual(registry, i, t)->lastCheckNowMs(), context.nowMs);
    }
    QCOMPARE(SyncTask::trace().size(), 2);
}

void TestJobExecution::realProgramCountsBySuccess()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Builds a task running /bin/sh with the given arguments; RetS is the exit code counted as
    // success.
    const auto program = [](const QString &args, const QString &retS) {
        return JobXml::task(QStringLiteral("RunProgram"), {{QStringLiteral("Enabled"), QStringLiteral("true")},
                                                           {QStringLiteral("UnlimitedUse"), QStringLiteral("true")},
                                                           {QStringLiteral("Path"), QStringLiteral("/bin/sh")},
                                                           {QStringLiteral("Args"), args},
                                                           {QStringLiteral("RetS"), retS}});
    };
    // This path inside a fresh temporary directory does not exist, so the program cannot start.
    const QString missing = JobXml::task(QStringLiteral("RunProgram"),
                                         {{QStringLiteral("Enabled"), QStringLiteral("true")},
                                          {QStringLiteral("UnlimitedUse"), QStringLiteral("true")},
                                          {QStringLiteral("Path"), dir.filePath(QStringLiteral("no-such-program"))}});
    JobRegistry registry;
    QVERIFY(registry.create(JobXml::job(QStringLiteral("Real"), true, true, {},
                                        {program(QStringLiteral("-c 'exit 3'"), QStringLiteral("3")), missing,
                                         program(QStringLiteral("-c 'exit 3'"), QString())})));
    JobServer *job = registry.job(0);
    // The program tasks end asynchronously. In an in-order run, the end of the last task means all
    // three are done.
    QSignalSpy last(job->task(2), &TaskBase::finished);
    registry.start(0, -1);
    QVERIFY(last.wait(10'000));

    QCOMPARE(job->finishedCount(), 3);
    // Exit 3 with RetS 3 succeeded; the program that never started and exit 3 against RetS 0 failed.
    QCOMPARE(job->failedCount(), 2);
    QVERIFY(job->task(0)->lastUseSuccess());
    QVERIFY(!job->task(1)->lastUseSuccess());
    QVERIFY(!job->task(2)->lastUseSuccess());
    const QString text = log().join(QLatin1Char('\n'));
    // Only the two programs that exited write [0x3]; the one that never started has no exit code
    // in its line.
    QCOMPARE(text.count(u"Task finished \u00b4RunProgram\u00b4 in \u00b4Real\u00b4 [0x3]"), 2);
    // LastRes shows 1 success out of 3 finished.
    QVERIFY(registry.jobListText().contains(QLatin1String("LastRes=\"1 / 3\"")));
}

void TestJobExecution::cutOffProgramIsLoggedWithItsJob_data()
{
    QTest::addColumn<bool>("serviceStops");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QStringList>("trace");
    // A stopping service starts nothing more; a time limit ends one task of the run.
    QTest::newRow("service stops") << true << "ended because the service stopped" << QStringList();
    QTest::newRow("time limit") << false << "ended by its time limit" << QStringList{QStringLiteral("next")};
}

void TestJobExecution::cutOffProgramIsLoggedWithItsJob()
{
    QFETCH(bool, serviceStops);
    QFETCH(QString, how);
    QFETCH(QStringList, trace);
    JobRegistry registry;
    QVERIFY(registry.create(JobXml::job(
        QStringLiteral("Cut"), true, true, {},
        {JobXml::task(QStringLiteral("RunProgram"),
                      {{QStringLiteral("Enabled"), QStringLiteral("true")},
                       {QStringLiteral("UnlimitedUse"), QStringLiteral("true")},
                       {QStringLiteral("Path"), QStringLiteral("/bin/sh")},
                       {QStringLiteral("Args"), QStringLiteral("-c 'exec sleep 60'")},
                       {QStringLiteral("TimeLimitValue"), serviceStops ? QStringLiteral("0") : QStringLiteral("1")}}),
         JobXml::syncTask(QStringLiteral("next"), true)})));
    JobServer *job = registry.job(0);
    QSignalSpy finished(job->task(0), &TaskBase::finished);
    registry.start(0, -1);
    // The program is still running right after Start returns, because program tasks end
    // asynchronously.
    QVERIFY(registry.hasRunningTasks());
    if (serviceStops)
        registry.interruptPrograms();
    QVERIFY(finished.wait(10'000));

    QVERIFY(!registry.hasRunningTasks());
    const QStringList lines = log();
    // The cut-off line must be followed directly by the task's finished line, logged with exit
    // code 0x8f.
    QCOMPARE(lines.mid(lines.indexOf(line(QStringLiteral("Task \u00b4RunProgram\u00b4 in \u00b4Cut\u00b4 ") + how)), 2),
             (QStringList{line(QStringLiteral("Task \u00b4RunProgram\u00b4 in \u00b4Cut\u00b4 ") + how),
                          finishedLine(QStringLiteral("RunProgram"), QStringLiteral("Cut"), QStringLiteral("8f"))}));
    // A program that was cut off counts as failed.
    QCOMPARE(job->failedCount(), 1);
    QCOMPARE(SyncTask::trace(), trace);
    if (serviceStops) {
        // After a service stop, neither a whole-job Start nor a single-task Start runs anything,
        // so the trace stays unchanged.
        registry.start(0, -1);
        registry.start(0, 1);
        QCOMPARE(SyncTask::trace(), trace);
    }
}

// Runs the tests under a QCoreApplication, without a GUI; the .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestJobExecution)
#include "TestJobExecution.moc"
