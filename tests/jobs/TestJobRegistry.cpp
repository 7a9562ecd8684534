/*
 * Tests for JobRegistry, the in-memory list of jobs, using jobs built from XML documents with the
 * JobXml helpers. The tests cover how names are made unique, replacing a job through its OldName
 * attribute, and removing and toggling by (job, task) position, where task -1 means the job
 * itself. They also check the job list text, which statusAttributes parses back into attribute
 * maps. Before each test, init resets the shared EventLog and SyncTask state and installs a fresh
 * FakeClock at 10:00, so every expected time follows from that clock. Each test builds its own
 * registry and observes the modified signal through a QSignalSpy.
 */
#include "jobs/JobRegistry.h"
#include "jobs/JobServer.h"
#include "tasks/TaskBase.h"
#include "triggers/TriggerBase.h"

#include "FakeClock.h"
#include "JobXml.h"
#include "ManualTrigger.h"
#include "SyncTask.h"

#include "base/EventLog.h"
#include "platform/Platform.h"
#include "platform/WakeTimer.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <unistd.h>
#include <QXmlStreamReader>

// The job list in memory: names, positions, replace and remove, and the job list text.
class TestJobRegistry : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before any test, unlike init and cleanup, which wrap every test function and
    // every data row.
    void initTestCase();
    void init();
    void cleanup();
    void namesAreMadeUnique();
    void rejectedDocumentsAreNotAdded();
    // QTest pairs each _data slot with the slot of the same name and runs that slot once per row
    // added here.
    void replace_data();
    void replace();
    void replaceStartsAfresh();
    void jobDocumentPositions();
    void removeJobsAndTasks();
    void toggleJobAndTask();
    void emptyJobList();
    void jobListShape();
    void jobListTriggerState_data();
    void jobListTriggerState();
    void jobListTaskAttributes();
    void jobListSaysWhichJobsWantNoNotices_data();
    void jobListSaysWhichJobsWantNoNotices();
    void jobListSaysWhatATaskDoesAndWhenItIsUsedUp();
    void lastResultNeverReadsNegative();
    void modifiedIsAnnounced();
    void anArmedWakeAlarmOutlivesAnEditThatKeepsIt_data();
    void anArmedWakeAlarmOutlivesAnEditThatKeepsIt();
    void taskFinishedNamesTheAccountItRanAs();

private:
    // An enabled job (the second argument) with no triggers and no tasks, used where only the name
    // or position matters.
    static QString simpleJob(const QString &name) { return JobXml::job(name, true, false, {}, {}); }
    // The attributes of the status element of job `position` (task -1) or of one of its tasks.
    static QMap<QString, QString> statusAttributes(const QString &jobList, int position, int task = -1);

    // Owned by the fixture, made anew in init and dropped in cleanup. jobListTaskAttributes shows
    // that the registry stamps LastRun with this clock's time.
    std::unique_ptr<FakeClock> m_clock;
};

// Registers the test trigger and task kinds, whose names appear in documents and job lists as
// TestManual and TestSync, so that documents using them can be built into jobs.
void TestJobRegistry::initTestCase()
{
    ManualTrigger::registerKind();
    SyncTask::registerKind();
}

void TestJobRegistry::init()
{
    // Clears the log so the tests that filter todayLines see only lines written during the current
    // test.
    EventLog::instance().reset();
    SyncTask::reset();
    // A fixed start of 10:00 makes derived times predictable; for example, a 10-minute countdown
    // yields a NextRun of 10:10:00.
    m_clock = std::make_unique<FakeClock>(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
}

void TestJobRegistry::cleanup()
{
    m_clock.reset();
}

QMap<QString, QString> TestJobRegistry::statusAttributes(const QString &jobList, int position, int task)
{
    // Walks the text with a streaming reader instead of comparing strings, so attribute order and
    // whitespace in the list do not matter to the callers.
    QXmlStreamReader reader(jobList);
    QMap<QString, QString> result;
    if (!reader.readNextStartElement() || reader.name() != QLatin1String("JobList"))
        return result;
    int jobIndex = 0;
    while (reader.readNextStartElement()) {
        // The post-increment compares the current index before advancing it. For position 1, the
        // first Job is skipped whole and the second one is read.
        if (jobIndex++ != position) {
            reader.skipCurrentElement();
            continue;
        }
        // A negative task index selects the Job element's own attributes and ignores its children.
        if (task < 0) {
            for (const QXmlStreamAttribute &attribute : reader.attributes())
                result.insert(attribute.name().toString(), attribute.value().toString());
            return result;
        }
        int taskIndex = 0;
        // Every child element of the chosen Job counts as a task, in document order. Children
        // before the wanted index are skipped whole, so their own children are never counted.
        while (reader.readNextStartElement()) {
            if (taskIndex++ == task) {
                for (const QXmlStreamAttribute &attribute : reader.attributes())
                    result.insert(attribute.name().toString(), attribute.value().toString());
                return result;
            }
            reader.skipCurrentElement();
        }
        return result;
    }
    return result;
}

// Each clash with an existing name appends one more '#', and the comparison is case-sensitive, so
// "backup" stays as it is. Documents without a Name get "Unknown Job Name", which is made unique
// the same way.
void TestJobRegistry::namesAreMadeUnique()
{
    JobRegistry registry;
    QVERIFY(registry.create(simpleJob(QStringLiteral("Backup"))));
    QVERIFY(registry.create(simpleJob(QStringLiteral("Backup"))));
    QVERIFY(registry.create(simpleJob(QStringLiteral("Backup"))));
    QVERIFY(registry.create(simpleJob(QStringLiteral("backup"))));
    QVERIFY(registry.create(QStringLiteral("<Job/>")));
    QVERIFY(registry.create(QStringLiteral("<Job/>")));
    QCOMPARE(registry.names(), (QStringList{QStringLiteral("Backup"), QStringLiteral("Backup#"),
                                            QStringLiteral("Backup##"), QStringLiteral("backup"),
                                            QStringLiteral("Unknown Job Name"), QStringLiteral("Unknown Job Name#")}));
    QCOMPARE(registry.count(), 6);
    QCOMPARE(registry.job(1)->name(), QStringLiteral("Backup#"));
    // Positions outside 0..count-1 return a null JobServer pointer rather than failing.
    QVERIFY(!registry.job(6));
    QVERIFY(!registry.job(-1));
}

// A document that is not well-formed, whose root is not Job, or that is empty is refused. A
// refusal adds nothing and emits no modified signal.
void TestJobRegistry::rejectedDocumentsAreNotAdded()
{
    JobRegistry registry;
    QSignalSpy modified(&registry, &JobRegistry::modified);
    QVERIFY(!registry.create(QStringLiteral("<Job Name='x'>")));
    QVERIFY(!registry.create(QStringLiteral("<Task Name='x'/>")));
    QVERIFY(!registry.create(QString()));
    QCOMPARE(registry.count(), 0);
    QCOMPARE(modified.count(), 0);
}

// replace finds its target by an exact, case-sensitive match of OldName and keeps the target's
// position. The new name is made unique against the other jobs, so renaming A to B leaves "B#" at
// position 0. Renaming B to C leaves "C#" at position 1.
void TestJobRegistry::replace_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<bool>("replaced");
    QTest::addColumn<QStringList>("names");

    // The registry holds A, B, C; A's document had one task.
    const auto doc = [](const QString &name, const QString &oldName) {
        // The sixth argument adds the OldName attribute through which replace finds the job to
        // overwrite.
        return JobXml::job(name, false, false, {}, {}, QStringLiteral(" OldName='%1'").arg(oldName));
    };
    QTest::newRow("same name") << doc("A", "A") << true << QStringList{"A", "B", "C"};
    QTest::newRow("new name") << doc("D", "A") << true << QStringList{"D", "B", "C"};
    QTest::newRow("name of another job") << doc("B", "A") << true << QStringList{"B#", "B", "C"};
    QTest::newRow("name of another job, twice") << doc("C", "B") << true << QStringList{"A", "C#", "C"};
    QTest::newRow("no such OldName") << doc("Z", "Nobody") << false << QStringList{"A", "B", "C"};
    QTest::newRow("OldName case differs") << doc("Z", "a") << false << QStringList{"A", "B", "C"};
    QTest::newRow("no OldName") << simpleJob("Z") << false << QStringList{"A", "B", "C"};
    // Dropping the last three characters leaves the document not well-formed.
    QTest::newRow("not well-formed") << doc("Z", "A").chopped(3) << false << QStringList{"A", "B", "C"};
    QTest::newRow("root is not Job") << "<Jobs OldName='A'/>" << false << QStringList{"A", "B", "C"};
    // Without a Name, the replacement still succeeds and takes the fallback name, exactly as
    // create does.
    QTest::newRow("no Name") << "<Job OldName='B'/>" << true << QStringList{"A", "Unknown Job Name", "C"};
}

void TestJobRegistry::replace()
{
    QFETCH(QString, document);
    QFETCH(bool, replaced);
    QFETCH(QStringList, names);

    JobRegistry registry;
    QVERIFY(registry.create(
        JobXml::job(QStringLiteral("A"), true, false, {}, {JobXml::syncTask(QStringLiteral("a"), true)})));
    QVERIFY(registry.create(simpleJob(QStringLiteral("B"))));
    QVERIFY(registry.create(simpleJob(QStringLiteral("C"))));
    // Keeps the original JobServer pointers so a refused replace can be shown to leave the very
    // same objects in place.
    const QList<JobServer *> before{registry.job(0), registry.job(1), registry.job(2)};

    QSignalSpy modified(&registry, &JobRegistry::modified);
    QCOMPARE(registry.replace(document), replaced);
    QCOMPARE(registry.names(), names);
    // A successful replace announces exactly one change; a refused one announces none.
    QCOMPARE(modified.count(), replaced ? 1 : 0);
    if (!replaced) {
        for (int i = 0; i < 3; ++i)
            QCOMPARE(registry.job(i), before[i]);
        QCOMPARE(registry.job(0)->taskCount(), 1);
    }
    // OldName is never written.
    for (int i = 0; i < registry.count(); ++i)
        QVERIFY(!registry.jobDocument(i).contains(QLatin1String("OldName")));
}

// Replacing a job builds it fresh from the new document. The run count and last run of the old job
// are not carried over, and the task's uses come from the new NumUsesLeft of 4.
void TestJobRegistry::replaceStartsAfresh()
{
    JobRegistry registry;
    QVERIFY(registry.create(JobXml::job(QStringLiteral("A"), true, false, {JobXml::manualTrigger()},
                                        {JobXml::syncTask(QStringLiteral("a"), true)})));
    // Task -1 starts the whole job. With SyncTask, the run has finished by the time start returns,
    // as the next line shows.
    registry.start(0, -1);
    QCOMPARE(registry.job(0)->finishedCount(), 1);
    QVERIFY(registry.job(0)->lastRun().isValid());

    QVERIFY(registry.replace(JobXml::job(
        QStringLiteral("A"), true, false, {},
        {JobXml::syncTask(QStringLiteral("new"), false, {{QStringLiteral("NumUsesLeft"), QStringLiteral("4")}})},
        QStringLiteral(" OldName='A'"))));
    JobServer *job = registry.job(0);
    QCOMPARE(job->finishedCount(), 0);
    QVERIFY(!job->lastRun().isValid());
    // The replacement document lists no triggers, so the old manual trigger is gone as well.
    QCOMPARE(job->triggerCount(), 0);
    QCOMPARE(job->task(0)->usesLeft(), 4);
    QVERIFY(!job->task(0)->isUsed());
}

// jobDocument returns an empty string for any position without a job, including on an empty
// registry. For a valid position it returns the job's own toXml, which is written with double
// quotes and a newline after the start tag.
void TestJobRegistry::jobDocumentPositions()
{
    JobRegistry registry;
    QCOMPARE(registry.jobDocument(0), QString());
    QVERIFY(registry.create(simpleJob(QStringLiteral("One"))));
    QVERIFY(registry.create(simpleJob(QStringLiteral("Two"))));
    QCOMPARE(registry.jobDocument(-1), QString());
    QCOMPARE(registry.jobDocument(2), QString());
    QVERIFY(registry.jobDocument(1).startsWith(QLatin1String("<Job Name=\"Two\">\n")));
    QCOMPARE(registry.jobDocument(0), registry.job(0)->toXml());
}

// remove(job, -1) deletes a job and remove(job, task) deletes one task. Positions that name
// nothing are ignored without a signal. The final count of 5 is two task removals plus three job
// removals; the last call on the empty registry adds nothing.
void TestJobRegistry::removeJobsAndTasks()
{
    JobRegistry registry;
    QVERIFY(registry.create(
        JobXml::job(QStringLiteral("A"), true, false, {}, {JobXml::syncTask(QStringLiteral("a"), true)})));
    QVERIFY(registry.create(
        JobXml::job(QStringLiteral("B"), true, false, {},
                    {JobXml::syncTask(QStringLiteral("b0"), true), JobXml::syncTask(QStringLiteral("b1"), true),
                     JobXml::syncTask(QStringLiteral("b2"), true)})));
    QVERIFY(registry.create(simpleJob(QStringLiteral("C"))));
    QSignalSpy modified(&registry, &JobRegistry::modified);

    // Positions that name nothing change nothing.
    registry.remove(3, -1);
    registry.remove(-1, -1);
    // Job A has one task, so task 1 does not exist, and job C has no tasks at all.
    registry.remove(0, 1);
    registry.remove(2, 0);
    QCOMPARE(registry.count(), 3);
    QCOMPARE(registry.job(0)->taskCount(), 1);
    QCOMPARE(modified.count(), 0);

    registry.remove(0, 0);
    QCOMPARE(registry.job(0)->taskCount(), 0);
    registry.remove(1, 1);
    QCOMPARE(registry.job(1)->taskCount(), 2);
    // Removing b1 shifts b2 down to index 1. Its Tag attribute carries the name passed to
    // syncTask.
    QCOMPARE(registry.job(1)->task(1)->attributes().value(QStringLiteral("Tag")), QStringLiteral("b2"));
    QCOMPARE(modified.count(), 2);

    registry.remove(0, -1);
    QCOMPARE(registry.names(), (QStringList{QStringLiteral("B"), QStringLiteral("C")}));
    registry.remove(1, -1);
    registry.remove(0, -1);
    QCOMPARE(registry.count(), 0);
    registry.remove(0, -1);
    QCOMPARE(modified.count(), 5);
}

// The task starts disabled with UnlimitedUse false and NumUsesSet 4. Toggling it on restores its
// uses left to 4. Toggling the job leaves its triggers' own enabled state untouched.
void TestJobRegistry::toggleJobAndTask()
{
    JobRegistry registry;
    QVERIFY(registry.create(JobXml::job(QStringLiteral("A"), true, false, {JobXml::manualTrigger()},
                                        {JobXml::syncTask(QStringLiteral("a"), false,
                                                          {{QStringLiteral("UnlimitedUse"), QStringLiteral("false")},
                                                           {QStringLiteral("NumUsesSet"), QStringLiteral("4")}})})));
    JobServer *job = registry.job(0);
    registry.toggle(0, -1);
    QVERIFY(!job->isEnabled());
    // The triggers keep their state.
    QVERIFY(job->trigger(0)->isEnabled());
    registry.toggle(0, -1);
    QVERIFY(job->isEnabled());

    registry.toggle(0, 0);
    QVERIFY(job->task(0)->isEnabled());
    QCOMPARE(job->task(0)->usesLeft(), 4);
    // Out-of-range positions change nothing; the asserts below show both flags unchanged.
    registry.toggle(0, 1);
    registry.toggle(1, -1);
    registry.toggle(-1, 0);
    QVERIFY(job->isEnabled());
    QVERIFY(job->task(0)->isEnabled());
}

void TestJobRegistry::emptyJobList()
{
    JobRegistry registry;
    // Even with no jobs, the root is written as an explicit start and end tag, not as a
    // self-closing element.
    QCOMPARE(registry.jobListText(), QStringLiteral("<JobList></JobList>"));
}

// The list has no whitespace inside the root before the first Job. Each Job's tasks are on their
// own lines with one space of indent, and a job without tasks becomes a self-closing element. The
// name arrives as already escaped XML and is written back escaped. A task never run has empty
// LastRun and LastRes and no Performed or ExitCode. The second task gets Performed and ExitCode -3
// from its LastExitCode, and LastRun from its LastUse.
void TestJobRegistry::jobListShape()
{
    JobRegistry registry;
    QVERIFY(registry.create(
        JobXml::job(QStringLiteral("Q&amp;A &quot;1&quot;"), false, false, {},
                    {JobXml::syncTask(QStringLiteral("a"), true),
                     JobXml::syncTask(QStringLiteral("b"), false,
                                      {{QStringLiteral("LastUse"), QStringLiteral("2024-03-01T07:00:00")},
                                       {QStringLiteral("LastExitCode"), QStringLiteral("-3")}})})));
    QVERIFY(registry.create(simpleJob(QStringLiteral("Empty"))));
    QCOMPARE(
        registry.jobListText(),
        QStringLiteral("<JobList>"
                       "<Job Name=\"Q&amp;A &quot;1&quot;\" Enabled=\"0\" TriggerState=\"0\" NextRun=\"\" LastRun=\"\" "
                       "LastRes=\"0 / 0\">\n"
                       " <Task Type=\"TestSync\" Enabled=\"1\" Running=\"0\" LastRun=\"\" LastRes=\"\"/>\n"
                       " <Task Type=\"TestSync\" Enabled=\"0\" Performed=\"1\" ExitCode=\"-3\" Running=\"0\" "
                       "LastRun=\"2024-03-01T07:00:00\" LastRes=\"0\"/>\n"
                       "</Job>\n"
                       "<Job Name=\"Empty\" Enabled=\"1\" TriggerState=\"0\" NextRun=\"\" LastRun=\"\" "
                       "LastRes=\"0 / 0\"/>\n"
                       "</JobList>"));
}

// Quiet="1" appears only when NotifyOnFailure is explicitly false. An absent, true or empty field
// leaves the attribute out entirely.
void TestJobRegistry::jobListSaysWhichJobsWantNoNotices_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("quiet");
    QTest::newRow("not in the document") << QString() << QString();
    QTest::newRow("wanted") << "<NotifyOnFailure>true</NotifyOnFailure>" << QString();
    QTest::newRow("empty") << "<NotifyOnFailure/>" << QString();
    QTest::newRow("not wanted") << "<NotifyOnFailure>false</NotifyOnFailure>" << "1";
}

void TestJobRegistry::jobListSaysWhichJobsWantNoNotices()
{
    QFETCH(QString, field);
    QFETCH(QString, quiet);
    // Splices the given fields in before the closing Main tag. By default it adds OldName so
    // replace can find the job; create passes an empty string instead.
    const auto document = [](const QString &main, const QString &extraAttributes = QStringLiteral(" OldName='Nightly'")) {
        return JobXml::job(QStringLiteral("Nightly"), true, false, {}, {}, extraAttributes)
            .replace(QStringLiteral("</Main>"), main + QStringLiteral("</Main>"));
    };
    JobRegistry registry;
    QVERIFY(registry.create(document(field, QString())));
    QCOMPARE(statusAttributes(registry.jobListText(), 0).value(QStringLiteral("Quiet")), quiet);
    // Whoever edits the job later, the next list says what it chose then.
    QVERIFY(registry.replace(document(QStringLiteral("<NotifyOnFailure>false</NotifyOnFailure>"))));
    QCOMPARE(statusAttributes(registry.jobListText(), 0).value(QStringLiteral("Quiet")), QStringLiteral("1"));
    QVERIFY(registry.replace(document(field)));
    QCOMPARE(statusAttributes(registry.jobListText(), 0).value(QStringLiteral("Quiet")), quiet);
    QCOMPARE(statusAttributes(registry.jobListText(), 0).contains(QStringLiteral("Quiet")), !quiet.isEmpty());
}

// Each row pairs a set of triggers with the expected TriggerState and NextRun. Among the enabled
// countdowns, 10 minutes from 10:00 gives 10:10, which beats the 2-hour one at 12:00. The disabled
// schedule at 10:05 is ignored even though it is earlier. A disabled job, a job with no triggers,
// or one with only condition triggers gives an empty NextRun.
void TestJobRegistry::jobListTriggerState_data()
{
    QTest::addColumn<bool>("jobEnabled");
    QTest::addColumn<QStringList>("triggers");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("nextRun");

    const QString countdown =
        JobXml::trigger(QStringLiteral("Countdown"), {{QStringLiteral("Enabled"), QStringLiteral("true")},
                                                      {QStringLiteral("Minutes"), QStringLiteral("10")},
                                                      {QStringLiteral("UnlimitedUse"), QStringLiteral("true")}});
    const QString laterCountdown =
        JobXml::trigger(QStringLiteral("Countdown"), {{QStringLiteral("Enabled"), QStringLiteral("true")},
                                                      {QStringLiteral("Hours"), QStringLiteral("2")},
                                                      {QStringLiteral("UnlimitedUse"), QStringLiteral("true")}});
    const QString disabledSchedule =
        JobXml::trigger(QStringLiteral("ScheduleTime"), {{QStringLiteral("Enabled"), QStringLiteral("false")},
                                                         {QStringLiteral("Mode"), QStringLiteral("1")},
                                                         {QStringLiteral("Date"), QStringLiteral("2024-03-05")},
                                                         {QStringLiteral("Time"), QStringLiteral("10:05:00")}});
    const QString disabledProcess =
        JobXml::trigger(QStringLiteral("ProcessState"), {{QStringLiteral("Enabled"), QStringLiteral("false")},
                                                         {QStringLiteral("Process"), QStringLiteral("nothing")}});
    // A manual trigger marked with Condition 1, used to show the state an enabled condition
    // trigger yields.
    const QString enabledManualCondition = JobXml::manualTrigger({{QStringLiteral("Condition"), QStringLiteral("1")}});

    QTest::newRow("no triggers") << true << QStringList{} << "0"
                                 << "";
    QTest::newRow("countdown and disabled schedule")
        << true << QStringList{disabledSchedule, laterCountdown, countdown} << "1"
        << "2024-03-05T10:10:00";
    QTest::newRow("plus a disabled process trigger")
        << true << QStringList{countdown, disabledSchedule, disabledProcess} << "3"
        << "2024-03-05T10:10:00";
    QTest::newRow("only a disabled condition trigger") << true << QStringList{disabledProcess} << "2"
                                                       << "";
    QTest::newRow("enabled condition trigger") << true << QStringList{enabledManualCondition} << "3"
                                               << "";
    QTest::newRow("disabled job") << false << QStringList{countdown, disabledProcess} << "3"
                                  << "";
    // Off after its last use, which the client shows as no runs left rather than as switched off.
    const QString usedUp = JobXml::trigger(QStringLiteral("TestManual"),
                                           {{QStringLiteral("Enabled"), QStringLiteral("false")},
                                            {QStringLiteral("UnlimitedUse"), QStringLiteral("false")},
                                            {QStringLiteral("NumUsesSet"), QStringLiteral("1")},
                                            {QStringLiteral("NumUsesLeft"), QStringLiteral("0")},
                                            {QStringLiteral("LastTriggerEvent"), QStringLiteral("2024-03-04T22:00:00")}});
    QTest::newRow("used-up trigger") << true << QStringList{usedUp} << "4"
                                     << "";
    QTest::newRow("used-up trigger beside a countdown") << true << QStringList{usedUp, countdown} << "5"
                                                        << "2024-03-05T10:10:00";
}

// The job's Enabled attribute is written as 1 or 0, not as the true or false of the document.
void TestJobRegistry::jobListTriggerState()
{
    QFETCH(bool, jobEnabled);
    QFETCH(QStringList, triggers);
    JobRegistry registry;
    QVERIFY(registry.create(JobXml::job(QStringLiteral("J"), jobEnabled, false, triggers, {})));
    const auto status = statusAttributes(registry.jobListText(), 0);
    QCOMPARE(status.value(QStringLiteral("Enabled")), jobEnabled ? QStringLiteral("1") : QStringLiteral("0"));
    QTEST(status.value(QStringLiteral("TriggerState")), "state");
    QTEST(status.value(QStringLiteral("NextRun")), "nextRun");
    // NextRun is always present, even when empty, which the value check alone cannot show.
    QVERIFY(status.contains(QStringLiteral("NextRun")));
}

// With one task succeeding, one exiting with code 2 and one disabled, the job's LastRes reads "1 /
// 2". The disabled task never runs, so it has no Performed or ExitCode, and its LastRun and
// LastRes are present but empty.
void TestJobRegistry::jobListTaskAttributes()
{
    JobRegistry registry;
    QVERIFY(registry.create(
        JobXml::job(QStringLiteral("T"), true, false, {},
                    {JobXml::syncTask(QStringLiteral("ok"), true),
                     JobXml::syncTask(QStringLiteral("bad"), true, {{QStringLiteral("Exit"), QStringLiteral("2")}}),
                     JobXml::syncTask(QStringLiteral("idle"), false)})));
    // Moving the clock before start shows that the run's timestamps come from the fake clock, down
    // to the second.
    m_clock->set(QDateTime(QDate(2024, 3, 5), QTime(11, 30, 15)));
    registry.start(0, -1);
    const QString list = registry.jobListText();

    const auto job = statusAttributes(list, 0);
    QCOMPARE(job.value(QStringLiteral("LastRun")), QStringLiteral("2024-03-05T11:30:15"));
    QCOMPARE(job.value(QStringLiteral("LastRes")), QStringLiteral("1 / 2"));

    const auto ok = statusAttributes(list, 0, 0);
    QCOMPARE(ok.value(QStringLiteral("Performed")), QStringLiteral("1"));
    QCOMPARE(ok.value(QStringLiteral("ExitCode")), QStringLiteral("0"));
    QCOMPARE(ok.value(QStringLiteral("LastRun")), QStringLiteral("2024-03-05T11:30:15"));
    QCOMPARE(ok.value(QStringLiteral("LastRes")), QStringLiteral("1"));
    QCOMPARE(ok.value(QStringLiteral("Running")), QStringLiteral("0"));

    const auto bad = statusAttributes(list, 0, 1);
    QCOMPARE(bad.value(QStringLiteral("ExitCode")), QStringLiteral("2"));
    QCOMPARE(bad.value(QStringLiteral("LastRes")), QStringLiteral("0"));

    const auto idle = statusAttributes(list, 0, 2);
    QCOMPARE(idle.value(QStringLiteral("Enabled")), QStringLiteral("0"));
    QVERIFY(!idle.contains(QStringLiteral("Performed")));
    QVERIFY(!idle.contains(QStringLiteral("ExitCode")));
    QCOMPARE(idle.value(QStringLiteral("LastRun")), QString());
    QCOMPARE(idle.value(QStringLiteral("LastRes")), QString());
    QVERIFY(idle.contains(QStringLiteral("LastRes")));
}

// Path, Args and ProcessName appear on a task's element only when its document has them.
// UsedUp="1" appears only on a task that spent its last use by running. A task saved with zero
// uses left but never run counts as switched off, not used up.
void TestJobRegistry::jobListSaysWhatATaskDoesAndWhenItIsUsedUp()
{
    JobRegistry registry;
    const JobXml::Fields once{{QStringLiteral("UnlimitedUse"), QStringLiteral("false")},
                              {QStringLiteral("NumUsesSet"), QStringLiteral("1")},
                              {QStringLiteral("NumUsesLeft"), QStringLiteral("1")},
                              {QStringLiteral("Path"), QStringLiteral("/usr/bin/rsync")},
                              {QStringLiteral("Args"), QStringLiteral("-a /home/ /backup/")}};
    const JobXml::Fields offByUser{{QStringLiteral("UnlimitedUse"), QStringLiteral("false")},
                                   {QStringLiteral("NumUsesSet"), QStringLiteral("1")},
                                   {QStringLiteral("NumUsesLeft"), QStringLiteral("0")},
                                   {QStringLiteral("ProcessName"), QStringLiteral("firefox")}};
    QVERIFY(registry.create(JobXml::job(QStringLiteral("T"), true, false, {},
                                        {JobXml::syncTask(QStringLiteral("once"), true, once),
                                         JobXml::syncTask(QStringLiteral("never used"), false, offByUser)})));
    auto task = [&registry](int i) { return statusAttributes(registry.jobListText(), 0, i); };
    QCOMPARE(task(0).value(QStringLiteral("Path")), QStringLiteral("/usr/bin/rsync"));
    QCOMPARE(task(0).value(QStringLiteral("Args")), QStringLiteral("-a /home/ /backup/"));
    QVERIFY(!task(0).contains(QStringLiteral("ProcessName")));
    QCOMPARE(task(1).value(QStringLiteral("ProcessName")), QStringLiteral("firefox"));
    QVERIFY(!task(0).contains(QStringLiteral("UsedUp")));
    // Never used: switched off by the user, not used up.
    QVERIFY(!task(1).contains(QStringLiteral("UsedUp")));

    // The task allowed one use runs once and then ends disabled with UsedUp set.
    registry.start(0, -1);
    QCOMPARE(task(0).value(QStringLiteral("Enabled")), QStringLiteral("0"));
    QCOMPARE(task(0).value(QStringLiteral("UsedUp")), QStringLiteral("1"));
    QVERIFY(!task(1).contains(QStringLiteral("UsedUp")));

    // Switched on again, it has its use back.
    registry.toggle(0, 0);
    QCOMPARE(task(0).value(QStringLiteral("Enabled")), QStringLiteral("1"));
    QVERIFY(!task(0).contains(QStringLiteral("UsedUp")));

    // A job that waits for a condition says which: its first enabled condition trigger's.
    const auto waiting = [](bool enabled, const QString &mark) {
        return JobXml::trigger(QStringLiteral("TestManual"),
                               {{QStringLiteral("Enabled"), enabled ? QStringLiteral("true") : QStringLiteral("false")},
                                {QStringLiteral("UnlimitedUse"), QStringLiteral("true")},
                                {QStringLiteral("Condition"), QStringLiteral("1")},
                                {QStringLiteral("ThresholdMark"), mark}});
    };
    QVERIFY(registry.create(JobXml::job(QStringLiteral("W"), true, false, {waiting(false, "10"), waiting(true, "90")},
                                        {JobXml::syncTask(QStringLiteral("t"), true)})));
    const auto job = statusAttributes(registry.jobListText(), 1);
    QCOMPARE(job.value(QStringLiteral("WaitsFor")), QStringLiteral("TestManual"));
    QCOMPARE(job.value(QStringLiteral("ThresholdMark")), QStringLiteral("90"));
    QCOMPARE(job.value(QStringLiteral("Condition")), QStringLiteral("1"));
    // Process is absent because the waiting trigger is a manual one, not a process trigger.
    QVERIFY(!job.contains(QStringLiteral("Process")));
    QVERIFY(!statusAttributes(registry.jobListText(), 0).contains(QStringLiteral("WaitsFor")));
}

// A stored LastResult of 2 loads as two failures, yet LastRes still reads "0 / 0". A negative
// value such as -4 also reads "0 / 0" rather than going below zero.
void TestJobRegistry::lastResultNeverReadsNegative()
{
    // Only the failures of the last run are kept in a document; the finished count is not.
    JobRegistry registry;
    QVERIFY(registry.create(QStringLiteral("<Job Name='R'><Stats><LastResult>2</LastResult></Stats></Job>")));
    QVERIFY(registry.create(QStringLiteral("<Job Name='S'><Stats><LastResult>-4</LastResult></Stats></Job>")));
    QCOMPARE(registry.job(0)->failedCount(), 2);
    QCOMPARE(statusAttributes(registry.jobListText(), 0).value(QStringLiteral("LastRes")), QStringLiteral("0 / 0"));
    QCOMPARE(statusAttributes(registry.jobListText(), 1).value(QStringLiteral("LastRes")), QStringLiteral("0 / 0"));
}

// Only changes announce modified. An evaluation with nothing due, building the list, and reading a
// document emit nothing. Toggles, a trigger firing, a manual start and a replace each emit, and
// the replace emits exactly once.
void TestJobRegistry::modifiedIsAnnounced()
{
    JobRegistry registry;
    QSignalSpy modified(&registry, &JobRegistry::modified);
    QVERIFY(registry.create(JobXml::job(QStringLiteral("M"), true, false, {JobXml::manualTrigger()},
                                        {JobXml::syncTask(QStringLiteral("a"), true)})));
    QCOMPARE(modified.count(), 1);

    // Nothing changes, nothing is announced.
    registry.evaluate(EvaluationContext::fromClock());
    registry.jobListText();
    registry.jobDocument(0);
    QCOMPARE(modified.count(), 1);

    registry.toggle(0, 0);
    QVERIFY(modified.count() >= 2);
    // The second toggle puts the task back, so the firing below still runs it.
    registry.toggle(0, 0);
    modified.clear();

    // A firing: the trigger's record and the run's last run and task record.
    qobject_cast<ManualTrigger *>(registry.job(0)->trigger(0))->fireAtNextCheck();
    registry.evaluate(EvaluationContext::fromClock());
    QCOMPARE(registry.job(0)->finishedCount(), 1);
    QVERIFY(modified.count() >= 1);
    modified.clear();

    registry.start(0, 0);
    QVERIFY(modified.count() >= 1);
    modified.clear();

    QVERIFY(registry.replace(JobXml::job(QStringLiteral("M"), true, false, {}, {}, QStringLiteral(" OldName='M'"))));
    QCOMPARE(modified.count(), 1);
}

namespace {

// Shared, by reference, by every CountingWakeTimer. alive is constructions minus destructions, and
// armed is the number of armAt calls.
struct WakeAlarms
{
    int alive = 0;
    int armed = 0;
};

class CountingWakeTimer : public WakeTimer
{
public:
    explicit CountingWakeTimer(WakeAlarms &alarms) : m_alarms(alarms) { ++m_alarms.alive; }
    ~CountingWakeTimer() override { --m_alarms.alive; }
    // Always reports success, so arming never fails within these tests.
    bool armAt(const QDateTime &) override
    {
        ++m_alarms.armed;
        return true;
    }

private:
    WakeAlarms &m_alarms;
};

// A WakeUp task document that is enabled, has unlimited uses, and carries the given WakeUpTime
// text.
QString wakeUpTask(const QString &time)
{
    return JobXml::task(QStringLiteral("WakeUp"), {{QStringLiteral("Enabled"), QStringLiteral("true")},
                                                   {QStringLiteral("UnlimitedUse"), QStringLiteral("true")},
                                                   {QStringLiteral("WakeUpTime"), time}});
}

} // namespace

// The armed alarm survives only when the replacement still has a WakeUp task at the same time.
// "07:30" counts the same as "07:30:00", and renaming the job makes no difference.
void TestJobRegistry::anArmedWakeAlarmOutlivesAnEditThatKeepsIt_data()
{
    QTest::addColumn<QString>("edit"); // the new job's tasks, or "remove task" / "remove job"
    QTest::addColumn<bool>("kept");
    QTest::newRow("renamed, same time") << "07:30:00" << true;
    QTest::newRow("same time, other form") << "07:30" << true;
    QTest::newRow("other time") << "08:00:00" << false;
    QTest::newRow("no wake-up task") << "" << false;
    QTest::newRow("task removed") << "remove task" << false;
    QTest::newRow("job removed") << "remove job" << false;
}

void TestJobRegistry::anArmedWakeAlarmOutlivesAnEditThatKeepsIt()
{
    QFETCH(QString, edit);
    QFETCH(bool, kept);
    WakeAlarms alarms;
    // Every wake timer the platform creates during this test counts into alarms. The scope guard
    // clears the factory again even when a QVERIFY returns early.
    Platform::setWakeTimerFactory([&] { return std::make_unique<CountingWakeTimer>(alarms); });
    const auto uninstall = qScopeGuard([] { Platform::setWakeTimerFactory(nullptr); });

    JobRegistry registry;
    QVERIFY(registry.create(JobXml::job(QStringLiteral("Morning"), true, false, {}, {wakeUpTask("07:30:00")})));
    // Starting the job arms one alarm, which is the only arming expected for the whole test.
    registry.start(0, -1);
    QCOMPARE(alarms.alive, 1);
    QVERIFY(registry.job(0)->task(0)->wakeAlarm().isValid());

    if (edit == QLatin1String("remove task")) {
        registry.remove(0, 0);
    } else if (edit == QLatin1String("remove job")) {
        registry.remove(0, -1);
    } else {
        // An empty edit means the replacement has only a sync task. Otherwise the WakeUp task
        // follows the sync task, which puts it at index 1.
        const QStringList tasks = edit.isEmpty() ? QStringList{JobXml::syncTask(QStringLiteral("t"), true)}
                                                 : QStringList{JobXml::syncTask(QStringLiteral("t"), true),
                                                               wakeUpTask(edit)};
        QVERIFY(registry.replace(
            JobXml::job(QStringLiteral("Early"), true, false, {}, tasks, QStringLiteral(" OldName='Morning'"))));
    }
    QCOMPARE(alarms.alive, kept ? 1 : 0);
    // A kept alarm is handed over and not re-armed, so armed stays at 1 either way.
    QCOMPARE(alarms.armed, 1);
    if (kept)
        QVERIFY(registry.job(0)->task(1)->wakeAlarm().isValid());
    // A dropped alarm logs one cancellation. It names the old time and the job's old name, even
    // when the job was renamed to Early.
    const QStringList cancelled = EventLog::instance().todayLines().filter(QStringLiteral("Wake-up alarm of"));
    QCOMPARE(cancelled.size(), kept ? 0 : 1);
    if (!kept)
        QVERIFY2(cancelled.constFirst().endsWith(QStringLiteral("07:30:00 cancelled in \u00b4Morning\u00b4")),
                 qPrintable(cancelled.constFirst()));
}

// The first task runs as the account "nobody" and the second names no account. Its log line must
// then end without the "as" part, and the lines keep task order.
void TestJobRegistry::taskFinishedNamesTheAccountItRanAs()
{
    if (::geteuid() != 0)
        QSKIP("switching accounts needs root");
    const auto program = [](const QString &account) {
        return JobXml::task(QStringLiteral("RunProgram"), {{QStringLiteral("Enabled"), QStringLiteral("true")},
                                                           {QStringLiteral("UnlimitedUse"), QStringLiteral("true")},
                                                           {QStringLiteral("Path"), QStringLiteral("/bin/true")},
                                                           {QStringLiteral("RunAs"), account}});
    };
    JobRegistry registry;
    QVERIFY(registry.create(
        JobXml::job(QStringLiteral("Backup"), true, true, {}, {program(QStringLiteral("nobody")), program(QString())})));
    registry.start(0, -1);
    // Polls the event loop until both lines appear, since the finished lines may be logged after
    // start returns.
    QTRY_COMPARE(EventLog::instance().todayLines().filter(QStringLiteral("Task finished")).size(), 2);
    const QStringList finished = EventLog::instance().todayLines().filter(QStringLiteral("Task finished"));
    QVERIFY2(finished.at(0).endsWith(QStringLiteral("in \u00b4Backup\u00b4 [0x0] as \u00b4nobody\u00b4")),
             qPrintable(finished.at(0)));
    QVERIFY2(finished.at(1).endsWith(QStringLiteral("in \u00b4Backup\u00b4 [0x0]")), qPrintable(finished.at(1)));
}

// Supplies main with a QCoreApplication rather than a GUI one. The moc include is needed because
// the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestJobRegistry)
#include "TestJobRegistry.moc"
