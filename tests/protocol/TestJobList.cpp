/*
 * Checks the job list in both directions: the exact text the writer builds, the values the reader
 * gets back from it, lenient reading of odd or cut-off input, and cutting a list down to a length
 * limit. The writer is used as a sequence of calls: beginList, then for each job beginJob, its
 * appendTask calls and endJob, then endList, all appending to one string. The reader is pulled job
 * by job with nextJob, and each job's tasks with nextTask, and finish is called once at the end.
 * The describe helpers turn each read job or task into one short line, so a whole reading compares
 * as a string list.
 */
#include "protocol/JobListReader.h"
#include "protocol/JobListWriter.h"
#include "protocol/ResponseBuilder.h"

#include <QTest>
#include <QXmlStreamReader>

namespace {

// Each field gets a letter prefix so a failing comparison shows which field differs, and booleans
// print as 0 or 1. A task of type T that is enabled and nothing else prints as "T e1 p0 x0 r0 []
// s0".
QString describe(const TaskStatus &task)
{
    return QStringLiteral("%1 e%2 p%3 x%4 r%5 [%6] s%7")
        .arg(task.type)
        .arg(int(task.enabled))
        .arg(int(task.performed))
        .arg(task.exitCode)
        .arg(int(task.running))
        .arg(task.lastRun)
        .arg(int(task.succeeded));
}

QString describe(const JobStatus &job)
{
    // The first placeholder is empty for a named job and "(no name)" otherwise, so an empty name
    // given as Name='' prints as nothing, not as "(no name)". Two-argument arg calls fill both
    // placeholders in a single pass, so a name that itself holds "%3" is not substituted again.
    return QStringLiteral("%1%2 e%3 t%4 [%5] [%6] %7/%8")
        .arg(job.hasName ? QString() : QStringLiteral("(no name)"), job.name)
        .arg(int(job.enabled))
        .arg(job.triggerState)
        .arg(job.nextRun, job.lastRun)
        .arg(job.succeededTasks)
        .arg(job.finishedTasks);
}

// Reads text with the reader's loop, one line per job and per task; "!" marks where an
// error was seen, "#" ends a text that was whole.
QStringList readAll(const QString &text)
{
    // The reader is built over the whole text and looks for the list itself, even inside a
    // Response.
    JobListReader reader(text);
    if (!reader.hasJobList())
        return {QStringLiteral("(no list)")};
    QStringList lines;
    // One job and one task object are reused, so each call must fill them completely for the lines
    // to be right.
    JobStatus job;
    TaskStatus task;
    while (reader.nextJob(job)) {
        lines << describe(job);
        // The tasks of the current job are read before the next nextJob call, so every task line
        // follows its own job.
        while (reader.nextTask(task))
            lines << QStringLiteral("  ") + describe(task);
        // The error is checked after that job's tasks, so "!" lands right after the job in which
        // reading broke off.
        if (reader.hasError())
            lines << QStringLiteral("!");
    }
    if (reader.finish())
        lines << QStringLiteral("#");
    return lines;
}

QString twoJobs()
{
    QString out;
    JobListWriter::beginList(out);
    // The third argument says whether tasks follow. With true the Job element stays open and
    // endJob closes it. With false the element is self-closed, and endJob must get the same false
    // so it adds nothing.
    JobListWriter::beginJob(
        out, {u"Back & 'up' <1>", true, 3, u"2024-03-05T22:00:00", QDateTime(QDate(2024, 3, 4), QTime(22, 0, 5)), 1, 2},
        true);
    // This task is disabled yet written as running, and its exit code is negative, to check that
    // each flag is written on its own.
    JobListWriter::appendTask(
        out, {u"RunProgram", true, true, -2, true, QDateTime(QDate(2024, 3, 4), QTime(22, 0, 6)), false});
    // A task that was not performed keeps its last run time and success here. The expected text
    // shows that the writer leaves out Performed and ExitCode for it and writes LastRun and
    // LastRes empty.
    JobListWriter::appendTask(
        out, {u"Shutdown", false, false, 7, false, QDateTime(QDate(2024, 3, 4), QTime(22, 0, 7)), true});
    JobListWriter::endJob(out, true);
    // An invalid QDateTime is written as an empty LastRun, and zero counts still give "0 / 0".
    JobListWriter::beginJob(out, {u"Idle", false, 0, u"", QDateTime(), 0, 0}, false);
    JobListWriter::endJob(out, false);
    JobListWriter::endList(out);
    return out;
}

} // namespace

// The job list of every "Refresh" answer: written straight from the jobs' state by the
// service, read job by job by the clients.
class TestJobList : public QObject
{
    Q_OBJECT

private slots:
    void writtenExactly();
    void readsWhatWasWritten();
    void whatATaskActsOnAndItsUsesGoAcross();
    void recentResults_data();
    void recentResults();
    void quietJobs_data();
    void quietJobs();
    void read_data();
    void read();
    void unreadTasksAreSkipped();
    void readsFromAReaderInAMessage();
    void truncatedKeepsWholeJobsInFront_data();
    void truncatedKeepsWholeJobsInFront();
};

void TestJobList::writtenExactly()
{
    // Attributes are double-quoted, and the four XML specials in the name are escaped. Each job
    // and each task ends with a newline, and tasks are indented by one space. A job's LastRes is
    // "succeeded / finished", here 1 of 2.
    QCOMPARE(twoJobs(),
             QStringLiteral(
                 "<JobList><Job Name=\"Back &amp; &apos;up&apos; &lt;1&gt;\" Enabled=\"1\" TriggerState=\"3\" "
                 "NextRun=\"2024-03-05T22:00:00\" LastRun=\"2024-03-04T22:00:05\" LastRes=\"1 / 2\">\n"
                 " <Task Type=\"RunProgram\" Enabled=\"1\" Performed=\"1\" ExitCode=\"-2\" Running=\"1\" "
                 "LastRun=\"2024-03-04T22:00:06\" LastRes=\"0\"/>\n"
                 " <Task Type=\"Shutdown\" Enabled=\"0\" Running=\"0\" LastRun=\"\" LastRes=\"\"/>\n"
                 "</Job>\n"
                 "<Job Name=\"Idle\" Enabled=\"0\" TriggerState=\"0\" NextRun=\"\" LastRun=\"\" LastRes=\"0 / 0\"/>\n"
                 "</JobList>"));
    // An empty list has no newline between its two tags, 19 characters in all.
    QString empty;
    JobListWriter::beginList(empty);
    JobListWriter::endList(empty);
    QCOMPARE(empty, QStringLiteral("<JobList></JobList>"));
}

void TestJobList::whatATaskActsOnAndItsUsesGoAcross()
{
    QString out;
    JobListWriter::beginList(out);
    JobListWriter::beginJob(
        out, {u"A", true, 7, u"", QDateTime(), 0, 0, u"ProcessState", u"", u"", u"a & b", u"1"}, true);
    // The aggregate's trailing fields are usedUp, path, args and processName, as the reads below
    // confirm. The args hold double quotes and angle brackets to check their escaping.
    JobListWriter::appendTask(out, {u"RunProgram", false, true, 0, false, QDateTime(QDate(2024, 3, 4), QTime(22, 0)),
                                    true, true, u"/usr/bin/rsync", u"-a \"/home/\" <b>", u""});
    JobListWriter::appendTask(out, {u"EndProcess", true, false, 0, false, QDateTime(), false, false, u"", u"", u"x y"});
    JobListWriter::endJob(out, true);
    JobListWriter::endList(out);
    // Each is written only where it says something, so that lists without them stay as they were.
    QVERIFY(out.contains(
        QStringLiteral(" UsedUp=\"1\" Path=\"/usr/bin/rsync\" Args=\"-a &quot;/home/&quot; &lt;b&gt;\"/>")));
    QVERIFY(out.contains(QStringLiteral("LastRes=\"\" ProcessName=\"x y\"/>")));
    // A false usedUp writes nothing, so the one occurrence belongs to the first task.
    QCOMPARE(out.count(QStringLiteral("UsedUp")), 1);

    JobListReader reader(out);
    JobStatus job;
    TaskStatus task;
    QVERIFY(reader.nextJob(job));
    QCOMPARE(job.triggerState, 7u);
    QCOMPARE(job.waitsFor, QStringLiteral("ProcessState"));
    QCOMPARE(job.process, QStringLiteral("a & b"));
    QCOMPARE(job.condition, 1);
    // The two empty job fields between WaitsFor and Process are not written at all. Condition is
    // written from the string "1" and read back as the number 1.
    QVERIFY(out.contains(QStringLiteral("LastRes=\"0 / 0\" WaitsFor=\"ProcessState\" Process=\"a &amp; b\" "
                                        "Condition=\"1\">")));
    QVERIFY(reader.nextTask(task));
    QVERIFY(task.usedUp);
    QCOMPARE(task.path, QStringLiteral("/usr/bin/rsync"));
    QCOMPARE(task.args, QStringLiteral("-a \"/home/\" <b>"));
    QCOMPARE(task.processName, QString());
    QVERIFY(reader.nextTask(task));
    QVERIFY(!task.usedUp);
    QCOMPARE(task.path, QString());
    QCOMPARE(task.processName, QStringLiteral("x y"));
    // After the last task of an open job, nextTask reports false.
    QVERIFY(!reader.nextTask(task));
}

void TestJobList::recentResults_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<QString>("recent");
    QTest::addColumn<qint64>("lastUse");
    // Recent is a string of 0 and 1 marks. LastUse is read as a number and has no attribute in
    // most rows, where it reads as 0.
    QTest::newRow("as written") << "Recent='0110' LastUse='42'" << "0110" << qint64(42);
    // Thirty-one marks, a leading 0 then thirty 1s, come back as the last thirty. The newest marks
    // therefore stand at the end, and the oldest is dropped.
    QTest::newRow("only the newest thirty") << "Recent='0" + QString(30, u'1') + "'" << QString(30, u'1') << qint64(0);
    // A single mark other than 0 or 1 drops the whole string, and a negative LastUse reads as 0.
    QTest::newRow("a mark that is no result") << "Recent='01x1' LastUse='-3'" << "" << qint64(0);
    // A LastUse too large for qint64 reads as 0 instead of wrapping.
    QTest::newRow("a number too large") << "Recent='' LastUse='99999999999999999999'" << "" << qint64(0);
}

void TestJobList::recentResults()
{
    QFETCH(QString, attributes);
    QFETCH(QString, recent);
    QFETCH(qint64, lastUse);
    // The row's attributes are spliced into a one-job list; the reader accepts single quotes.
    JobListReader reader(QStringLiteral("<JobList><Job Name='A' %1/></JobList>").arg(attributes));
    JobStatus job;
    QVERIFY(reader.nextJob(job));
    QCOMPARE(job.recentResults, recent);
    QCOMPARE(job.lastUseId, lastUse);

    // Written only when there is something to say, and read back as written.
    QString out;
    JobListWriter::beginList(out);
    JobListWriter::Job written{u"A", true, 1, u"", QDateTime(), 0, 0};
    written.recentResults = recent;
    written.lastUseId = lastUse;
    JobListWriter::beginJob(out, written, false);
    JobListWriter::endList(out);
    // Recent is written only when non-empty and LastUse only when positive, so rows read as 0
    // produce no LastUse at all.
    QCOMPARE(out.contains(QStringLiteral("Recent=")), !recent.isEmpty());
    QCOMPARE(out.contains(QStringLiteral("LastUse=")), lastUse > 0);
    JobListReader again(out);
    QVERIFY(again.nextJob(job));
    QCOMPARE(job.recentResults, recent);
    QCOMPARE(job.lastUseId, lastUse);
}

void TestJobList::quietJobs_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<bool>("quiet");
    // Quiet is true only for exactly "1". Unlike Performed, where "01" reads as 1, here "01" reads
    // as false.
    QTest::newRow("not said") << "" << false;
    QTest::newRow("said") << "Quiet='1'" << true;
    QTest::newRow("said off") << "Quiet='0'" << false;
    QTest::newRow("anything but 1") << "Quiet='yes'" << false;
    QTest::newRow("a number that is not plainly 1") << "Quiet='01'" << false;
}

void TestJobList::quietJobs()
{
    QFETCH(QString, attributes);
    QFETCH(bool, quiet);
    JobListReader reader(QStringLiteral("<JobList><Job Name='A' %1/></JobList>").arg(attributes));
    JobStatus job;
    QVERIFY(reader.nextJob(job));
    QCOMPARE(job.quiet, quiet);

    // A job that wants notices reads exactly as before the attribute existed.
    QString out;
    JobListWriter::beginList(out);
    JobListWriter::Job written{u"A", true, 1, u"", QDateTime(), 0, 0};
    written.lastUseId = 7;
    written.quiet = quiet;
    JobListWriter::beginJob(out, written, false);
    JobListWriter::endList(out);
    // LastUse stands before Quiet, and a false Quiet writes nothing, leaving the text identical to
    // a job without the flag.
    QCOMPARE(out, QStringLiteral("<JobList><Job Name=\"A\" Enabled=\"1\" TriggerState=\"1\" NextRun=\"\" "
                                 "LastRun=\"\" LastRes=\"0 / 0\" LastUse=\"7\"%1/>\n</JobList>")
                          .arg(quiet ? QStringLiteral(" Quiet=\"1\"") : QString()));
    JobListReader again(out);
    QVERIFY(again.nextJob(job));
    QCOMPARE(job.quiet, quiet);
    QCOMPARE(job.lastUseId, qint64(7));
}

void TestJobList::readsWhatWasWritten()
{
    // The list travels inside a Refresh response, and the reader finds it there. The Shutdown task
    // reads p0, x0, an empty run and s0 because the writer left those values out. The job's "1 /
    // 2" is split back into 1 and 2.
    QCOMPARE(readAll(ResponseBuilder::refresh(1, 2, 3, 4, twoJobs())),
             QStringList({"Back & 'up' <1> e1 t3 [2024-03-05T22:00:00] [2024-03-04T22:00:05] 1/2",
                          "  RunProgram e1 p1 x-2 r1 [2024-03-04T22:00:06] s0", "  Shutdown e0 p0 x0 r0 [] s0",
                          "Idle e0 t0 [] [] 0/0", "#"}));
}

void TestJobList::read_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");

    // With no attributes a job counts as enabled but nameless, and every number is 0. An empty
    // Task element still yields a task line.
    QTest::newRow("nothing there: enabled, no name")
        << "<JobList><Job><Task/></Job></JobList>"
        << QStringList{"(no name) e1 t0 [] [] 0/0", "   e1 p0 x0 r0 [] s0", "#"};
    // Enabled counts only as exactly 1, so "2" and "yes" are off. Unparsable numbers read as 0,
    // while "01" for Performed reads as 1. The job's " 3 /4" tolerates blanks and gives 3 of 4,
    // and "7" without a slash gives 0 of 0.
    QTest::newRow("enabled only when 1, numbers leniently")
        << "<JobList><Job Name='' Enabled='2' TriggerState='x' LastRes=' 3 /4'><Task Type='T' Enabled='yes' "
           "Performed='01' ExitCode='abc' LastRes='1'/></Job><Job Name='b' Enabled='1' LastRes='7'/></JobList>"
        << QStringList{" e0 t0 [] [] 3/4", "  T e0 p1 x0 r0 [] s1", "b e1 t0 [] [] 0/0", "#"};
    // Unknown elements are skipped with all their content, at list level and at job level. Task
    // elements inside a foreign element or inside another Task are never reported.
    QTest::newRow("foreign elements skipped, and what is inside a task")
        << "<JobList><Note/><Job Name='a'><Note><Task Type='Deep'/></Note><Task Type='T'><Task Type='Inner'/></Task>"
           "</Job><Other/></JobList>"
        << QStringList{"a e1 t0 [] [] 0/0", "  T e1 p0 x0 r0 [] s0", "#"};
    // The first JobList in document order is taken, even nested in another element. A later list
    // is ignored, and the text still counts as whole.
    QTest::newRow("the first list, wherever it stands")
        << "<Response><Cpu Value='1'/><x><JobList><Job Name='a'/></JobList></x><JobList><Job Name='later'/>"
           "</JobList></Response>"
        << QStringList{"a e1 t0 [] [] 0/0", "#"};
    // The second task breaks off mid-tag. The whole first task is still delivered, followed by "!"
    // and no "#".
    QTest::newRow("cut off in a task") << "<Response><JobList><Job Name='X'><Task Type='Standby'/><Ta"
                                       << QStringList{"X e1 t0 [] [] 0/0", "  Standby e1 p0 x0 r0 [] s0", "!"};
    // A text cut right after a complete job gives that job and no "!", but finish reports the text
    // as not whole.
    QTest::newRow("cut off after a job") << "<Response><JobList><Job Name='X'/>" << QStringList{"X e1 t0 [] [] 0/0"};
    // Broken markup after the list's end still makes finish fail, so finish judges the rest of the
    // text too.
    QTest::newRow("broken after the list")
        << "<Response><JobList><Job Name='X'/></JobList></Oops>" << QStringList{"X e1 t0 [] [] 0/0"};
    QTest::newRow("no list") << "<Response Type='Refresh'/>" << QStringList{"(no list)"};
    QTest::newRow("not XML") << "JobList" << QStringList{"(no list)"};
}

void TestJobList::read()
{
    QFETCH(QString, text);
    QTEST(readAll(text), "lines");
}

void TestJobList::unreadTasksAreSkipped()
{
    // The pull reader never fills job.tasks. Tasks left unread by nextTask are skipped by the next
    // nextJob.
    JobListReader reader(twoJobs());
    JobStatus job;
    QVERIFY(reader.nextJob(job));
    QCOMPARE(job.name, QStringLiteral("Back & 'up' <1>"));
    QVERIFY(job.tasks.isEmpty());
    QVERIFY(reader.nextJob(job));
    QCOMPARE(job.name, QStringLiteral("Idle"));
    TaskStatus task;
    // The Idle job was written self-closed, so it has no task to read.
    QVERIFY(!reader.nextTask(task));
    QVERIFY(!reader.nextJob(job));
    QVERIFY(reader.finish());
}

void TestJobList::readsFromAReaderInAMessage()
{
    const QString message = ResponseBuilder::refresh(1, 2, 3, 4, twoJobs());
    QXmlStreamReader xml(message);
    // The caller positions its own QXmlStreamReader on the JobList start tag. The QVERIFY ends the
    // test on Invalid, so a missing list cannot loop forever.
    while (!(xml.isStartElement() && xml.name() == u"JobList"))
        QVERIFY(xml.readNext() != QXmlStreamReader::Invalid);
    // Unlike the pull reader, readAll gathers every job with its tasks into job.tasks.
    const std::optional<QList<JobStatus>> jobs = JobListReader::readAll(xml);
    QVERIFY(jobs);
    QCOMPARE(jobs->size(), 2);
    QCOMPARE(jobs->at(0).tasks.size(), 2);
    // The first job counts as running, and it holds the task written with Running set. The second
    // job has no tasks.
    QVERIFY(jobs->at(0).isRunning());
    QVERIFY(!jobs->at(1).isRunning());
    // The reader is left on the list's end tag, for the message's reader to go on.
    QVERIFY(xml.isEndElement());
    QCOMPARE(xml.name(), QStringLiteral("JobList"));
    xml.readNext();
    QVERIFY(xml.isEndElement());
    QCOMPARE(xml.name(), QStringLiteral("Response"));

    // Half the message still holds the list's start tag but cuts inside the list. readAll then
    // returns nothing at all rather than the jobs before the cut.
    QXmlStreamReader cut(message.left(message.size() / 2));
    while (!(cut.isStartElement() && cut.name() == u"JobList"))
        QVERIFY(cut.readNext() != QXmlStreamReader::Invalid);
    QVERIFY(!JobListReader::readAll(cut));
}

void TestJobList::truncatedKeepsWholeJobsInFront_data()
{
    // Negative values are sentinels that the test turns into limits based on the built list;
    // others are used as given.
    QTest::addColumn<int>("maxLength"); // -1: the whole list's length
    QTest::addColumn<int>("kept");
    QTest::newRow("fits") << -1 << 3;
    QTest::newRow("one short of the whole") << -2 << 2;
    QTest::newRow("room for just one") << -3 << 1;
    // A limit of 30 is above the empty list's 19 characters but below any job.
    QTest::newRow("room for none") << 30 << 0;
    QTest::newRow("less than the list's own tags") << 5 << 0;
}

void TestJobList::truncatedKeepsWholeJobsInFront()
{
    QFETCH(int, maxLength);
    QFETCH(int, kept);
    QString list;
    JobListWriter::beginList(list);
    // The second name needs escaping, so its written text is longer than the name. Each job has
    // one Standby task and is left open for it.
    for (const char *name : {"first", "second <&>", "third"}) {
        JobListWriter::Job job;
        const QString jobName = QString::fromLatin1(name);
        job.name = jobName;
        JobListWriter::beginJob(list, job, true);
        JobListWriter::Task task;
        task.type = u"Standby";
        JobListWriter::appendTask(list, task);
        JobListWriter::endJob(list, true);
    }
    JobListWriter::endList(list);
    // -3: exactly the first job and the closing tag.
    const qsizetype firstJobEnd = list.indexOf(QStringLiteral("\n<Job ")) + 1;
    const qsizetype limit = maxLength == -1   ? list.size()
                            : maxLength == -2 ? list.size() - 1
                            : maxLength == -3 ? firstJobEnd + 10
                                              : maxLength;

    // The count starts at -1 so the comparison proves that truncated wrote it.
    qsizetype keptJobs = -1;
    const QString cut = JobListWriter::truncated(list, limit, &keptJobs);
    QCOMPARE(keptJobs, qsizetype(kept));
    // The cut never exceeds the limit, except that a limit below 19 still yields the empty list's
    // own tags.
    QVERIFY(cut.size() <= qMax<qsizetype>(limit, 19));
    QXmlStreamReader xml(cut);
    int jobs = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("Job"))
            ++jobs;
    }
    // Whatever is cut must remain well-formed XML, with only whole jobs in it.
    QVERIFY2(!xml.hasError(), qPrintable(cut));
    QCOMPARE(jobs, kept);
    // jobCount counted over the cut text agrees with the count truncated reported.
    QCOMPARE(JobListWriter::jobCount(cut), qsizetype(kept));
    if (maxLength == -1)
        QCOMPARE(cut, list);
}

QTEST_GUILESS_MAIN(TestJobList)
#include "TestJobList.moc"
