/*
 * Unit tests, run by Qt Test, for the formats the control tool reads and writes, with no service
 * involved: job document files read from disk or text and turned into Create and Replace requests,
 * the checker's zero-countdown warnings, the generated job template, password files, Refresh
 * responses shown as a usage line, a table and JSON, and settings update requests. Each test
 * writes its input into a temporary folder that init creates anew, through write, hands the path
 * or text to the class under test and checks the result, often by reparsing generated XML through
 * parsed. Data-driven tests pair a _data slot that declares columns and rows with a slot that
 * fetches them.
 */
#include "ctl/ConsoleText.h"
#include "ctl/JobDocumentFile.h"
#include "ctl/JobTemplate.h"
#include "ctl/PasswordSource.h"
#include "ctl/ServerSettings.h"
#include "ctl/StatusReport.h"

#include <QDomDocument>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The result of setContent is not checked, so a parse that fails shows up only through the
// comparisons made on the returned element. The element refers to nodes owned by holder, so holder
// must outlive it; reusing one holder for a second parse replaces its content.
QDomElement parsed(const QString &text, QDomDocument &holder)
{
    holder.setContent(text);
    return holder.documentElement();
}

// The Type of every item element of a job's list, in order.
QStringList kinds(const QDomElement &job, const QString &list, const QString &item)
{
    // Only direct children named item of the first child named list are visited, and an item
    // without a Type attribute adds an empty string. For example, <TaskList><Task
    // Type='A'/><Task/></TaskList> gives {"A", ""}.
    QStringList types;
    for (QDomElement element = job.firstChildElement(list).firstChildElement(item); !element.isNull();
         element = element.nextSiblingElement(item))
        types.append(element.attribute(QStringLiteral("Type")));
    return types;
}

} // namespace

// What vestrelctl reads from files and from the service, and what it writes back.
class TestCtlFormats : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init before each test function runs, so every test starts with a new, empty
    // temporary folder.
    void init();
    void jobFileAccepted_data();
    void jobFileAccepted();
    void jobFileRejected_data();
    void jobFileRejected();
    void requestsCarryTheDocumentIntact();
    void countdownOfZeroIsWarnedAbout_data();
    void countdownOfZeroIsWarnedAbout();
    void templateIsSafeToCreate_data();
    void templateIsSafeToCreate();
    void passwordFile_data();
    void passwordFile();
    void statusReport();
    void statusFiguresSayTheirWindow_data();
    void statusFiguresSayTheirWindow();
    void statusAsJson();
    void statusTableShowsNoControlCharacters();
    void statusWithoutJobListIsRejected();
    void settingsUpdateKeepsWhatIsNotChanged();

private:
    // Writes bytes to a new file in the current temporary folder and returns its path, or an empty
    // path if the file could not be written in full.
    QString write(const QByteArray &bytes);

    // Replaced by init before each test; the old QTemporaryDir removes its folder and files when
    // the unique_ptr destroys it.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Never reset, so file numbers keep rising across tests; only uniqueness within one folder
    // matters.
    int m_files = 0;
};

void TestCtlFormats::init()
{
    // Assigning the new folder destroys the previous one, and with it any files an earlier test
    // wrote.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

QString TestCtlFormats::write(const QByteArray &bytes)
{
    // Each call takes the next number, giving file1.xml, file2.xml and so on, so files written in
    // one test never overwrite each other; the .xml suffix is used even for password files.
    const QString path = m_dir->filePath(QStringLiteral("file%1.xml").arg(++m_files));
    QFile file(path);
    // An empty QByteArray writes 0 bytes, which equals its size, so the empty rows still get a
    // real, empty file. A failed open or short write returns an empty path, and the read that
    // follows then fails with a read error rather than testing the intended bytes.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

void TestCtlFormats::jobFileAccepted_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("oldName");

    // Each row gives the file's bytes and the name and old name the reader must report; an empty
    // oldName means the file has no OldName attribute.
    QTest::newRow("plain") << QByteArray("<Job Name='Nightly'/>") << "Nightly"
                           << "";
    // The byte-order mark must be skipped before the root element is parsed.
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF<Job Name='Nightly'/>") << "Nightly"
                                     << "";
    // A declaration line and non-ASCII UTF-8 text in the name must both be accepted, and the name
    // must decode from UTF-8.
    QTest::newRow("declaration, non-ASCII")
        << QByteArray("<?xml version='1.0'?>\n<Job Name='Sauvegarde \xC3\xA9t\xC3\xA9'/>")
        << QString::fromUtf8("Sauvegarde \xC3\xA9t\xC3\xA9") << "";
    // A Job without a Name attribute is still accepted, and the reader reports the fixed text
    // "Unknown Job Name" for it.
    QTest::newRow("no name") << QByteArray("<Job><Main/></Job>") << "Unknown Job Name"
                             << "";
    // OldName is read separately from Name.
    QTest::newRow("old name") << QByteArray("<Job Name='B' OldName='A'/>") << "B"
                              << "A";
}

void TestCtlFormats::jobFileAccepted()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QFETCH(QString, oldName);
    QString error;
    // read takes a path; on failure it returns an empty optional and fills error, which QVERIFY2
    // prints.
    const std::optional<JobDocumentFile> file = JobDocumentFile::read(write(bytes), &error);
    QVERIFY2(file, qPrintable(error));
    QCOMPARE(file->name(), name);
    QCOMPARE(file->oldName(), oldName);
}

void TestCtlFormats::jobFileRejected_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");

    // The error column is a substring that the reader's message must contain, not the whole
    // message.
    QTest::newRow("empty") << QByteArray() << "not well-formed";
    QTest::newRow("not XML") << QByteArray("Name=Nightly") << "not well-formed";
    QTest::newRow("unclosed") << QByteArray("<Job Name='a'><Main>") << "not well-formed";
    // A well-formed document whose root is not Job is rejected, and the message names the root
    // element it found.
    QTest::newRow("other root") << QByteArray("<Settings/>") << "<Settings>";
    // Bytes that are not valid UTF-8 are rejected with "not UTF-8" rather than read in some other
    // encoding.
    QTest::newRow("Latin-1 bytes") << QByteArray("<Job Name='\xE9t\xE9'/>") << "not UTF-8";
    // The explicit length of 14 is needed because the data holds zero bytes, which would end a
    // plain C-string constructor early.
    QTest::newRow("UTF-16") << QByteArray("\xFF\xFE<\0J\0o\0b\0/\0>\0", 14) << "not UTF-8";
}

void TestCtlFormats::jobFileRejected()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    QString message;
    // The written file must be rejected with the row's message.
    QVERIFY(!JobDocumentFile::read(write(bytes), &message));
    QVERIFY2(message.contains(error), qPrintable(message));

    // Every row also checks that a path never created fails with a "cannot read" message.
    QVERIFY(!JobDocumentFile::read(m_dir->filePath(QStringLiteral("missing.xml")), &message));
    QVERIFY2(message.contains(QStringLiteral("cannot read")), qPrintable(message));
}

void TestCtlFormats::requestsCarryTheDocumentIntact()
{
    QString error;
    // fromText parses a string instead of a file. The Name uses entity references for <, >, & and
    // quotes, and Args holds &amp;&amp;, so the checks below show that they come back as text
    // after the request is built and parsed again.
    const std::optional<JobDocumentFile> file = JobDocumentFile::fromText(
        QStringLiteral("<Job Name=\"It's &lt;new&gt; &amp; &quot;fresh&quot;\" OldName='Stale'>\n"
                       " <Main><Enabled>true</Enabled></Main>\n"
                       " <TaskList><Task Type='RunProgram'><Args>-c 'a &amp;&amp; b'</Args></Task>"
                       "<Task Type='Shutdown'/></TaskList>\n"
                       " <TriggerList><Trigger Type='Countdown'/></TriggerList>\n"
                       "</Job>"),
        &error);
    QVERIFY2(file, qPrintable(error));
    // taskKinds and triggerKinds list each item's Type in document order.
    QCOMPARE(file->taskKinds(), QStringList({"RunProgram", "Shutdown"}));
    QCOMPARE(file->triggerKinds(), QStringList({"Countdown"}));

    QDomDocument doc;
    // createRequest wraps the job in a Request element of Type Create.
    QDomElement request = parsed(file->createRequest(), doc);
    QCOMPARE(request.tagName(), QStringLiteral("Request"));
    QCOMPARE(request.attribute("Type"), QStringLiteral("Create"));
    QDomElement job = request.firstChildElement("Job");
    // After the round trip the entity references read back as the literal characters, so the
    // request kept them escaped.
    QCOMPARE(job.attribute("Name"), QStringLiteral("It's <new> & \"fresh\""));
    // A new job replaces nothing.
    QVERIFY(!job.hasAttribute("OldName"));
    QCOMPARE(job.firstChildElement("TaskList").firstChildElement("Task").firstChildElement("Args").text(),
             QStringLiteral("-c 'a && b'"));
    // Unindented, as the service expects inside a request.
    QVERIFY(!file->createRequest().contains(QLatin1Char('\n')));

    // replaceRequest takes the old name as an argument. The apostrophe in it exercises attribute
    // quoting, and the result must show this value, not the file's own OldName of Stale.
    request = parsed(file->replaceRequest(QStringLiteral("Old 'one'")), doc);
    QCOMPARE(request.attribute("Type"), QStringLiteral("Replace"));
    job = request.firstChildElement("Job");
    QCOMPARE(job.attribute("OldName"), QStringLiteral("Old 'one'"));
    // The tasks must reach the Replace request unchanged and in the same order.
    QCOMPARE(kinds(job, "TaskList", "Task"), file->taskKinds());
}

void TestCtlFormats::countdownOfZeroIsWarnedAbout_data()
{
    QTest::addColumn<QString>("triggers");
    QTest::addColumn<QList<int>>("warned");

    // warned lists the positions, within the TriggerList, of the triggers that must get a
    // zero-countdown warning.
    QTest::newRow("empty countdown") << "<Trigger Type='Countdown'/>" << QList<int>{0};
    // One minute plus -60 seconds is zero in total, and it is warned about just like an empty
    // countdown, so the check sums the fields rather than looking at each one alone.
    QTest::newRow("negative sum") << "<Trigger Type='Countdown'><Minutes>1</Minutes><Seconds>-60</Seconds></Trigger>"
                                  << QList<int>{0};
    // A countdown of one second gets no warning.
    QTest::newRow("one second") << "<Trigger Type='Countdown'><Seconds>1</Seconds></Trigger>" << QList<int>{};
    // Positions count every trigger, so the Countdown after a ScheduleTime is at 1; an explicit
    // Days of 0 still totals zero.
    QTest::newRow("second of two") << "<Trigger Type='ScheduleTime'/><Trigger Type='Countdown'><Days>0</Days></Trigger>"
                                   << QList<int>{1};
}

void TestCtlFormats::countdownOfZeroIsWarnedAbout()
{
    QFETCH(QString, triggers);
    QFETCH(QList<int>, warned);
    QString error;
    const std::optional<JobDocumentFile> file = JobDocumentFile::fromText(
        QStringLiteral("<Job Name='J'><TriggerList>%1</TriggerList></Job>").arg(triggers), &error);
    QVERIFY2(file, qPrintable(error));
    QList<int> found;
    for (const JobDocumentCheck::Finding &finding : file->check().findings) {
        // Only findings whose message starts with this prefix are counted; all other findings are
        // ignored.
        if (finding.message.startsWith(QLatin1String("a countdown of 0"))) {
            QCOMPARE(finding.severity, JobDocumentCheck::Severity::Warning);
            // section(' ', 1) keeps everything after the first space, so the position must be the
            // last word of the path: "x 1" gives 1, while further words after it would make toInt
            // return 0.
            found << finding.path.section(QLatin1Char(' '), 1).toInt();
        }
    }
    QCOMPARE(found, warned);
}

void TestCtlFormats::templateIsSafeToCreate_data()
{
    // The kinds of trigger and task to ask the template for; an empty list asks for the default
    // template.
    QTest::addColumn<QStringList>("kinds");
    QTest::addColumn<QStringList>("active"); // Type of every trigger and task the service gets, in order
    QTest::addColumn<bool>("clean");         // no findings at all, not only no errors

    // Trigger kinds come before task kinds, the same order in which active is compared.
    const QStringList all = JobTemplate::triggerKinds() + JobTemplate::taskKinds();
    // The default template holds one ScheduleTime trigger and one RunProgram task and must produce
    // no findings at all.
    QTest::newRow("as it stands") << QStringList{} << QStringList{"ScheduleTime", "RunProgram"} << true;
    QTest::newRow("a pair") << QStringList{"Countdown", "RunProgram"} << QStringList{"Countdown", "RunProgram"} << true;
    // Every kind at once may produce warnings but no errors.
    QTest::newRow("every kind") << all << all << false;
    // One row per kind, named after it, asking for that kind alone.
    for (const QString &kind : all)
        QTest::newRow(qPrintable(kind)) << QStringList{kind} << QStringList{kind} << false;
}

// The template goes into create without a word: nothing in it is an error, and nothing
// that stops the machine or ends processes is enabled, however it was asked for.
void TestCtlFormats::templateIsSafeToCreate()
{
    QFETCH(QStringList, kinds);
    QFETCH(QStringList, active);
    QFETCH(bool, clean);
    QString error;
    // The template text goes straight into the same parser that reads job files.
    const std::optional<JobDocumentFile> file = JobDocumentFile::fromText(JobTemplate::text(kinds, &error), &error);
    QVERIFY2(file, qPrintable(error));
    // Triggers come before tasks, matching how the active column was built.
    QCOMPARE(file->triggerKinds() + file->taskKinds(), active);

    const JobDocumentCheck::Report report = file->check();
    QStringList findings;
    // Each finding is formatted as line and message, only so that a failure prints all of them.
    for (const JobDocumentCheck::Finding &finding : report.findings)
        findings << QStringLiteral("%1: %2").arg(finding.line).arg(finding.message);
    // Errors must be zero in every row; a clean row also requires that there are no warnings.
    QVERIFY2(report.errors() == 0 && (!clean || report.findings.isEmpty()), qPrintable(findings.join(u'\n')));

    // The text is parsed again with JobDocument to reach each task's raw fields.
    const std::optional<JobDocument> document = JobDocument::parse(JobTemplate::text(kinds, &error));
    QVERIFY(document);
    const QStringList drastic{"EndProcess", "Shutdown", "Restart", "Standby", "Hibernate"};
    // A task's Enabled field must be "true" exactly when its type is not drastic. A task with no
    // Enabled field therefore passes only if its type is drastic.
    for (const JobDocument::Item &task : document->tasks)
        QCOMPARE(task.fields.value(QStringLiteral("Enabled")) == QLatin1String("true"), !drastic.contains(task.type));
}

void TestCtlFormats::passwordFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("password");

    // Only the first line counts, and its line end is removed.
    QTest::newRow("line") << QByteArray("secret\n") << "secret";
    QTest::newRow("no line end") << QByteArray("secret") << "secret";
    // Both characters of a CRLF are dropped, and everything after the first line is ignored.
    QTest::newRow("CRLF, second line ignored") << QByteArray("secret\r\nother\n") << "secret";
    // A byte-order mark at the start is not part of the password.
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBFgeheim") << "geheim";
    // Leading and trailing spaces are kept: the line is not trimmed.
    QTest::newRow("blanks kept") << QByteArray(" pass word \n") << " pass word ";
    QTest::newRow("UTF-8") << QByteArray("p\xC3\xA4ss\n") << QString::fromUtf8("p\xC3\xA4ss");
    // An empty file and a lone newline are both read as an empty password, which is a success, not
    // an error.
    QTest::newRow("empty file") << QByteArray() << "";
    QTest::newRow("empty line") << QByteArray("\n") << "";
}

void TestCtlFormats::passwordFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, password);
    QString error;
    // readFile returns an empty optional on failure and fills error.
    const std::optional<QString> read = PasswordSource::readFile(write(bytes), &error);
    QVERIFY2(read, qPrintable(error));
    QCOMPARE(*read, password);
    // A path never created must fail, and its message must contain "cannot read".
    QVERIFY(!PasswordSource::readFile(m_dir->filePath("missing"), &error));
    QVERIFY(error.contains(QStringLiteral("cannot read")));
}

void TestCtlFormats::statusReport()
{
    // The response has one non-numeric figure (Hdd), one figure of -1 (Net), a job name made of
    // entity references, a first job whose second task has Running='1' and an empty LastRun, and a
    // disabled second job with no tasks.
    const QString response = QStringLiteral(
        "<Response Type='Refresh'><Cpu Value='12'/><Ram Value='34'/><Hdd Value='x'/><Net Value='-1'/>"
        "<JobList><Job Name='It&apos;s &lt;A&gt;' Enabled='1' TriggerState='3' NextRun='2024-03-05T22:00:00' "
        "LastRun='2024-03-04T22:00:00' LastRes='1 / 2'>"
        "<Task Type='RunProgram' Enabled='1' Performed='1' ExitCode='127' Running='0' LastRun='2024-03-04T22:00:01' "
        "LastRes='0'/><Task Type='Shutdown' Enabled='0' Performed='1' ExitCode='0' Running='1' LastRun='' "
        "LastRes='0'/></Job>\n"
        "<Job Name='B' Enabled='0' TriggerState='0' NextRun='' LastRun='' LastRes='0 / 0'/>\n</JobList></Response>");
    const std::optional<StatusReport> report = StatusReport::fromResponse(response);
    QVERIFY(report);
    QCOMPARE(report->cpu, 12);
    QCOMPARE(report->memory, 34);
    // The non-numeric Hdd value turns into -1, the same value Net carries as given.
    QCOMPARE(report->disk, -1);
    QCOMPARE(report->network, -1);
    QCOMPARE(report->names(), QStringList({"It's <A>", "B"}));
    // indexOf matches names exactly, case included, and returns -1 when nothing matches.
    QCOMPARE(report->indexOf("B"), 1);
    QCOMPARE(report->indexOf("b"), -1);
    // Of the first job's tasks, only the second has Running='1' in this data.
    QVERIFY(report->jobs.at(0).isRunning());
    QCOMPARE(report->jobs.at(0).tasks.at(0).exitCode, 127);
    // Figures of -1 are shown as n/a rather than as a percentage.
    QCOMPARE(report->usageLine(), QStringLiteral("Processor 12 %, memory 34 %, disk n/a, network n/a"));

    const QStringList lines = report->table().split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 5);
    QVERIFY(lines.at(1).startsWith(QStringLiteral("0  It's <A>")));
    // Timestamps appear with a space in place of the T and without the T-style format, and a
    // LastRes of "1 / 2" appears as "1 of 2 ok".
    for (const char *expected : {"running", "2024-03-05 22:00:00", "2024-03-04 22:00:00", "1 of 2 ok"})
        QVERIFY2(lines.at(1).contains(QLatin1String(expected)), expected);
    // Task rows start with their index within the job; this task has Performed='1' and ExitCode
    // 127.
    QVERIFY(lines.at(2).contains(QStringLiteral("0 RunProgram")));
    QVERIFY(lines.at(2).contains(QStringLiteral("failed, exit 127")));
    // A task with an empty LastRun shows "never".
    QVERIFY(lines.at(3).contains(QStringLiteral("1 Shutdown")));
    QVERIFY(lines.at(3).contains(QStringLiteral("never")));
    // Still running: no result yet, not a failure with exit code 0.
    QVERIFY(lines.at(3).contains(QStringLiteral("running")));
    QVERIFY(!lines.at(3).contains(QStringLiteral("failed")));
    // Job rows start with the job's position followed by two spaces.
    QVERIFY(lines.at(4).startsWith(QStringLiteral("1  B")));
    QVERIFY(lines.at(4).contains(QStringLiteral("idle")));
    // The regular expression anchors the dash to the end of the line, so an idle job that never
    // ran ends with "never", spaces and "-".
    QVERIFY(lines.at(4).contains(QRegularExpression(QStringLiteral("never +-$"))));
}

void TestCtlFormats::statusFiguresSayTheirWindow_data()
{
    QTest::addColumn<QString>("figures");
    QTest::addColumn<QString>("line");

    // Every probe carries the same At attribute.
    const QString at = QStringLiteral(" At='2024-03-04T12:00:00.250'");
    // When every window is equal, one "(over 1.0 s)" is added at the end of the line instead of
    // one per figure.
    QTest::newRow("one window for all")
        << "<Cpu Value='12' Window='1000'" + at + "/><Ram Value='34' Window='1000'" + at +
               "/><Hdd Value='0' Window='1000'" + at + "/><Net Value='1' Window='1000'" + at + "/>"
        << "Processor 12 %, memory 34 %, disk 0 %, network 1 % (over 1.0 s)";
    // A probe reading -1 with Window 0 shows n/a and does not stop the other windows from counting
    // as equal; 1049 ms is shown with one decimal as 1.0 s.
    QTest::newRow("a missing probe has none")
        << "<Cpu Value='12' Window='1049'" + at + "/><Ram Value='34' Window='1049'" + at + "/><Hdd Value='-1' Window='0'" +
               at + "/><Net Value='1' Window='1049'" + at + "/>"
        << "Processor 12 %, memory 34 %, disk n/a, network 1 % (over 1.0 s)";
    // When windows differ, each figure carries its own, and a Window of 0 is shown as "(one
    // reading)".
    QTest::newRow("windows that differ")
        << "<Cpu Value='12' Window='1000'" + at + "/><Ram Value='34' Window='0'" + at + "/><Hdd Value='0' Window='400'" +
               at + "/><Net Value='1' Window='1000'" + at + "/>"
        << "Processor 12 % (over 1.0 s), memory 34 % (one reading), disk 0 % (over 0.4 s), network 1 % (over 1.0 s)";
    // Without Window attributes, no window text is added at all.
    QTest::newRow("a service that does not say")
        << "<Cpu Value='12'/><Ram Value='34'/><Hdd Value='0'/><Net Value='1'/>"
        << "Processor 12 %, memory 34 %, disk 0 %, network 1 %";
}

void TestCtlFormats::statusFiguresSayTheirWindow()
{
    QFETCH(QString, figures);
    const std::optional<StatusReport> report =
        StatusReport::fromResponse("<Response Type='Refresh'>" + figures + "<JobList/></Response>");
    QVERIFY(report);
    // QTEST compares the usage line with the row's "line" column.
    QTEST(report->usageLine(), "line");
}

void TestCtlFormats::statusAsJson()
{
    // The Cpu Window of 1020 ms must appear as 1.02 seconds in window_s, and At is passed through
    // as time.
    const std::optional<StatusReport> report = StatusReport::fromResponse(QStringLiteral(
        "<Response Type='Refresh'><Cpu Value='12' Window='1020' At='2024-03-04T12:00:00.250'/><Ram Value='34'/>"
        "<Hdd Value='-1' Window='0' At='2024-03-04T12:00:00.250'/><Net Value='1'/>"
        "<JobList><Job Name='A' Enabled='1' TriggerState='1' NextRun='2024-03-05T22:00:00' LastRun='' "
        "LastRes='0 / 0'><Task Type='RunProgram' Enabled='1' Performed='0' ExitCode='0' Running='0' LastRun='' "
        "LastRes='0'/></Job>\n</JobList></Response>"));
    QVERIFY(report);
    const QJsonObject root = QJsonDocument::fromJson(report->json().toUtf8()).object();
    const QJsonObject usage = root.value("usage").toObject();
    QCOMPARE(usage.value("processor").toObject(),
             QJsonObject({{"percent", 12}, {"window_s", 1.02}, {"time", "2024-03-04T12:00:00.250"}}));
    // What the service does not say, or lacks, is null rather than made up.
    QCOMPARE(usage.value("memory").toObject(),
             QJsonObject({{"percent", 34}, {"window_s", QJsonValue()}, {"time", QJsonValue()}}));
    // A disk figure of -1 becomes a null percent rather than -1.
    QVERIFY(usage.value("disk").toObject().value("percent").isNull());
    const QJsonObject job = root.value("jobs").toArray().at(0).toObject();
    QCOMPARE(job.value("name").toString(), QStringLiteral("A"));
    // The job's TriggerState of 1 comes out as armed true.
    QCOMPARE(job.value("armed").toBool(), true);
    // An empty LastRun becomes null, not an empty string.
    QVERIFY(job.value("last_run").isNull());
    QCOMPARE(job.value("tasks").toArray().at(0).toObject().value("type").toString(), QStringLiteral("RunProgram"));
    // The task has Performed='0', so its exit_code is null even though ExitCode='0' was given.
    QVERIFY(job.value("tasks").toArray().at(0).toObject().value("exit_code").isNull());
}

void TestCtlFormats::statusTableShowsNoControlCharacters()
{
    // Control characters that XML can carry (C1 controls such as CSI, line breaks,
    // direction overrides) must not reach the terminal as such.
    const QString response =
        QStringLiteral("<Response Type='Refresh'><JobList><Job Name='a&#x9B;[2J&#10;b&#9;c&#x202E;d' "
                       "Enabled='1' LastRes='0 / 0'><Task Type='&#x85;'/></Job></JobList></Response>");
    // Parsing itself must keep the control characters; they are replaced only when the table is
    // rendered.
    const std::optional<StatusReport> report = StatusReport::fromResponse(response);
    QVERIFY(report);
    QCOMPARE(report->jobs.size(), 1);
    // Each character reference decodes to one character: a, 0x9B, [, 2, J, line feed, b, tab, c,
    // 0x202E and d make 11.
    QCOMPARE(report->jobs.at(0).name.size(), 11);
    const QString table = report->table();
    // Every character of the table is checked: C0 controls other than newline, DEL and the C1
    // range up to 0x9f, and 0x202E.
    for (QChar c : table) {
        const bool control =
            (c.unicode() < 0x20 && c != QLatin1Char('\n')) || (c.unicode() >= 0x7f && c.unicode() < 0xa0);
        QVERIFY2(!control && c.unicode() != 0x202E, qPrintable(QString::number(c.unicode())));
    }
    // Each of the four control characters in the name is replaced by U+FFFD, and the visible text
    // around them stays in place.
    QVERIFY(table.contains(QStringLiteral("a\uFFFD[2J\uFFFDb\uFFFDc\uFFFDd")));
    // ConsoleText::clean leaves printable characters above the C1 range unchanged.
    QCOMPARE(ConsoleText::clean(QStringLiteral("ok \u00e9\u00b4")), QStringLiteral("ok \u00e9\u00b4"));
}

void TestCtlFormats::statusWithoutJobListIsRejected()
{
    // A Refresh response without JobList is rejected even though it carries a figure.
    QVERIFY(!StatusReport::fromResponse(QStringLiteral("<Response Type='Refresh'><Cpu Value='1'/></Response>")));
    const std::optional<StatusReport> empty =
        StatusReport::fromResponse(QStringLiteral("<Response Type='Refresh'><JobList></JobList></Response>"));
    QVERIFY(empty);
    // An empty JobList is accepted, and the table then consists of "No jobs." and a newline.
    QCOMPARE(empty->table(), QStringLiteral("No jobs.\n"));
}

void TestCtlFormats::settingsUpdateKeepsWhatIsNotChanged()
{
    // The settings are read from the Data element of a Settings response.
    std::optional<ServerSettings> settings = ServerSettings::fromResponse(
        QStringLiteral("<Response Type='Settings'><Data><Bandwidth>100000</Bandwidth><AllowRemoteAccess>1"
                       "</AllowRemoteAccess><PortTCP>54210</PortTCP><PasswordSet>1</PasswordSet></Data></Response>"));
    QVERIFY(settings);
    QCOMPARE(settings->bandwidthKbit, 100000);
    QVERIFY(settings->remoteAccess);
    QCOMPARE(settings->port, 54210);
    QVERIFY(settings->passwordSet);
    // A Settings response without Data is rejected.
    QVERIFY(!ServerSettings::fromResponse(QStringLiteral("<Response Type='Settings'/>")));
    QDomDocument doc;

    // Only a port change: bandwidth and remote access go along as they are.
    ServerSettings::Change change;
    // Fields of Change left unset mean "keep"; only the port is set here.
    change.port = 5000;
    QDomElement data = parsed(settings->updateRequest(change), doc).firstChildElement("Data");
    QCOMPARE(data.firstChildElement("Bandwidth").text(), QStringLiteral("100000"));
    // AllowRemoteAccess is read as 1 and written back as "true".
    QCOMPARE(data.firstChildElement("AllowRemoteAccess").text(), QStringLiteral("true"));
    QCOMPARE(data.firstChildElement("PortTCP").text(), QStringLiteral("5000"));
    // An unset password and log clearing are left out of the request rather than sent empty.
    QVERIFY(data.firstChildElement("AccessHash").isNull());
    QVERIFY(data.firstChildElement("ClearLogFile").isNull());

    // Removing the password is an empty AccessHash, not a missing one.
    change = {};
    // An empty string is assigned, which is different from leaving the field unset as it was just
    // after change = {}.
    change.accessHash = QString();
    change.remoteAccess = false;
    change.clearLog = true;
    // The parsed settings are changed directly, so the next request reflects a bandwidth of -1.
    settings->bandwidthKbit = -1;
    data = parsed(settings->updateRequest(change), doc).firstChildElement("Data");
    QVERIFY(!data.firstChildElement("AccessHash").isNull());
    QCOMPARE(data.firstChildElement("AccessHash").text(), QString());
    QCOMPARE(data.firstChildElement("AllowRemoteAccess").text(), QStringLiteral("false"));
    QCOMPARE(data.firstChildElement("ClearLogFile").text(), QStringLiteral("true"));
    // Without a network probe there is no bandwidth to keep.
    QVERIFY(data.firstChildElement("Bandwidth").isNull());
    // The port is sent only when it is changed, while bandwidth and remote access go along
    // whenever they are known.
    QVERIFY(data.firstChildElement("PortTCP").isNull());
}

// QTEST_GUILESS_MAIN supplies a main function with a QCoreApplication, and the moc include
// compiles the Q_OBJECT code for a class declared in this .cpp file.
QTEST_GUILESS_MAIN(TestCtlFormats)
#include "TestCtlFormats.moc"
