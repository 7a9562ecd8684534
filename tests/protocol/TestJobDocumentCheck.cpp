/*
 * Tests JobDocumentCheck::check, which reads the text of a job document and reports findings, each
 * with a line, a severity and a message. The helpers build documents from small strings at fixed
 * lines, and options fixes the clock and the set of existing programs so that results do not
 * depend on the machine. Each findings row expects one rendered line among the findings, and
 * expects the report to hold errors exactly when that line is an error. noDocumentIsOneError
 * covers text that is not a job document at all.
 */
#include "protocol/JobDocumentCheck.h"

#include <QTest>

namespace {

using Severity = JobDocumentCheck::Severity;

// A job that runs hourly a program that exists: no findings. Its trigger stands on line 4,
// its task on line 7, Main on line 2.
const QString GoodMain = QStringLiteral("<Main><Enabled>true</Enabled></Main>");
// Enabled, with unlimited use and an hourly countdown, so the trigger can fire and yields no
// warning.
const QString GoodTrigger = QStringLiteral(
    "<Trigger Type=\"Countdown\"><Enabled>true</Enabled><UnlimitedUse>true</UnlimitedUse><Hours>1</Hours></Trigger>");
// Runs /bin/true, a program that options reports as present.
const QString GoodTask = QStringLiteral(
    "<Task Type=\"RunProgram\"><Enabled>true</Enabled><UnlimitedUse>true</UnlimitedUse><Path>/bin/true</Path></Task>");

// QString::arg with three strings fills %1 to %3 in one pass, so a % in an inserted part is not
// substituted again; an empty part still leaves its line, so the line numbers hold for every row.
QString job(const QString &main = GoodMain, const QString &trigger = GoodTrigger, const QString &task = GoodTask)
{
    return QStringLiteral("<Job Name=\"T\">\n %1\n <TriggerList>\n  %2\n </TriggerList>\n <TaskList>\n  %3\n"
                          " </TaskList>\n</Job>\n")
        .arg(main, trigger, task);
}

// Enabled and unlimited, so any finding comes from the given fields, not from use counts.
QString trigger(const QString &type, const QString &fields)
{
    return QStringLiteral("<Trigger Type=\"%1\"><Enabled>true</Enabled><UnlimitedUse>true</UnlimitedUse>%2</Trigger>")
        .arg(type, fields);
}

QString task(const QString &type, const QString &fields)
{
    return QStringLiteral("<Task Type=\"%1\"><Enabled>true</Enabled><UnlimitedUse>true</UnlimitedUse>%2</Task>")
        .arg(type, fields);
}

// Fixes now so that Expire and one-time dates in the rows are judged against a known moment and
// not against the clock of the test machine.
JobDocumentCheck::Options options()
{
    JobDocumentCheck::Options options;
    options.now = QDateTime(QDate(2026, 6, 1), QTime(12, 0));
    // The machine the job is meant for has these programs and no others.
    options.programExists = [](const QString &program) {
        return program == QLatin1String("/bin/true") || program == QLatin1String("logger");
    };
    return options;
}

// Renders each finding as "line: severity: message"; any severity other than Error prints as
// warning.
QStringList rendered(const JobDocumentCheck::Report &report)
{
    QStringList lines;
    for (const JobDocumentCheck::Finding &finding : report.findings)
        lines << QStringLiteral("%1: %2: %3")
                     .arg(finding.line)
                     .arg(finding.severity == Severity::Error ? QStringLiteral("error") : QStringLiteral("warning"),
                          finding.message);
    return lines;
}

} // namespace

// What a person gets told about a job document written by hand, line by line.
class TestJobDocumentCheck : public QObject
{
    Q_OBJECT

private slots:
    void goodJobHasNoFindings();
    void findings_data();
    void findings();
    void noDocumentIsOneError();
};

void TestJobDocumentCheck::goodJobHasNoFindings()
{
    const JobDocumentCheck::Report report = JobDocumentCheck::check(job(), options());
    QVERIFY(report.isJobDocument);
    QCOMPARE(rendered(report), QStringList());
    // Every kind with fields that work, and a document as the service writes one.
    const QString all =
        job(QStringLiteral("<Main><Enabled>true</Enabled><RunTasksInOrder>false</RunTasksInOrder>"
                           "<NotifyOnFailure>false</NotifyOnFailure><OnFailure>logger</OnFailure>"
                           "<OnFailureArgs>-t vsl failed</OnFailureArgs></Main>"
                           "<Stats><LastRun>2026-05-01T10:00:00</LastRun><LastResult>0</LastResult></Stats>"),
            trigger(QStringLiteral("ScheduleTime"),
                    QStringLiteral("<Mode>0</Mode><Time>07:00</Time><Day1>true</Day1><Day7>false</Day7>"
                                   "<LastTriggerEvent></LastTriggerEvent><NumUsesLeft>1</NumUsesLeft>")) +
                trigger(QStringLiteral("NetUsage"),
                        QStringLiteral("<ThresholdMark>5</ThresholdMark><ThresholdSide>1</ThresholdSide>"
                                       "<TimeValue>5</TimeValue><TimeUnit>1</TimeUnit>")) +
                trigger(QStringLiteral("ProcessState"),
                        QStringLiteral("<Process>a/b</Process><Condition>1</Condition><OneSuffice>TRUE</OneSuffice>")),
            task(QStringLiteral("RunProgram"),
                 QStringLiteral("<Path>\"logger\"</Path><Args>-t x hello</Args><RetS></RetS><RunAs>nobody</RunAs>"
                                "<TimeLimitValue>2</TimeLimitValue><TimeLimitUnit>2</TimeLimitUnit>"
                                "<LastUse>2026-05-01T10:00:01</LastUse><LastExitCode>0</LastExitCode>")) +
                task(QStringLiteral("WakeUp"), QStringLiteral("<WakeUpTime>06:30:00</WakeUpTime>")) +
                task(QStringLiteral("Shutdown"), QStringLiteral("<Delay>60</Delay>")));
    QCOMPARE(rendered(JobDocumentCheck::check(all, options())), QStringList());
}

void TestJobDocumentCheck::findings_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("expected");

    // Both helpers vary one item and keep the rest of the good job, so only the row's own finding
    // is expected.
    const auto countdown = [](const QString &fields) {
        return job(GoodMain, trigger(QStringLiteral("Countdown"), fields));
    };
    const auto program = [](const QString &fields) {
        return job(GoodMain, GoodTrigger, task(QStringLiteral("RunProgram"), fields));
    };

    // Names the service does not know, with the one probably meant.
    QTest::newRow("misspelt field") << program(QStringLiteral("<Pth>/bin/true</Pth>"))
                                    << "7: error: `Pth`: unknown field of RunProgram, did you mean `Path`?";
    // Field names are case-sensitive, yet the suggestion still finds Path.
    QTest::newRow("field in the wrong case") << program(QStringLiteral("<path>/bin/true</path>"))
                                             << "7: error: `path`: unknown field of RunProgram, did you mean `Path`?";
    QTest::newRow("misspelt Main field") << job(QStringLiteral("<Main><Enable>true</Enable></Main>"))
                                         << "2: error: `Enable`: unknown field of Main, did you mean `Enabled`?";
    // Time belongs to another kind; the expected message ends without a suggestion.
    QTest::newRow("field of another kind") << countdown(QStringLiteral("<Hours>1</Hours><Time>07:00:00</Time>"))
                                           << "4: error: `Time`: unknown field of Countdown";
    QTest::newRow("misspelt trigger kind") << job(GoodMain, QStringLiteral("<Trigger Type=\"Countdwn\"/>"))
                                           << "4: error: `Countdwn`: unknown trigger kind, did you mean `Countdown`?";
    QTest::newRow("task kind as a trigger")
        << job(GoodMain, QStringLiteral("<Trigger Type=\"RunProgram\"/>"))
        << "4: error: `RunProgram` is a kind of task, not of trigger: the service leaves it out";
    // The message lists every task kind in the order the service knows them.
    QTest::newRow("no Type") << job(GoodMain, GoodTrigger, QStringLiteral("<Task/>"))
                             << "7: error: a task without `Type`: the service leaves it out (kinds: RunProgram "
                                "EndProcess Shutdown Restart Standby Hibernate WakeUp)";
    QTest::newRow("misspelt part of the job") << job(QStringLiteral("<Mian><Enabled>true</Enabled></Mian>"))
                                              << "2: error: `Mian`: unknown element of Job, did you mean `Main`?";
    QTest::newRow("misspelt item") << job(GoodMain, QStringLiteral("<Triger Type=\"Countdown\"/>"))
                                   << "4: error: `Triger`: unknown element of TriggerList, did you mean `Trigger`?";
    // A repeated field is only a warning, since the last one counts, as JobDocument reads Main
    // fields.
    QTest::newRow("field twice") << countdown(QStringLiteral("<Hours>1</Hours><Hours>2</Hours>"))
                                 << "4: warning: `Hours` is given twice: the last one counts";

    // Values the service cannot read, or reads otherwise than written.
    QTest::newRow("time without seconds or leading zero")
        << job(GoodMain, trigger(QStringLiteral("ScheduleTime"), QStringLiteral("<Time>7:00</Time>")))
        << "4: error: `Time` '7:00': expected HH:MM:SS";
    QTest::newRow("number in words") << countdown(QStringLiteral("<Seconds>twenty</Seconds>"))
                                     << "4: error: `Seconds` 'twenty': not a number";
    // Too large for the field; the message says the service would read 0.
    QTest::newRow("number too large") << countdown(QStringLiteral("<Seconds>99999999999</Seconds>"))
                                      << "4: error: `Seconds` '99999999999': out of range (the service reads 0)";
    QTest::newRow("boolean in words")
        << countdown(QStringLiteral("<Hours>1</Hours>"))
               .replace(QStringLiteral("<UnlimitedUse>true"), QStringLiteral("<UnlimitedUse>no"))
        << "4: error: `UnlimitedUse` 'no': expected true or false (the service reads it as true)";
    QTest::newRow("date and time") << countdown(QStringLiteral("<Hours>1</Hours><Start>tomorrow</Start>"))
                                   << "4: error: `Start` 'tomorrow': expected YYYY-MM-DDTHH:MM:SS";
    QTest::newRow("date") << job(GoodMain,
                                 trigger(QStringLiteral("ScheduleTime"),
                                         QStringLiteral("<Mode>1</Mode><Time>07:00:00</Time><Date>31.01.2027</Date>")))
                          << "4: error: `Date` '31.01.2027': expected YYYY-MM-DD";
    QTest::newRow("time unit") << countdown(QStringLiteral("<Hours>1</Hours><ReUseTimeUnit>3</ReUseTimeUnit>"))
                               << "4: error: `ReUseTimeUnit` '3': expected 0 (seconds), 1 (minutes) or 2 (hours); "
                                  "the service reads seconds";

    // Values out of the range the service gives them a meaning in.
    QTest::newRow("negative count") << countdown(QStringLiteral("<Hours>1</Hours><Seconds>-5</Seconds>"))
                                    << "4: error: `Seconds` '-5': must not be negative";
    QTest::newRow("percentage") << job(GoodMain, trigger(QStringLiteral("CpuUsage"),
                                                         QStringLiteral("<ThresholdMark>150</ThresholdMark>")))
                                << "4: error: `ThresholdMark` '150': expected 0 to 100 (a percentage)";
    QTest::newRow("side")
        << job(GoodMain, trigger(QStringLiteral("MemUsage"),
                                 QStringLiteral("<ThresholdMark>50</ThresholdMark><ThresholdSide>2</ThresholdSide>")))
        << "4: error: `ThresholdSide` '2': expected 0 to 1 (0 above the mark, 1 below it)";
    // Mode 2 is only a warning, unlike the other values out of range.
    QTest::newRow("mode") << job(GoodMain,
                                 trigger(QStringLiteral("ScheduleTime"),
                                         QStringLiteral("<Mode>2</Mode><Time>07:00:00</Time><Date>2027-01-31</Date>")))
                          << "4: warning: `Mode` '2': expected 0 to 1 (0 weekly, 1 one time)";
    QTest::newRow("exit code") << program(QStringLiteral("<Path>/bin/true</Path><RetS>300</RetS>"))
                               << "7: error: `RetS` '300': expected 0 to 255 (an exit code)";
    QTest::newRow("negative delay") << job(GoodMain, GoodTrigger,
                                           task(QStringLiteral("Restart"), QStringLiteral("<Delay>-5</Delay>")))
                                    << "7: warning: `Delay` '-5': must not be negative";
    // A mark of exactly 100 percent is accepted as a number but can never be exceeded, so the
    // trigger is flagged.
    QTest::newRow("never above 100 %") << job(GoodMain, trigger(QStringLiteral("DiskUsage"),
                                                                QStringLiteral("<ThresholdMark>100</ThresholdMark>")))
                                       << "4: warning: usage is never above 100 %: the trigger never fires";

    // Programs.
    QTest::newRow("no program") << program(QString()) << "7: error: no program to run: `Path` is empty";
    QTest::newRow("relative path")
        << program(QStringLiteral("<Path>bin/backup</Path>"))
        << "7: error: `Path` 'bin/backup': a relative path, which the service would look for "
           "in its own working folder; give the full path, or a `WDir`";
    const auto onFailure = [](const QString &fields) {
        return job(QStringLiteral("<Main><Enabled>true</Enabled>%1</Main>").arg(fields));
    };
    QTest::newRow("program for failures, relative")
        << onFailure(QStringLiteral("<OnFailure>bin/alert</OnFailure>"))
        << "2: error: `OnFailure` 'bin/alert': a relative path; the service needs the full path";
    // Quotes around the path are dropped in the message; the program is simply absent from this
    // machine, so only a warning.
    QTest::newRow("program for failures, missing")
        << onFailure(QStringLiteral("<OnFailure>\"/opt/alert\"</OnFailure><OnFailureArgs>-x</OnFailureArgs>"))
        << "2: warning: `OnFailure` '/opt/alert': no such program on this machine";
    QTest::newRow("arguments for no program")
        << onFailure(QStringLiteral("<OnFailureArgs>-x</OnFailureArgs>"))
        << "2: warning: `OnFailureArgs` without `OnFailure`: no program gets them";
    QTest::newRow("relative folder") << program(QStringLiteral("<Path>/bin/true</Path><WDir>work</WDir>"))
                                     << "7: error: `WDir` 'work': a relative folder; the service needs the full path";
    QTest::newRow("program elsewhere") << program(QStringLiteral("<Path>/opt/tool/run</Path>"))
                                       << "7: warning: `Path` '/opt/tool/run': no such program on this machine";
    // A bare name is looked up on the PATH, which the message says.
    QTest::newRow("name not on PATH") << program(QStringLiteral("<Path>nosuchtool</Path>"))
                                      << "7: warning: `Path` 'nosuchtool': no such program on the PATH of this machine";
    QTest::newRow("wake-up without time") << job(GoodMain, GoodTrigger, task(QStringLiteral("WakeUp"), QString()))
                                          << "7: error: no `WakeUpTime`: the task cannot set an alarm";
    // ProcessName "/" names no program at all, so the task would end nothing.
    QTest::newRow("end nothing") << job(GoodMain, GoodTrigger,
                                        task(QStringLiteral("EndProcess"),
                                             QStringLiteral("<ProcessName>/</ProcessName>")))
                                 << "7: warning: `ProcessName` names no program: the task ends nothing";

    // Triggers, tasks and jobs that can never do anything.
    QTest::newRow("countdown of 0") << countdown(QStringLiteral("<Seconds>0</Seconds>"))
                                    << "4: warning: a countdown of 0: it fires at once and then after every pause "
                                       "between re-use, at most four times a second";
    QTest::newRow("trigger used up")
        << job(GoodMain, QStringLiteral("<Trigger Type=\"Countdown\"><Enabled>true</Enabled><Hours>1</Hours>"
                                        "<NumUsesLeft>0</NumUsesLeft></Trigger>"))
        << "4: warning: the trigger has no uses left: set `NumUsesLeft`, or `UnlimitedUse` to true";
    // NumUsesLeft -1 defers to NumUsesSet, which is 0, so the task has no uses left.
    QTest::newRow("task used up, uses taken from NumUsesSet")
        << job(GoodMain, GoodTrigger,
               QStringLiteral("<Task Type=\"Standby\"><Enabled>true</Enabled>"
                              "<NumUsesLeft>-1</NumUsesLeft><NumUsesSet>0</NumUsesSet></Task>"))
        << "7: warning: the task has no uses left: set `NumUsesLeft`, or `UnlimitedUse` to true";
    QTest::newRow("that used-up trigger leaves the job without one")
        << job(GoodMain,
               QStringLiteral("<Trigger Type=\"Countdown\"><Enabled>true</Enabled><Hours>1</Hours></Trigger>"))
        << "1: warning: no trigger of the job can fire: it runs only when started by hand";
    QTest::newRow("expired") << countdown(QStringLiteral("<Hours>1</Hours><Expire>2026-01-01T00:00:00</Expire>"))
                             << "4: warning: `Expire` '2026-01-01T00:00:00' has passed: the trigger no longer fires";
    // The one-time date and time combine into one moment, which lies before the fixed now.
    QTest::newRow("one-time moment passed")
        << job(GoodMain, trigger(QStringLiteral("ScheduleTime"),
                                 QStringLiteral("<Mode>1</Mode><Time>07:00:00</Time><Date>2020-01-01</Date>")))
        << "4: warning: the one-time moment 2020-01-01 07:00:00 has passed: the trigger never fires";
    // A weekly schedule without Time is an error, not a warning.
    QTest::newRow("schedule without time")
        << job(GoodMain, trigger(QStringLiteral("ScheduleTime"), QStringLiteral("<Mode>0</Mode>")))
        << "4: error: no `Time`: the schedule never fires";
    QTest::newRow("job disabled") << job(QStringLiteral("<Main><Enabled>false</Enabled></Main>"))
                                  << "2: warning: the job is disabled: it never runs until `Enabled` in `Main` is true";
    // The good task also has Enabled followed by UnlimitedUse and is disabled too; Main's Enabled
    // is not followed by UnlimitedUse and stays true.
    QTest::newRow("no trigger enabled")
        << countdown(QStringLiteral("<Hours>1</Hours>"))
               .replace(QStringLiteral("<Enabled>true</Enabled><UnlimitedUse>"),
                        QStringLiteral("<Enabled>false</Enabled><UnlimitedUse>"))
        << "1: warning: no trigger of the job can fire: it runs only when started by hand";
    QTest::newRow("no task") << job(GoodMain, GoodTrigger, QString())
                             << "1: warning: the job has no task: it does nothing when it runs";
    // Removes the Name attribute, leaving a bare <Job>.
    QTest::newRow("no name") << job().replace(QStringLiteral(" Name=\"T\""), QString())
                             << "1: warning: the job has no `Name`: the service calls it 'Unknown Job Name'";
}

void TestJobDocumentCheck::findings()
{
    QFETCH(QString, document);
    QFETCH(QString, expected);
    const JobDocumentCheck::Report report = JobDocumentCheck::check(document, options());
    const QStringList lines = rendered(report);
    // When the expected line is missing, prints every finding so that the failure shows what was
    // found instead.
    if (!lines.contains(expected))
        qWarning().noquote() << "found:\n" << lines.join(QLatin1Char('\n'));
    QVERIFY(lines.contains(expected));
    const bool error = expected.contains(QLatin1String(": error: "));
    // A warning row must produce no error at all, so the good parts of its document must stay free
    // of errors.
    QCOMPARE(report.errors() > 0, error);
}

void TestJobDocumentCheck::noDocumentIsOneError()
{
    const JobDocumentCheck::Report report =
        JobDocumentCheck::check(QStringLiteral("<Job Name=\"T\">\n <Main>\n  <Enabled>true</Main>\n</Job>\n"));
    QVERIFY(!report.isJobDocument);
    QCOMPARE(report.findings.size(), 1);
    QCOMPARE(report.findings.first().line, 3);
    QVERIFY(report.findings.first().message.startsWith(QLatin1String("no job document: not well-formed XML")));

    // Well-formed but with another root: still not a job document, with exactly one error.
    const JobDocumentCheck::Report other = JobDocumentCheck::check(QStringLiteral("<Jobs/>"));
    QVERIFY(!other.isJobDocument);
    QCOMPARE(other.errors(), 1);
}

QTEST_GUILESS_MAIN(TestJobDocumentCheck)
#include "TestJobDocumentCheck.moc"
