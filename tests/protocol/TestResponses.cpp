/*
 * Checks that ResponseBuilder produces exact response text and that ResponseReader gets the right
 * values back from built and hand-written text. Each slot ending in _data fills rows, and QtTest
 * runs the slot of the same name once per row. A QFETCH or QTEST column is read by name, so a name
 * must match the one given to addColumn. Readers give an empty optional when a message is not
 * well-formed XML, when its root is not Response, or when the Type does not match the reader, so
 * each test also covers that case. The text a builder writes is the input to a reader, so a change
 * to either side shows up in the round trips here.
 */
#include "protocol/MessageType.h"
#include "protocol/ResponseBuilder.h"
#include "protocol/ResponseReader.h"

#include <QTest>

// Answers: the exact text the service sends, and what a client reads from any text.
class TestResponses : public QObject
{
    Q_OBJECT

private slots:
    // Data-driven pairs first, then slots that check many values inline; QtTest runs private slots
    // in this order.
    void builtExactly_data();
    void builtExactly();
    void type_data();
    void type();
    void refresh_data();
    void refresh();
    void refreshWindows();
    void attributeAnswers();
    void edit();
    void settings_data();
    void settings();
    void readersTakeOnlyTheirType();
};

// Rows compare whole strings, so quote style, attribute order and every escape are part of the
// text a client must accept.
void TestResponses::builtExactly_data()
{
    QTest::addColumn<QString>("built");
    QTest::addColumn<QString>("expected");

    // An apostrophe becomes &apos;, and < and > become &lt; and &gt;, inside the single-quoted
    // Info attribute.
    QTest::newRow("occupied, escaped") << ResponseBuilder::occupied(QStringLiteral("O'Brien@<pc>"))
                                       << "<Response Type='Occupied' Info='O&apos;Brien@&lt;pc&gt;'/>";
    QTest::newRow("occupied, who and since")
        << ResponseBuilder::occupied(OccupiedResponse{"a@b", "Vestrel's", "root@pc (local)", "2024-03-04T12:00:00"})
        << "<Response Type='Occupied' Info='a@b' Program='Vestrel&apos;s' Peer='root@pc (local)' "
           "Since='2024-03-04T12:00:00'/>";
    // Empty fields of OccupiedResponse are left out entirely, not written as empty attributes.
    QTest::newRow("occupied, only what is known") << ResponseBuilder::occupied(OccupiedResponse{"a@b", {}, {}, {}})
                                                  << "<Response Type='Occupied' Info='a@b'/>";
    // Without a reason no Reason attribute is written at all; the reader then gives an empty
    // string rather than no answer.
    QTest::newRow("remote access disabled")
        << ResponseBuilder::remoteAccessDisabled() << "<Response Type='RemoteAccessDisabled'/>";
    QTest::newRow("remote access disabled, why") << ResponseBuilder::remoteAccessDisabled(MessageType::NoPassword)
                                                 << "<Response Type='RemoteAccessDisabled' Reason='NoPassword'/>";
    QTest::newRow("not allowed") << ResponseBuilder::notAllowed(MessageType::NotAdministrator)
                                 << "<Response Type='NotAllowed' Reason='NotAdministrator'/>";
    QTest::newRow("authorization required")
        << ResponseBuilder::authorizationRequired() << "<Response Type='AuthorizationRequired'/>";
    QTest::newRow("authorization failed")
        << ResponseBuilder::authorizationFailed() << "<Response Type='AuthorizationFailed'/>";
    QTest::newRow("too many attempts") << ResponseBuilder::tooManyAttempts(17)
                                       << "<Response Type='TooManyAttempts' RetryAfter='17'/>";
    // Figures come in the fixed order Cpu, Ram, Hdd, Net, each as a Value attribute, with -1
    // written as it is; the job list text goes in unescaped after them.
    QTest::newRow("refresh") << ResponseBuilder::refresh(12, 34, -1, 100, QStringLiteral("<JobList></JobList>"))
                             << "<Response Type='Refresh'><Cpu Value='12'/><Ram Value='34'/><Hdd Value='-1'/>"
                                "<Net Value='100'/><JobList></JobList></Response>";
    // A default UsageFigure writes Value -1 with no Window or At; Window 0 is still written,
    // Window -1 is not, and an empty At is left out.
    QTest::newRow("refresh, windows told where known")
        << ResponseBuilder::refresh(UsageFigures{UsageFigure{12, 1000, "2024-03-04T12:00:00.250"},
                                                 UsageFigure{34, 0, "2024-03-04T12:00:00.250"}, UsageFigure{},
                                                 UsageFigure{5, -1, {}}},
                                    QStringLiteral("<JobList/>"))
        << "<Response Type='Refresh'><Cpu Value='12' Window='1000' At='2024-03-04T12:00:00.250'/>"
           "<Ram Value='34' Window='0' At='2024-03-04T12:00:00.250'/><Hdd Value='-1'/><Net Value='5'/>"
           "<JobList/></Response>";
    // The TAB must go out as &#9;, because a literal TAB in an attribute reads back as a blank
    // (see the Log check in attributeAnswers).
    QTest::newRow("log, TAB kept") << ResponseBuilder::log(QStringLiteral("10:00:00\tA & B's <job>"))
                                   << "<Response Type='Log' Info='10:00:00&#9;A &amp; B&apos;s &lt;job&gt;'/>";
    // An empty job still gives a start and end tag with nothing between, not a self-closing
    // element.
    QTest::newRow("edit, no job") << ResponseBuilder::edit(3, QString())
                                  << "<Response Type='Edit' Task='3'></Response>";
    // The %1 and %2 inside the job document come out unchanged, so the document is not run through
    // placeholder substitution.
    QTest::newRow("edit, %-signs left alone") << ResponseBuilder::edit(-1, QStringLiteral("<Job Name=\"%1 %2\"/>\n"))
                                              << "<Response Type='Edit' Task='-1'><Job Name=\"%1 %2\"/>\n</Response>";
    // The list goes out exactly as given, trailing comma included; the reader drops the empty last
    // piece.
    QTest::newRow("process list") << ResponseBuilder::processList(QStringLiteral("init,it's,"))
                                  << "<Response Type='ProcessList' List='init,it&apos;s,'/>";
    // The settings fields run bandwidth, remote access, TCP port, password set, log keep days,
    // then four more, the last being the metrics file; booleans are written 1 or 0.
    QTest::newRow("settings, no log keep")
        << ResponseBuilder::settings({100000, true, 54210, false, std::nullopt, {}, {}, {}, {}})
                              << "<Response Type='Settings'><Data><Bandwidth>100000</Bandwidth><AllowRemoteAccess>1"
                                 "</AllowRemoteAccess><PortTCP>54210</PortTCP><PasswordSet>0</PasswordSet></Data>"
                                 "</Response>";
    // A keep of 0 is present and so written; only nullopt leaves KeepLogDays out.
    QTest::newRow("settings, no network probe") << ResponseBuilder::settings({-1, false, 1025, true, 0, {}, {}, {}, {}})
                                                << "<Response Type='Settings'><Data><Bandwidth>-1</Bandwidth>"
                                                   "<AllowRemoteAccess>0</AllowRemoteAccess><PortTCP>1025</PortTCP>"
                                                   "<PasswordSet>1</PasswordSet><KeepLogDays>0</KeepLogDays></Data>"
                                                   "</Response>";
}

void TestResponses::builtExactly()
{
    QFETCH(QString, built);
    QFETCH(QString, expected);
    QCOMPARE(built, expected);
}

// "-" stands for no type read at all, which a real Type value here never equals.
void TestResponses::type_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("type");

    QTest::newRow("built") << ResponseBuilder::authorizationFailed() << "AuthorizationFailed";
    // Double-quoted attributes and a leading XML declaration are read the same as the builder's
    // own form.
    QTest::newRow("double quotes, declaration") << "<?xml version='1.0'?><Response Type=\"Log\" Info=''/>"
                                                << "Log";
    // An empty Type is read as an empty string, unlike a missing Type, which gives nothing.
    QTest::newRow("empty type") << "<Response Type=''/>"
                                << "";
    QTest::newRow("not XML") << "not xml <"
                             << "-";
    QTest::newRow("no Type") << "<Response/>"
                             << "-";
    QTest::newRow("a request") << "<Request Type='Refresh'/>"
                               << "-";
    // The whole text must be well-formed, not only the root element, so trailing junk rejects the
    // message.
    QTest::newRow("broken after the root") << "<Response Type='Log'/><x>"
                                           << "-";
    QTest::newRow("empty") << ""
                           << "-";
}

void TestResponses::type()
{
    QFETCH(QString, message);
    QTEST(ResponseReader::type(message).value_or(QStringLiteral("-")), "type");
}

// A missing or unreadable figure reads as -1, and an empty JobList still counts as a job list with
// 0 jobs.
void TestResponses::refresh_data()
{
    QTest::addColumn<QString>("message");
    // "cpu memory disk network jobs", jobs -1 without a job list; or "-" for nothing.
    QTest::addColumn<QString>("read");

    // Two Job children in the built list give 2 jobs, and the four figures come back in order.
    QTest::newRow("built") << ResponseBuilder::refresh(
                                  1, 2, 3, 4,
                                  QStringLiteral("<JobList><Job Name=\"A\"/>\n<Job Name=\"B\"/>\n</JobList>"))
                           << "1 2 3 4 2";
    // Cpu 'x', a Ram without Value and a missing Hdd all read -1, as does Net '-1'; the empty
    // JobList gives 0.
    QTest::newRow("missing and unreadable figures")
        << "<Response Type='Refresh'><Cpu Value='x'/><Ram/><Net Value='-1'/><JobList/></Response>"
        << "-1 -1 -1 -1 0";
    // Only the first Cpu and the first JobList count: Cpu 5 and one Job, while the second list's
    // two Jobs are ignored.
    QTest::newRow("the first of each") << "<Response Type='Refresh'><Cpu Value='5'/><Cpu Value='6'/><JobList><Job/>"
                                          "</JobList><JobList><Job/><Job/></JobList></Response>"
                                       << "5 -1 -1 -1 1";
    QTest::newRow("no job list") << "<Response Type='Refresh'><Cpu Value='1'/></Response>"
                                 << "1 -1 -1 -1 -1";
    // A JobList must be a direct child of Response; a nested one leaves hasJobList false, printed
    // as -1.
    QTest::newRow("job list deeper down is none") << "<Response Type='Refresh'><x><JobList/></x></Response>"
                                                  << "-1 -1 -1 -1 -1";
    // The text ends before the elements close, so nothing is read, not a partial result.
    QTest::newRow("cut off") << "<Response Type='Refresh'><Cpu Value='1'/><JobList><Job Name='A'/>"
                             << "-";
}

void TestResponses::refresh()
{
    QFETCH(QString, message);
    const std::optional<RefreshResponse> response = ResponseReader::refresh(message);
    // hasJobList decides between the job count and -1, so "no list" and "empty list" print
    // differently.
    const QString read = !response ? QStringLiteral("-")
                                   : QStringLiteral("%1 %2 %3 %4 %5")
                                         .arg(response->cpu)
                                         .arg(response->memory)
                                         .arg(response->disk)
                                         .arg(response->network)
                                         .arg(response->hasJobList ? response->jobs.size() : -1);
    QTEST(read, "read");
}

// figures holds four entries, cpu, ram, disk, network; ones the message lacks read value -1,
// window -1 and an empty time.
void TestResponses::refreshWindows()
{
    // Where a service says them; a window that is no number is not said.
    const std::optional<RefreshResponse> response =
        ResponseReader::refresh("<Response Type='Refresh'><Cpu Value='7' Window='980' At='2024-03-04T12:00:00.5'/>"
                                "<Ram Value='3' Window='x' At='y'/><JobList/></Response>");
    QVERIFY(response);
    QString read;
    for (const UsageFigure &figure : response->figures)
        read += QStringLiteral("%1/%2@%3 ").arg(figure.value).arg(figure.windowMs).arg(figure.at);
    // Cpu gives 7/980 with its time; Ram gives 3 with window -1 and, as the check shows, an empty
    // time even though At was 'y'.
    QCOMPARE(read, QStringLiteral("7/980@2024-03-04T12:00:00.5 3/-1@ -1/-1@ -1/-1@ "));
}

void TestResponses::attributeAnswers()
{
    // The line mixes a TAB, &, an apostrophe, angle brackets and non-ASCII characters; the built
    // Log must read back as the same line.
    const QString line = QStringLiteral("10:00:00\tA & B's <job> \u00b4x\u00b4");
    QCOMPARE(ResponseReader::logLine(ResponseBuilder::log(line)), line);
    QCOMPARE(ResponseReader::occupiedBy(ResponseBuilder::occupied(QStringLiteral("o'neil@desk<1>"))),
             QStringLiteral("o'neil@desk<1>"));
    // An Occupied message without Info reads as an empty string, not as no answer.
    QCOMPARE(ResponseReader::occupiedBy(QStringLiteral("<Response Type='Occupied'/>")), QString());
    const OccupiedResponse occupant{"o'neil@desk", "VestrelPro", "10.0.0.7 over TCP", "2024-03-04T09:05:00"};
    const std::optional<OccupiedResponse> read = ResponseReader::occupied(ResponseBuilder::occupied(occupant));
    QVERIFY(read);
    // On the day of Since the description gives only the time; on any other day it gives the date
    // and the time.
    QCOMPARE(read->description(QDate(2024, 3, 4)),
             QStringLiteral("VestrelPro from 10.0.0.7 over TCP (says it is o'neil@desk) has been connected since 09:05"));
    QCOMPARE(read->description(QDate(2024, 3, 5)),
             QStringLiteral("VestrelPro from 10.0.0.7 over TCP (says it is o'neil@desk) has been connected since "
                            "2024-03-04 09:05"));
    // From a service that says only Info, that alone; from one that says nothing, nobody in particular.
    QCOMPARE(ResponseReader::occupied(ResponseBuilder::occupied(QStringLiteral("a@b")))->description(QDate()),
             QStringLiteral("a@b"));
    // An Info of just '@' with nothing else known reads as "another client".
    QCOMPARE(ResponseReader::occupied(QStringLiteral("<Response Type='Occupied' Info='@'/>"))->description(QDate()),
             QStringLiteral("another client"));
    // refusalReason gives the Reason text, an empty string when Reason is absent, and nothing for
    // a message of another type.
    QCOMPARE(ResponseReader::refusalReason(ResponseBuilder::remoteAccessDisabled(MessageType::RemoteAccessOff)),
             QStringLiteral("RemoteAccessOff"));
    QCOMPARE(ResponseReader::refusalReason(ResponseBuilder::remoteAccessDisabled()), QString());
    QVERIFY(!ResponseReader::refusalReason(ResponseBuilder::authorizationFailed()));
    // A TAB written as it is reads as a blank, as XML wants it.
    QCOMPARE(ResponseReader::logLine(QStringLiteral("<Response Type='Log' Info='10:00:00\tx'/>")),
             QStringLiteral("10:00:00 x"));

    // The list is split at commas with the empty last piece dropped; repeated names stay.
    QCOMPARE(ResponseReader::processList(ResponseBuilder::processList(QStringLiteral("init,bash,bash,"))),
             QStringList({"init", "bash", "bash"}));
    // An empty list and a missing List attribute both give an empty list, not nothing.
    QCOMPARE(ResponseReader::processList(ResponseBuilder::processList(QString())), QStringList());
    QCOMPARE(ResponseReader::processList(QStringLiteral("<Response Type='ProcessList'/>")), QStringList());
    // The element is never closed, so the message is rejected.
    QVERIFY(!ResponseReader::processList(QStringLiteral("<Response Type='ProcessList' List='a,'>")));

    QCOMPARE(ResponseReader::retryAfterSeconds(ResponseBuilder::tooManyAttempts(42)), 42);
    // Whatever the wait says, the answer is still no password check.
    QCOMPARE(ResponseReader::retryAfterSeconds(QStringLiteral("<Response Type='TooManyAttempts'/>")), 0);
    // A negative or unreadable RetryAfter also reads as 0, and another type gives nothing.
    QCOMPARE(ResponseReader::retryAfterSeconds(QStringLiteral("<Response Type='TooManyAttempts' RetryAfter='-3'/>")),
             0);
    QCOMPARE(ResponseReader::retryAfterSeconds(QStringLiteral("<Response Type='TooManyAttempts' RetryAfter='x'/>")), 0);
    QVERIFY(!ResponseReader::retryAfterSeconds(ResponseBuilder::authorizationFailed()));
}

void TestResponses::edit()
{
    // Double-quoted attributes with &apos;, indentation and an Args holding one blank must all
    // survive the round trip unchanged.
    const QString document = QStringLiteral("<Job Name=\"Tom&apos;s\">\n <Main>\n  <Enabled>true</Enabled>\n </Main>\n"
                                            " <Stats>\n  <LastRun/>\n </Stats>\n <TriggerList/>\n <TaskList>\n"
                                            "  <Task Type=\"RunProgram\">\n   <Args> </Args>\n  </Task>\n"
                                            " </TaskList>\n</Job>\n");
    std::optional<EditResponse> response = ResponseReader::edit(ResponseBuilder::edit(2, document));
    QVERIFY(response);
    QCOMPARE(response->task, 2);
    QVERIFY(response->job);
    QCOMPARE(response->job->name, QStringLiteral("Tom's"));
    // The document as the service keeps it, blanks in fields and all.
    QCOMPARE(response->job->toXml(), document);

    // An empty job document gives a response with its task but no job.
    response = ResponseReader::edit(ResponseBuilder::edit(-1, QString()));
    QVERIFY(response);
    QCOMPARE(response->task, -1);
    QVERIFY(!response->job);

    // Task 'x' reads 0, not -1; the Other element is skipped and the first Job is taken even
    // without a Name, while the later named Job is ignored.
    response =
        ResponseReader::edit(QStringLiteral("<Response Type='Edit' Task='x'><Other/><Job/><Job Name='2'/></Response>"));
    QVERIFY(response);
    QCOMPARE(response->task, 0);
    QVERIFY(response->job);
    QVERIFY(!response->job->hasName);
    // An unclosed Job makes the whole message unreadable.
    QVERIFY(!ResponseReader::edit(QStringLiteral("<Response Type='Edit' Task='1'><Job Name='a'></Response>")));
}

void TestResponses::settings_data()
{
    QTest::addColumn<QString>("message");
    // "bandwidth remote port passwordSet", or "-".
    QTest::addColumn<QString>("read");

    // Rows read as "bandwidth remote port passwordSet", with keep= and metrics= added only when
    // those fields are present.
    QTest::newRow("built") << ResponseBuilder::settings({5000, true, 6000, true, std::nullopt, {}, {}, {}, {}}) << "5000 1 6000 1";
    QTest::newRow("built, keeping logs") << ResponseBuilder::settings({5000, true, 6000, true, 30, {}, {}, {}, {}})
                                         << "5000 1 6000 1 keep=30";
    QTest::newRow("built, metrics file") << ResponseBuilder::settings({5000, true, 6000, true, {}, {}, {}, {}, "/run/a&b <c>.prom"})
                                         << "5000 1 6000 1 metrics='/run/a&b <c>.prom'";
    // An empty metrics path is present and read back empty, unlike nullopt, which adds no metrics=
    // part.
    QTest::newRow("built, metrics off") << ResponseBuilder::settings({5000, true, 6000, true, {}, {}, {}, {}, ""})
                                        << "5000 1 6000 1 metrics=''";
    // Every character of a path counts, blanks at either end too.
    QTest::newRow("metrics file blanks kept")
        << "<Response Type='Settings'><Data><MetricsFile> /a b </MetricsFile><MetricsFile>/c</MetricsFile></Data>"
           "</Response>"
        << "-1 0 0 0 metrics=' /a b '";
    // An unreadable KeepLogDays is treated as absent; the other fields fall back to -1, 0, 0, 0.
    QTest::newRow("keeping logs no number")
        << "<Response Type='Settings'><Data><KeepLogDays>long</KeepLogDays></Data></Response>" << "-1 0 0 0";
    // Blanks and newlines around numbers and flags are ignored, unlike the metrics path, which
    // keeps every blank.
    QTest::newRow("blanks around values")
        << "<Response Type='Settings'><Data><Bandwidth> 70 </Bandwidth><AllowRemoteAccess>\n1\n</AllowRemoteAccess>"
           "<PortTCP> 6 </PortTCP><PasswordSet> 1</PasswordSet></Data></Response>"
        << "70 1 6 1";
    // An empty Data block gives the defaults: bandwidth -1, both flags false, port 0.
    QTest::newRow("empty block") << "<Response Type='Settings'><Data/></Response>"
                                 << "-1 0 0 0";
    // 'true' and 'yes' read as false; of the texts shown, only 1 sets a flag.
    QTest::newRow("unreadable values")
        << "<Response Type='Settings'><Data><Bandwidth>fast</Bandwidth><AllowRemoteAccess>true</AllowRemoteAccess>"
           "<PortTCP>x</PortTCP><PasswordSet>yes</PasswordSet></Data></Response>"
        << "-1 0 0 0";
    // Only the first PortTCP of the first Data counts, giving 1.
    QTest::newRow("the first of a name") << "<Response Type='Settings'><Data><PortTCP>1</PortTCP><PortTCP>2</PortTCP>"
                                            "</Data><Data><PortTCP>3</PortTCP></Data></Response>"
                                         << "-1 0 1 0";
    QTest::newRow("no block") << "<Response Type='Settings'/>"
                              << "-";
    // Data must be a direct child of Response; nested, there are no settings.
    QTest::newRow("block deeper down") << "<Response Type='Settings'><x><Data/></x></Response>"
                                       << "-";
}

void TestResponses::settings()
{
    QFETCH(QString, message);
    const std::optional<SettingsResponse> settings = ResponseReader::settings(message);
    // Each optional part is added only when present, so a row's string also shows which of keep
    // and metrics were read.
    const QString read = !settings ? QStringLiteral("-")
                                   : QStringLiteral("%1 %2 %3 %4")
                                         .arg(settings->bandwidthKbit)
                                         .arg(int(settings->allowRemoteAccess))
                                         .arg(settings->portTcp)
                                         .arg(int(settings->passwordSet)) +
                             (settings && settings->keepLogDays ? QStringLiteral(" keep=%1").arg(*settings->keepLogDays)
                                                                : QString()) +
                             (settings && settings->metricsFile ? QStringLiteral(" metrics='%1'").arg(*settings->metricsFile)
                                                                : QString());
    QTEST(read, "read");
}

// Every reader is given a message of another type and must return nothing rather than a default
// value.
void TestResponses::readersTakeOnlyTheirType()
{
    const QString log = ResponseBuilder::log(QStringLiteral("x"));
    QVERIFY(!ResponseReader::refresh(log));
    QVERIFY(!ResponseReader::occupiedBy(log));
    QVERIFY(!ResponseReader::processList(log));
    QVERIFY(!ResponseReader::edit(log));
    QVERIFY(!ResponseReader::settings(log));
    QVERIFY(!ResponseReader::logLine(ResponseBuilder::occupied(QStringLiteral("x"))));
    // Letter case counts, and a request is no answer.
    QVERIFY(!ResponseReader::logLine(QStringLiteral("<Response Type='log' Info='x'/>")));
    QVERIFY(!ResponseReader::logLine(QStringLiteral("<Request Type='Log' Info='x'/>")));
}

// Runs the test without a GUI application; the .moc include is needed because the Q_OBJECT class
// is declared in this .cpp.
QTEST_GUILESS_MAIN(TestResponses)
#include "TestResponses.moc"
