/*
 * End-to-end tests of the control tool's runner against FakeService, a scripted service reached
 * over a local socket or a TCP port. Before each test, init builds a fresh fake holding Alpha with
 * two tasks and Beta with one, plus a new temporary folder. run then drives one CtlRunner with
 * captured output and error streams, a fixed identity, a password prompt that only counts its
 * calls and a two-second timeout, and returns the exit code and both texts. Tests set the fake's
 * mode, flags and data first, then check the exit code, the messages and the requests the fake
 * recorded, in order, through requestTypes and lastRequest. The last tests cover where the runner
 * looks for a local socket and which sockets it refuses.
 */
#include "FakeService.h"

#include "common/FrameCodec.h"
#include "ctl/CtlRunner.h"
#include "ctl/ExitCode.h"
#include "ctl/LocalSocketSearch.h"
#include "protocol/PasswordDigest.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Holds what one run of the runner produced; code stays -1 until run fills it in.
struct Result
{
    int code = -1;
    QString out;
    QString err;
};

// Builds a job whose tasks are all enabled RunProgram tasks; tasks defaults to 1, and 0 gives a
// job without tasks.
FakeService::Job job(const QString &name, int tasks = 1)
{
    FakeService::Job job;
    job.name = name;
    for (int i = 0; i < tasks; ++i)
        job.tasks.append({QStringLiteral("RunProgram"), true});
    return job;
}

} // namespace

// vestrelctl's conversation with a service that the test controls: what it sends, how
// it reads the answers, and what it makes of refusals, silence and garbage.
class TestCtlSession : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void introducesItselfFirst();
    void refusals_data();
    void refusals();
    void passwordWhenAsked_data();
    void passwordWhenAsked();
    void nothingIsSentBeforeThePasswordIsNeeded();
    void jobRequests_data();
    void jobRequests();
    void unknownJobOrTask_data();
    void unknownJobOrTask();
    void changeWithoutEffectFails_data();
    void changeWithoutEffectFails();
    void createAndReplace();
    void badFileNeverReachesTheService();
    void findingsDecideTheExit_data();
    void findingsDecideTheExit();
    void settingsChange();
    void settingsAsJson();
    void logAndProcesses();
    void historyOfAnOlderService_data();
    void historyOfAnOlderService();
    void applyAndExportExits_data();
    void applyAndExportExits();
    void statusTellsWhatCannotBeSaved_data();
    void statusTellsWhatCannotBeSaved();
    void splitAndLongAnswers();
    void noServiceAtTheSocket();
    void whereItLooks_data();
    void whereItLooks();
    void searchTakesTheFirstTrustedSocketThatAnswers();
    void searchSkipsSocketsOthersControl_data();
    void searchSkipsSocketsOthersControl();

private:
    // arguments follow the connection options; tcp selects the fake's TCP port instead of its
    // socket, and typedPassword is what the prompt returns, with nullopt meaning nobody is there
    // to type.
    Result run(const QStringList &arguments, bool tcp = false, std::optional<QString> typedPassword = std::nullopt);
    // Writes bytes to a new file in the temporary folder and returns its path.
    QString write(const QByteArray &bytes);

    // Recreated by init, so modes, flags and recorded requests never carry over from one test to
    // the next.
    std::unique_ptr<FakeService> m_fake;
    std::unique_ptr<QTemporaryDir> m_dir;
    // Counts password prompts since init; tests compare it to show whether a prompt happened.
    int m_prompts = 0;
};

void TestCtlSession::init()
{
    // A new fake per test starts in its default state with no recorded requests or connections.
    m_fake = std::make_unique<FakeService>();
    // Alpha is at position 0 and Beta at position 1; rows that use numbers such as "start 1"
    // depend on this order.
    m_fake->jobs = {job(QStringLiteral("Alpha"), 2), job(QStringLiteral("Beta"), 1)};
    m_dir = std::make_unique<QTemporaryDir>();
    m_prompts = 0;
}

Result TestCtlSession::run(const QStringList &arguments, bool tcp, std::optional<QString> typedPassword)
{
    Result result;
    // The streams write into the Result strings, and they are flushed before run returns.
    QTextStream out(&result.out);
    QTextStream err(&result.err);
    CtlRunner runner(out, err);
    // The identity becomes the User and Host attributes of the ClientInfo request.
    runner.setIdentity(QStringLiteral("tester"), QStringLiteral("box"));
    // The fake's figures are fixed: nothing to wait for.
    runner.setUsageWindowMs(0);
    // The lambda captures this to count prompts and returns the same value on every call.
    runner.setPasswordPrompt([this, typedPassword](const QString &) {
        ++m_prompts;
        return typedPassword;
    });
    // The connection option comes first, then "--timeout 2", then the test's own arguments. A test
    // can therefore pass its own --timeout, and refusals shows that the later value is the one
    // used.
    QStringList full =
        tcp ? QStringList{"--port", QString::number(m_fake->tcpPort())} : QStringList{"--socket", m_fake->socketPath()};
    full << "--timeout"
         << "2" << arguments;
    result.code = runner.run(full);
    // QTextStream buffers its output, so flushing is needed before the strings are read.
    out.flush();
    err.flush();
    return result;
}

QString TestCtlSession::write(const QByteArray &bytes)
{
    // The static counter is shared by all tests and never reset, so file names stay unique. An
    // open that fails is ignored and the path is still returned, so the following command reports
    // a missing file.
    static int count = 0;
    const QString path = m_dir->filePath(QStringLiteral("f%1").arg(++count));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

void TestCtlSession::introducesItselfFirst()
{
    const Result result = run({"status"});
    QCOMPARE(result.code, int(ExitOk));
    // The second "Settings" marks the end of the log lines that follow the status.
    QCOMPARE(m_fake->requestTypes(), QStringList({"ClientInfo", "Settings", "Refresh", "Settings"}));
    // lastRequest returns the most recent request of the given type as a DOM element.
    const QDomElement info = m_fake->lastRequest("ClientInfo");
    QCOMPARE(info.attribute("User"), QStringLiteral("tester"));
    QCOMPARE(info.attribute("Host"), QStringLiteral("box"));
    QVERIFY(result.out.contains(QStringLiteral("Processor 12 %")));
    QVERIFY(result.out.contains(QStringLiteral("0  Alpha")));
    // A successful status writes nothing to the error stream.
    QVERIFY(result.err.isEmpty());
}

void TestCtlSession::refusals_data()
{
    // The mode travels as an int and is cast back to FakeService::Mode in refusals.
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("tcp");
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");

    // Each row gives the fake's mode, the transport, extra attributes for the refusal, the
    // expected exit code and a substring of the error message.
    QTest::newRow("occupied, local") << int(FakeService::Mode::Occupied) << false << QString() << int(ExitOccupied)
                                     << "the service is busy: o'neil@desk<1> (it serves one client at a time";
    QTest::newRow("occupied, TCP") << int(FakeService::Mode::Occupied) << true << QString() << int(ExitOccupied)
                                   << "o'neil@desk";
    // With Program, Peer and Since attributes, the message names the program and its peer, puts
    // the claimed identity in parentheses and shortens the time to minutes.
    QTest::newRow("occupied, who and since")
        << int(FakeService::Mode::Occupied) << false
        << " Program='VestrelPro' Peer='anna@pc (local)' Since='2020-01-02T03:04:05'" << int(ExitOccupied)
        << "the service is busy: VestrelPro from anna@pc (local) (says it is o'neil@desk<1>) has been connected "
           "since 2020-01-02 03:04";
    QTest::newRow("remote access off or no password")
        << int(FakeService::Mode::RemoteAccessDisabled) << true << QString() << int(ExitRemoteAccessDisabled)
        << "refuses TCP clients";
    // A Reason attribute adds the cause to the general refusal text.
    QTest::newRow("no password") << int(FakeService::Mode::RemoteAccessDisabled) << true << " Reason='NoPassword'"
                                 << int(ExitRemoteAccessDisabled) << "refuses TCP clients: no password is set";
    QTest::newRow("remote access off")
        << int(FakeService::Mode::RemoteAccessDisabled) << true << " Reason='RemoteAccessOff'"
        << int(ExitRemoteAccessDisabled) << "refuses TCP clients: remote access is off";
    // A NotAdministrator refusal on the local socket exits with ExitAuthorization and names the
    // user set by run.
    QTest::newRow("no administrator") << int(FakeService::Mode::NotAllowed) << false << " Reason='NotAdministrator'"
                                      << int(ExitAuthorization) << "does not admit tester on its local socket";
    QTest::newRow("too many attempts") << int(FakeService::Mode::TooManyAttempts) << true << QString()
                                       << int(ExitTooManyAttempts) << "too many attempts, try again in 42 s";
    // A local socket closed at once is read as an authorization problem that points to the
    // administrators group, while the same over TCP is a plain failure.
    QTest::newRow("local socket closed on us") << int(FakeService::Mode::CloseAtOnce) << false << QString()
                                               << int(ExitAuthorization) << "administrators group";
    QTest::newRow("TCP closed on us") << int(FakeService::Mode::CloseAtOnce) << true << QString() << int(ExitFailed)
                                      << "closed the connection";
    QTest::newRow("silence") << int(FakeService::Mode::Silent) << false << QString() << int(ExitFailed)
                             << "did not answer within";
    // Messages that are not the awaited answer do not extend the wait: the message still reports
    // 0.3 s.
    QTest::newRow("chatter without an answer") << int(FakeService::Mode::Chatter) << false << QString()
                                               << int(ExitFailed) << "did not answer within 0.3 s";
    QTest::newRow("broken frame") << int(FakeService::Mode::BrokenFrame) << false << QString() << int(ExitFailed)
                                  << "no message";
}

void TestCtlSession::refusals()
{
    QFETCH(int, mode);
    QFETCH(bool, tcp);
    QFETCH(QString, attributes);
    QFETCH(int, code);
    QFETCH(QString, message);
    // Mode, claimed identity and extra attributes are set before run, so they apply from the first
    // answer on.
    m_fake->mode = FakeService::Mode(mode);
    m_fake->occupiedBy = QStringLiteral("o'neil@desk<1>");
    m_fake->refusalAttributes = attributes;
    // The row's --timeout of 0.3 comes after run's own, keeping the silent rows short.
    const Result result = run({"--timeout", "0.3", "status"}, tcp);
    QCOMPARE(result.code, code);
    QVERIFY2(result.err.contains(message), qPrintable(result.err));
    // A refusal leaves the output stream empty.
    QVERIFY(result.out.isEmpty());
}

void TestCtlSession::passwordWhenAsked_data()
{
    // useFile chooses between a password file and the prompt.
    QTest::addColumn<bool>("useFile");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("code");

    QTest::newRow("typed, right") << false << "secret" << int(ExitOk);
    QTest::newRow("typed, wrong") << false << "guess" << int(ExitAuthorization);
    QTest::newRow("file, right") << true << "secret" << int(ExitOk);
    QTest::newRow("file, wrong") << true << "guess" << int(ExitAuthorization);
}

void TestCtlSession::passwordWhenAsked()
{
    QFETCH(bool, useFile);
    QFETCH(QString, password);
    QFETCH(int, code);
    // The fake accepts only "secret"; the test relies on PasswordDigest::of giving the same hash
    // for the tool and the fake.
    m_fake->accessHash = PasswordDigest::of(QStringLiteral("secret"));
    const QStringList arguments =
        useFile ? QStringList{"--password-file", write(password.toUtf8() + "\n"), "status"} : QStringList{"status"};
    // When the file is used, the prompt would return nullopt; the prompt count below shows that it
    // was never called.
    const Result result = run(arguments, true, useFile ? std::nullopt : std::optional<QString>(password));
    QCOMPARE(result.code, code);
    // A password file takes the place of the prompt entirely.
    QCOMPARE(m_prompts, useFile ? 0 : 1);
    // The hash sent is the digest of the password as given, right or wrong.
    QCOMPARE(m_fake->lastRequest("Authorization").attribute("Hash"), PasswordDigest::of(password));
    if (code == ExitOk) {
        // The requests dropped before the password go again.
        QCOMPARE(m_fake->requestTypes(), QStringList({"ClientInfo", "Settings", "Authorization", "ClientInfo",
                                                      "Settings", "Refresh", "Settings"}));
        QVERIFY(result.out.contains(QStringLiteral("Beta")));
    } else {
        // A rejected password is reported as "wrong password" on the error stream.
        QVERIFY2(result.err.contains(QStringLiteral("wrong password")), qPrintable(result.err));
    }
}

void TestCtlSession::nothingIsSentBeforeThePasswordIsNeeded()
{
    // No password set: a password file given anyway is not sent (the service would count
    // an unasked, wrong password against this address).
    const QString file = write("secret\n");
    // This run is over TCP to a fake with no password set.
    Result result = run({"--password-file", file, "status"}, true);
    QCOMPARE(result.code, int(ExitOk));
    QVERIFY(!m_fake->requestTypes().contains(QStringLiteral("Authorization")));

    // Over the local socket no password is asked for, even when one is set.
    m_fake->accessHash = PasswordDigest::of(QStringLiteral("secret"));
    result = run({"status"});
    QCOMPARE(result.code, int(ExitOk));
    // The prompt count must stay 0 over the local socket even though a hash is set.
    QCOMPARE(m_prompts, 0);

    // A local socket that asks for a password is not the service: nothing is typed or sent.
    m_fake->localNeedsPassword = true;
    // Clearing the recorded requests limits the checks below to this run.
    m_fake->requests.clear();
    // A typed password is on offer here, yet the prompt must not be called.
    result = run({"status"}, false, QStringLiteral("secret"));
    QCOMPARE(result.code, int(ExitAuthorization));
    QCOMPARE(m_prompts, 0);
    QVERIFY(!m_fake->requestTypes().contains(QStringLiteral("Authorization")));
    QVERIFY2(result.err.contains(QStringLiteral("none was sent")), qPrintable(result.err));
    // The flag is reset because the last part runs over TCP.
    m_fake->localNeedsPassword = false;

    // Asked for one, with nobody to type it: a clear refusal, nothing sent.
    m_fake->requests.clear();
    // The access hash set earlier is still in place, so the fake asks for a password that nobody
    // can type.
    result = run({"status"}, true, std::nullopt);
    QCOMPARE(result.code, int(ExitAuthorization));
    // The refusal points the user to --password-file.
    QVERIFY(result.err.contains(QStringLiteral("--password-file")));
    QVERIFY(!m_fake->requestTypes().contains(QStringLiteral("Authorization")));
}

void TestCtlSession::jobRequests_data()
{
    // request gives the request type and the expected Top and Sub attributes, separated by spaces;
    // output is a substring of what is printed.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("output");

    // A Sub of -1 means the whole job rather than one of its tasks.
    QTest::newRow("start by position") << QStringList{"start", "1"} << "Start 1 -1"
                                       << "Started job 1 'Beta'";
    // A job name followed by a task index addresses that task, here Sub 1.
    QTest::newRow("start a task by name") << QStringList{"start", "Alpha", "1"} << "Start 0 1"
                                          << "Started task 1 (RunProgram) of job 0 'Alpha'";
    QTest::newRow("stop") << QStringList{"stop", "Beta"} << "Stop 1 -1"
                          << "Stopped job 1 'Beta'";
    QTest::newRow("toggle job") << QStringList{"toggle", "0"} << "ToggleStatus 0 -1"
                                << "Job 0 'Alpha' is now disabled";
    QTest::newRow("toggle task") << QStringList{"toggle", "0", "1"} << "ToggleStatus 0 1"
                                 << "Task 1 (RunProgram) of job 0 'Alpha' is now disabled";
    QTest::newRow("remove job") << QStringList{"remove", "Alpha"} << "Remove 0 -1"
                                << "Removed job 0 'Alpha'";
    QTest::newRow("remove task") << QStringList{"remove", "1", "0"} << "Remove 1 0"
                                 << "Removed task 0 (RunProgram) of job 1 'Beta'";
    // --by-name makes "12" a name; the job named "12" that jobRequests appends sits at position 2.
    QTest::newRow("name that looks like a number") << QStringList{"start", "--by-name", "12"} << "Start 2 -1"
                                                   << "Started job 2 '12'";
    // show sends Edit and prints the job's document.
    QTest::newRow("show") << QStringList{"show", "Beta"} << "Edit 1 -1"
                          << "<Job Name=\"Beta\">";
}

void TestCtlSession::jobRequests()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, request);
    QFETCH(QString, output);
    // A third job named "12" is added at position 2 for the --by-name row.
    m_fake->jobs.append(job(QStringLiteral("12")));
    const Result result = run(arguments);
    QCOMPARE(result.code, int(ExitOk));
    // Splitting "Start 1 -1" gives the type, Top and Sub in that order.
    const QStringList expected = request.split(' ');
    const QDomElement sent = m_fake->lastRequest(expected.at(0));
    QCOMPARE(sent.attribute("Top"), expected.at(1));
    QCOMPARE(sent.attribute("Sub"), expected.at(2));
    QVERIFY2(result.out.contains(output), qPrintable(result.out));
    // Requests without an answer are followed by a round trip, so the service has
    // handled them before the command ends.
    const QStringList types = m_fake->requestTypes();
    // show's Edit has an answer of its own, so the round-trip check is skipped for it.
    if (expected.at(0) != QLatin1String("Edit"))
        QCOMPARE(types.at(types.indexOf(expected.at(0)) + 1), QStringLiteral("Settings"));
}

void TestCtlSession::unknownJobOrTask_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    // Only positions 0 and 1 exist in this test.
    QTest::newRow("position past the end") << QStringList{"start", "2"} << "no job at position 2";
    QTest::newRow("unknown name") << QStringList{"stop", "Gamma"} << "no job is named 'Gamma'";
    // Names are compared case-sensitively.
    QTest::newRow("case counts") << QStringList{"stop", "alpha"} << "no job is named 'alpha'";
    // With --by-name, "0" is looked up as a name, not as a position.
    QTest::newRow("number as name") << QStringList{"toggle", "--by-name", "0"} << "no job is named '0'";
    // Beta has a single task, so only index 0 exists.
    QTest::newRow("task past the end") << QStringList{"remove", "Beta", "1"} << "has no task 1";
    QTest::newRow("show") << QStringList{"show", "9"} << "no job at position 9";
}

void TestCtlSession::unknownJobOrTask()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const Result result = run(arguments);
    QCOMPARE(result.code, int(ExitNotFound));
    QVERIFY2(result.err.contains(message), qPrintable(result.err));
    // Nothing was asked of the jobs.
    for (const char *type : {"Start", "Stop", "ToggleStatus", "Remove", "Edit"})
        QVERIFY(!m_fake->requestTypes().contains(QLatin1String(type)));
}

void TestCtlSession::changeWithoutEffectFails_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    // With ignoreChanges the fake accepts each request but changes nothing, and the tool must
    // notice this.
    QTest::newRow("toggle") << QStringList{"toggle", "0"} << "did not toggle";
    QTest::newRow("remove job") << QStringList{"remove", "0"} << "did not remove";
    QTest::newRow("remove task") << QStringList{"remove", "0", "0"} << "did not remove";
    // For settings, the message names the change that did not take.
    QTest::newRow("settings") << QStringList{"settings", "--port", "5000"} << "did not take: TCP port 5000";
}

void TestCtlSession::changeWithoutEffectFails()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    m_fake->ignoreChanges = true;
    const Result result = run(arguments);
    QCOMPARE(result.code, int(ExitFailed));
    QVERIFY2(result.err.contains(message), qPrintable(result.err));
}

void TestCtlSession::createAndReplace()
{
    // The file has a byte-order mark, an OldName that create must drop, a RunProgram task with no
    // program and a task of an unknown type.
    const QString document =
        write("\xEF\xBB\xBF<Job Name='Alpha' OldName='ignored'><Main><Enabled>true</Enabled></Main>"
              "<TaskList><Task Type='RunProgram'/><Task Type='Bogus'/></TaskList></Job>");
    // The unknown kind and the task without a program are errors: sent only when forced.
    Result result = run({"create", document, "--force"});
    QCOMPARE(result.code, int(ExitOk));
    // Alpha is already taken, so the job is created at position 2 under the name Alpha#, and the
    // output says so.
    QVERIFY2(result.out.contains(QStringLiteral("Created job 2 'Alpha#' (the name 'Alpha' was taken)")),
             qPrintable(result.out));
    // The task of the unknown kind is left out, and this is reported on the error stream.
    QVERIFY2(result.err.contains(QStringLiteral("left out tasks of a kind it does not know: Bogus")),
             qPrintable(result.err));
    // The Create request must carry no OldName, whatever the file says.
    QVERIFY(!m_fake->lastRequest("Create").firstChildElement("Job").hasAttribute("OldName"));
    QCOMPARE(m_fake->jobs.size(), 3);

    // Without --old-name the file's OldName names the job to replace.
    const QString renamed = write("<Job Name='Gamma' OldName='Beta'><TriggerList><Trigger Type='Countdown'/>"
                                  "</TriggerList><TaskList/></Job>");
    // The file's countdown of zero is only a warning, so replace goes ahead without --force.
    result = run({"replace", renamed});
    QCOMPARE(result.code, int(ExitOk));
    QVERIFY2(result.err.contains(QStringLiteral(":1: warning: a countdown of 0")), qPrintable(result.err));
    // Beta at position 1 is replaced, and the output gives its new name.
    QVERIFY2(result.out.contains(QStringLiteral("Replaced job 1 'Beta', now named 'Gamma'")), qPrintable(result.out));
    QCOMPARE(m_fake->lastRequest("Replace").firstChildElement("Job").attribute("OldName"), QStringLiteral("Beta"));

    // --old-name wins over the file; without either the job's own name is taken.
    result = run({"replace", renamed, "--old-name", "Alpha#"});
    QCOMPARE(result.code, int(ExitOk));
    QVERIFY2(result.out.contains(QStringLiteral("job 2 'Alpha#', now named 'Gamma#'")), qPrintable(result.out));
    // With no OldName in the file and no --old-name, the job named Alpha is replaced, and its
    // Enabled of false disables it.
    result = run({"replace", write("<Job Name='Alpha'><Main><Enabled>false</Enabled></Main></Job>")});
    QCOMPARE(result.code, int(ExitOk));
    QVERIFY(!m_fake->jobs.at(0).enabled);

    // No job is named Nobody, so the command exits with ExitNotFound and points to --old-name.
    result = run({"replace", write("<Job Name='Nobody'/>")});
    QCOMPARE(result.code, int(ExitNotFound));
    QVERIFY(result.err.contains(QStringLiteral("--old-name")));
    // A document without any Name exits with ExitUsage.
    result = run({"replace", write("<Job/>")});
    QCOMPARE(result.code, int(ExitUsage));

    // A service that drops the document is caught.
    m_fake->ignoreChanges = true;
    // With ignoreChanges, a create must fail rather than report success.
    result = run({"create", document});
    QCOMPARE(result.code, int(ExitFailed));
    // Alpha still exists, so the failure comes from the dropped document, not from a missing job.
    result = run({"replace", renamed, "--old-name", "Alpha"});
    QCOMPARE(result.code, int(ExitFailed));
    QVERIFY2(result.err.contains(QStringLiteral("did not replace")), qPrintable(result.err));
}

void TestCtlSession::badFileNeverReachesTheService()
{
    // A document with the wrong root exits with ExitBadFile, and the fake records no connection,
    // so the file is checked before connecting.
    const Result result = run({"create", write("<Settings/>")});
    QCOMPARE(result.code, int(ExitBadFile));
    QCOMPARE(m_fake->connections, 0);
    // A missing file for replace is also a bad file.
    QCOMPARE(run({"replace", m_dir->filePath("missing")}).code, int(ExitBadFile));
    // A missing password file for settings is a usage error instead, and still no connection is
    // made.
    QCOMPARE(run({"settings", "--password-file", m_dir->filePath("missing")}).code, int(ExitUsage));
    QCOMPARE(m_fake->connections, 0);
}

void TestCtlSession::findingsDecideTheExit_data()
{
    QTest::addColumn<QStringList>("arguments"); // FILE stands for the document below
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<QString>("err"); // the message vestrelctl ends with

    // The clean document has a one-hour countdown and a program path. warned sets the hours to 0
    // for a zero-countdown warning, and wrong adds non-numeric Minutes for an error.
    const QByteArray clean = "<Job Name='Clean'><Main><Enabled>true</Enabled></Main><TriggerList>"
                             "<Trigger Type='Countdown'><Enabled>true</Enabled><UnlimitedUse>true</UnlimitedUse>"
                             "<Hours>1</Hours></Trigger></TriggerList><TaskList><Task Type='RunProgram'>"
                             "<Enabled>true</Enabled><UnlimitedUse>true</UnlimitedUse><Path>/bin/sh</Path>"
                             "</Task></TaskList></Job>";
    QByteArray warned = clean;
    warned.replace("<Hours>1</Hours>", "<Hours>0</Hours>");
    QByteArray wrong = clean;
    wrong.replace("<Hours>1</Hours>", "<Hours>1</Hours><Minutes>one</Minutes>");

    // check reads files only and never connects to the service.
    QTest::newRow("check, clean") << QStringList{"check", "FILE"} << clean << int(ExitOk) << false << QString();
    QTest::newRow("check, warning") << QStringList{"check", "FILE"} << warned << int(ExitOk) << false << QString();
    QTest::newRow("check --strict, warning") << QStringList{"check", "--strict", "FILE"} << warned << int(ExitFailed)
                                             << false << "1 warning, which --strict counts as failing";
    QTest::newRow("check, error") << QStringList{"check", "FILE"} << wrong << int(ExitFailed) << false
                                  << "1 error and 0 warnings";
    // "<Job>" is not well formed, so the file holds no job document.
    QTest::newRow("check, no document") << QStringList{"check", "FILE"} << QByteArray("<Job>") << int(ExitBadFile)
                                        << false << "1 of 1 file(s) cannot be read or hold no job document";
    // The same file given twice counts its error twice.
    QTest::newRow("check, one of two bad")
        << QStringList{"check", "FILE", "FILE"} << wrong << int(ExitFailed) << false << "2 errors and 0 warnings";
    QTest::newRow("create, warning") << QStringList{"create", "FILE"} << warned << int(ExitOk) << true << QString();
    // create with an error sends nothing and fails; only --force sends it.
    QTest::newRow("create, error") << QStringList{"create", "FILE"} << wrong << int(ExitFailed) << false
                                   << "has 1 error and 0 warnings; nothing was sent (--force sends it as it is)";
    QTest::newRow("create --force, error")
        << QStringList{"create", "--force", "FILE"} << wrong << int(ExitOk) << true << QString();
    QTest::newRow("replace, error") << QStringList{"replace", "FILE", "--old-name", "Beta"} << wrong << int(ExitFailed)
                                    << false << "nothing was sent (--force sends it as it is)";
    QTest::newRow("replace --force, error")
        << QStringList{"replace", "FILE", "--old-name", "Beta", "--force"} << wrong << int(ExitOk) << true << QString();
}

// Errors stop check, create and replace; warnings are shown and stop only check --strict.
void TestCtlSession::findingsDecideTheExit()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, document);
    QFETCH(int, code);
    QFETCH(bool, sent);
    QFETCH(QString, err);
    const QString file = write(document);
    // The anchors make sure only arguments that are exactly FILE are replaced by the path.
    arguments.replaceInStrings(QRegularExpression(QStringLiteral("^FILE$")), file);
    const Result result = run(arguments);
    // QVERIFY2 is used so that a wrong code prints the error stream.
    QVERIFY2(result.code == code, qPrintable(result.err));
    const bool isCheck = arguments.first() == QLatin1String("check");
    // A connection happens only for create or replace that ends with ExitOk.
    QCOMPARE(m_fake->connections > 0, !isCheck && code == int(ExitOk));
    // sent means that a Create or a Replace request was recorded.
    QCOMPARE(!m_fake->lastRequest("Create").isNull() || !m_fake->lastRequest("Replace").isNull(), sent);
    if (!err.isEmpty())
        QVERIFY2(result.err.trimmed().endsWith(err), qPrintable(result.err));
    // The findings come first, each with its file and line: on standard output for check.
    const QString findings = isCheck ? result.out : result.err;
    if (document.contains("<Hours>0<") || document.contains(">one<"))
        QVERIFY2(findings.startsWith(file + QStringLiteral(":1: ")), qPrintable(findings));
    else if (code == int(ExitOk))
        QCOMPARE(findings, QString());
}

void TestCtlSession::settingsChange()
{
    // Without options, settings only shows the fake's current values.
    Result result = run({"settings"});
    QCOMPARE(result.code, int(ExitOk));
    QVERIFY(result.out.contains(QStringLiteral("TCP port:       54210")));
    QVERIFY(result.out.contains(QStringLiteral("Password:       not set")));

    // Several changes go in one call, with a password file holding non-ASCII UTF-8 text.
    result = run(
        {"settings", "--port", "5000", "--remote", "off", "--password-file", write("p\xC3\xA4ss\n"), "--clear-log"});
    QCOMPARE(result.code, int(ExitOk));
    const QDomElement data = m_fake->lastRequest("UpdateSettings").firstChildElement("Data");
    QCOMPARE(data.firstChildElement("PortTCP").text(), QStringLiteral("5000"));
    QCOMPARE(data.firstChildElement("AllowRemoteAccess").text(), QStringLiteral("false"));
    // The bandwidth is not changed, yet it is sent with its current value.
    QCOMPARE(data.firstChildElement("Bandwidth").text(), QStringLiteral("100000"));
    // AccessHash is the digest of the file's line decoded as UTF-8, without its newline.
    QCOMPARE(data.firstChildElement("AccessHash").text(), PasswordDigest::of(QString::fromUtf8("p\xC3\xA4ss")));
    QCOMPARE(data.firstChildElement("ClearLogFile").text(), QStringLiteral("true"));
    // The printed settings show the state after the change.
    QVERIFY(result.out.contains(QStringLiteral("Password:       set")));
    QVERIFY(result.out.contains(QStringLiteral("Remote access:  off")));

    // An empty file removes the password.
    result = run({"settings", "--password-file", write("")});
    QCOMPARE(result.code, int(ExitOk));
    // AccessHash is sent even though it is empty, and the fake's stored hash becomes empty.
    QVERIFY(!m_fake->lastRequest("UpdateSettings").firstChildElement("Data").firstChildElement("AccessHash").isNull());
    QVERIFY(m_fake->accessHash.isEmpty());
}

void TestCtlSession::settingsAsJson()
{
    // Parses the output as one JSON object; if that fails, a warning is logged and an empty object
    // is returned, which makes the comparisons fail.
    const auto object = [](const Result &result) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(result.out.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !doc.isObject())
            qWarning() << "not one JSON object:" << result.out;
        return doc.object();
    };
    // An older service reports neither history limits nor a metrics file: null, not made up.
    Result result = run({"settings", "--json"});
    QCOMPARE(result.code, int(ExitOk));
    QJsonObject json = object(result);
    // QJsonObject keeps its keys sorted, and all nine must be present even when their values are
    // null.
    QCOMPARE(json.keys(), QStringList({"bandwidth", "historyDays", "historyMb", "historyUses", "keepLogs",
                                       "metricsFile", "passwordSet", "port", "remote"}));
    QCOMPARE(json.value("port"), QJsonValue(54210));
    QCOMPARE(json.value("remote"), QJsonValue(true));
    QCOMPARE(json.value("bandwidth"), QJsonValue(100000));
    QCOMPARE(json.value("passwordSet"), QJsonValue(false));
    QVERIFY(json.value("historyUses").isNull());
    QVERIFY(json.value("metricsFile").isNull());

    // historyLimits makes the fake report history limits; an empty metricsFile, unlike a reset
    // one, means the fake keeps the setting but has none set; a bandwidth of -1 means it is
    // unknown.
    m_fake->historyLimits = true;
    m_fake->metricsFile = QString();
    m_fake->bandwidthKbit = -1;
    // A path with a space and double quotes must reach the XML request and the JSON unchanged.
    result = run({"settings", "--metrics-file", "/srv/text files/v\"const\".prom", "--clear-log", "--json"});
    QCOMPARE(result.code, int(ExitOk));
    QCOMPARE(m_fake->lastRequest("UpdateSettings").firstChildElement("Data").firstChildElement("MetricsFile").text(),
             QStringLiteral("/srv/text files/v\"const\".prom"));
    json = object(result);
    QCOMPARE(json.value("metricsFile"), QJsonValue("/srv/text files/v\"const\".prom"));
    // The 200 comes from the fake's history limits.
    QCOMPARE(json.value("historyMb"), QJsonValue(200));
    // A bandwidth of -1 becomes null in the JSON.
    QVERIFY(json.value("bandwidth").isNull());
    QVERIFY(result.out.endsWith('\n'));
    // --json prints exactly one line, ended by a newline.
    QCOMPARE(result.out.count('\n'), 1);

    // '' turns the metrics off; the text form says so.
    result = run({"settings", "--metrics-file", ""});
    QCOMPARE(result.code, int(ExitOk));
    // The fake now holds an empty string, not an unset value.
    QCOMPARE(m_fake->metricsFile, std::optional<QString>(QString()));
    QVERIFY2(result.out.contains(QStringLiteral("Metrics file:   none")), qPrintable(result.out));

    // A service that keeps no such setting did not take it.
    m_fake->metricsFile.reset();
    result = run({"settings", "--metrics-file", "/srv/v.prom"});
    // A change the service cannot keep exits with ExitFailed, and the message names the metrics
    // file.
    QCOMPARE(result.code, int(ExitFailed));
    QVERIFY2(result.err.contains(QStringLiteral("metrics file")), qPrintable(result.err));
}

void TestCtlSession::statusTellsWhatCannotBeSaved_data()
{
    // lines are the log lines the fake returns; cannotSave lists, in order, what each warning must
    // name.
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("cannotSave");
    // Each line is a time, a tab and a message, as the fake's log returns them.
    const QString jobs = QStringLiteral("10:00:01\tCould not save the jobs in /var/lib/x, trying again");
    const QString settings = QStringLiteral("10:00:02\tCould not save the settings in /var/lib/x, trying again");
    const QString jobsAgain = QStringLiteral("10:00:03\tSaved the jobs again");
    QTest::newRow("all saved") << QStringList{QStringLiteral("10:00:00\tServer Start up ++")} << QStringList{};
    QTest::newRow("jobs failing") << QStringList{jobs} << QStringList{"the jobs"};
    // A later "Saved the jobs again" clears the earlier failure to save the jobs.
    QTest::newRow("jobs recovered") << QStringList{jobs, jobsAgain} << QStringList{};
    // Recovery of the jobs does not clear the failure to save the settings.
    QTest::newRow("one of two recovered") << QStringList{jobs, settings, jobsAgain} << QStringList{"the settings"};
    // Only the latest state of each counts, so a new failure after recovery is warned about again.
    QTest::newRow("failing again after recovery") << QStringList{jobs, jobsAgain, jobs} << QStringList{"the jobs"};
}

void TestCtlSession::statusTellsWhatCannotBeSaved()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, cannotSave);
    m_fake->logLines = lines;
    const Result result = run({"status"});
    QCOMPARE(result.code, int(ExitOk));
    QVERIFY(result.out.contains(QStringLiteral("0  Alpha")));
    // Each warning is one line on the error stream, while the status itself still goes to output.
    const QStringList warnings = result.err.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(warnings.size(), cannotSave.size());
    for (int i = 0; i < warnings.size(); ++i)
        QVERIFY2(warnings.at(i).startsWith(QStringLiteral("warning: the service cannot save ") + cannotSave.at(i)),
                 qPrintable(warnings.at(i)));
}

void TestCtlSession::logAndProcesses()
{
    // One line carries an ESC control sequence that must not reach the terminal as it is.
    m_fake->logLines = {QStringLiteral("10:00:00\tServer Start up ++"),
                        QStringLiteral("10:00:01\tTask finished \u00b4RunProgram\u00b4 in \u00b4A\u00b4 [0x0]"),
                        QStringLiteral("10:00:02\tevil \x1b[2J name")};
    // junkBeforeAnswers is sent before the real answers: text that is not XML, an unrelated
    // element and an empty string, all of which must be skipped.
    m_fake->junkBeforeAnswers = {QStringLiteral("not xml <"), QStringLiteral("<Other/>"), QString()};
    Result result = run({"log"});
    QCOMPARE(result.code, int(ExitOk));
    // The ESC character is replaced by U+FFFD, and the rest of every line is kept.
    QCOMPARE(result.out.split('\n', Qt::SkipEmptyParts),
             QStringList({"10:00:00\tServer Start up ++",
                          QString::fromUtf8("10:00:01\tTask finished \u00b4RunProgram\u00b4 in \u00b4A\u00b4 [0x0]"),
                          QString::fromUtf8("10:00:02\tevil \uFFFD[2J name")}));

    // Duplicates and order are kept, one process name per line.
    m_fake->processes = {QStringLiteral("init"), QStringLiteral("bash"), QStringLiteral("bash")};
    result = run({"processes"});
    QCOMPARE(result.code, int(ExitOk));
    QCOMPARE(result.out, QStringLiteral("init\nbash\nbash\n"));
}

void TestCtlSession::historyOfAnOlderService_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("keepsHistory");
    QTest::addColumn<int>("code");
    // An older service, one without history limits, gets ExitNotSupported, whatever the job is
    // addressed by and even with --json.
    QTest::newRow("history, older service") << QStringList{"history", "Alpha"} << false << int(ExitNotSupported);
    QTest::newRow("output, older service") << QStringList{"output", "Alpha", "3"} << false << int(ExitNotSupported);
    QTest::newRow("history by position, older service")
        << QStringList{"history", "0", "--json"} << false << int(ExitNotSupported);
    QTest::newRow("history, service with history") << QStringList{"history", "Alpha"} << true << int(ExitOk);
}

void TestCtlSession::historyOfAnOlderService()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, keepsHistory);
    QFETCH(int, code);
    m_fake->historyLimits = keepsHistory;
    // The older service never answers History: had it been asked, the answer would be a
    // failure after the whole timeout.
    const Result result = run(arguments);
    QCOMPARE(result.code, code);
    // History is requested only from a service that reports history limits.
    QCOMPARE(m_fake->requestTypes().contains(QStringLiteral("History")), keepsHistory);
    if (!keepsHistory) {
        QVERIFY2(result.err.contains(QStringLiteral("keeps no run history: it is older than this vestrelctl")),
                 qPrintable(result.err));
        QVERIFY(result.out.isEmpty());
    }
}

void TestCtlSession::applyAndExportExits_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("said");

    // {file} stands for a document of the job Empty as the service holds it, {new} for one
    // of a job it lacks.
    const int normal = int(FakeService::Mode::Normal);
    // The document of Empty matches the job the fake holds, so nothing is changed.
    QTest::newRow("apply, nothing to change") << QStringList{"apply", "{file}"} << normal << int(ExitOk)
                                              << "0 created, 0 replaced, 0 removed, 1 unchanged";
    // --check reports what would be done and exits with code 2.
    QTest::newRow("apply --check, a job to create")
        << QStringList{"apply", "{file}", "{new}", "--check"} << normal << 2 << "Would create job 'Fresh'";
    // An older service cannot take a set of changes at once and exits with ExitNotSupported.
    QTest::newRow("apply, an older service") << QStringList{"apply", "{new}"} << normal << int(ExitNotSupported)
                                             << "cannot apply a set of changes at once";
    QTest::newRow("apply, occupied") << QStringList{"apply", "{new}"} << int(FakeService::Mode::Occupied)
                                     << int(ExitOccupied) << "the service is busy";
    // apply does not accept --force.
    QTest::newRow("apply, bad arguments") << QStringList{"apply", "{new}", "--force"} << normal << int(ExitFailed)
                                          << "knows no option --force";
    QTest::newRow("apply, no such path") << QStringList{"apply", "/nonexistent/jobs"} << normal << int(ExitFailed)
                                         << "neither a file nor a folder";
    // {dir} is an empty folder, so there are no documents to apply.
    QTest::newRow("apply, an empty folder") << QStringList{"apply", "{dir}"} << normal << int(ExitFailed)
                                            << "no job document files given";
    // A missing file inside an existing folder gets the same message as a missing path.
    QTest::newRow("apply, unreadable") << QStringList{"apply", "{dir}/missing.xml"} << normal << int(ExitFailed)
                                       << "neither a file nor a folder";
    QTest::newRow("apply, no service") << QStringList{"apply", "{new}"} << int(FakeService::Mode::CloseAtOnce)
                                       << int(ExitFailed) << "closed";
    // export writes each of the three jobs to its own file.
    QTest::newRow("export") << QStringList{"export", "{dir}/out"} << normal << int(ExitOk)
                            << "3 job(s) exported";
    QTest::newRow("export, occupied") << QStringList{"export", "{dir}/out"} << int(FakeService::Mode::Occupied)
                                      << int(ExitOccupied) << "the service is busy";
}

void TestCtlSession::applyAndExportExits()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, mode);
    QFETCH(int, code);
    QFETCH(QString, said);
    // Empty is a job with no tasks, held at position 2.
    m_fake->jobs.append(job(QStringLiteral("Empty"), 0));
    m_fake->mode = FakeService::Mode(mode);
    // same matches the job Empty as the fake holds it; fresh describes a job the fake lacks.
    const QString same = write("<Job Name='Empty'><Main><Enabled>true</Enabled></Main><TaskList/></Job>");
    const QString fresh = write("<Job Name='Fresh'><Main><Enabled>true</Enabled></Main></Job>");
    for (QString &argument : arguments)
        argument.replace("{file}", same).replace("{new}", fresh).replace("{dir}", m_dir->path() + "/empty");
    // The folder is created after substitution and before the run, so an empty folder and an
    // export target both exist.
    QVERIFY(QDir().mkpath(m_dir->path() + "/empty"));

    const Result result = run(arguments);
    QCOMPARE(result.code, code);
    // The expected text may be on either stream.
    QVERIFY2((result.out + result.err).contains(said), qPrintable(result.out + result.err));
    // One connection for all of it, and the jobs only read unless a set of changes is sent.
    QVERIFY(m_fake->connections <= 1);
    // Only these request types may appear.
    for (const QString &type : m_fake->requestTypes())
        QVERIFY2(QStringList({"ClientInfo", "Settings", "Refresh", "Edit", "Apply"}).contains(type), qPrintable(type));
    // Apply must appear among the requests exactly when the expected code is ExitNotSupported.
    QCOMPARE(m_fake->requestTypes().contains("Apply"), code == ExitNotSupported);
    if (arguments.constFirst() == QLatin1String("export") && code == ExitOk) {
        // Exported files are named after their jobs with an .xml suffix and are listed in name
        // order.
        QCOMPARE(QDir(m_dir->path() + "/empty/out").entryList(QDir::Files, QDir::Name),
                 QStringList({"Alpha.xml", "Beta.xml", "Empty.xml"}));
        QFile exported(m_dir->path() + "/empty/out/Empty.xml");
        QVERIFY(exported.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(exported.readAll());
        // The exported document is indented by one space per level and uses double quotes.
        QVERIFY2(text.startsWith("<Job Name=\"Empty\">\n <Main>\n  <Enabled>true</Enabled>\n"), qPrintable(text));
    }
}

void TestCtlSession::splitAndLongAnswers()
{
    // Frames that arrive in pieces, and a job list too long for a short frame.
    m_fake->splitAnswers = true;
    // 400 jobs with long names and two tasks each are added.
    for (int i = 0; i < 400; ++i)
        m_fake->jobs.append(job(QStringLiteral("Job %1 with a long name to fill the frame").arg(i), 2));
    const Result result = run({"status", "--xml"});
    QCOMPARE(result.code, int(ExitOk));
    // The XML status output must be longer than 40000 characters.
    QVERIFY(result.out.size() > 40000);
    QVERIFY(result.out.contains(QStringLiteral("Job 399 with a long name")));
    QCOMPARE(run({"stop", "Job 399 with a long name to fill the frame"}).code, int(ExitOk));
    // Alpha and Beta take positions 0 and 1, so Job 399 is at position 401.
    QCOMPARE(m_fake->lastRequest("Stop").attribute("Top"), QStringLiteral("401"));
}

void TestCtlSession::noServiceAtTheSocket()
{
    // This runner gets no identity or prompt, and its socket path was never created.
    Result result;
    QTextStream out(&result.out);
    QTextStream err(&result.err);
    CtlRunner runner(out, err);
    result.code = runner.run({"--socket", m_dir->filePath("nothing"), "status"});
    err.flush();
    QCOMPARE(result.code, int(ExitNoService));
    QVERIFY2(result.err.contains(QStringLiteral("no service is listening")), qPrintable(result.err));
    // The message points to the scripts/run helper.
    QVERIFY2(result.err.contains(QStringLiteral("scripts/run")), qPrintable(result.err));

    // A port where nothing listens.
    QTcpServer probe;
    // Port 0 lets the system pick a free port; closing the server then leaves a port where nothing
    // is expected to listen.
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    // The same runner is reused, and result.code is overwritten.
    result.code = runner.run({"--port", QString::number(port), "status"});
    QCOMPARE(result.code, int(ExitNoService));
}

void TestCtlSession::whereItLooks_data()
{
    // Environment entries are given as NAME=value.
    QTest::addColumn<QStringList>("environment");
    // Paths that exist: the system's socket, a build folder's CMakeCache.txt.
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("currentFolder");
    QTest::addColumn<QStringList>("expected");

    // The program's folder is /src/vp/build/ctl, so this cache file marks /src/vp/build as a build
    // folder and /src/vp as its checkout.
    const QString cache = QStringLiteral("/src/vp/build/CMakeCache.txt");
    // An @ marks a candidate in a checkout, here the data/run folder under the current folder.
    QTest::newRow("runtime folder of the user, then the current folder")
        << QStringList{"XDG_RUNTIME_DIR=/run/user/7"} << QStringList() << "/home/a"
        << QStringList{"/run/user/7/vslpro_srv", "@/home/a/data/run/vslpro_srv"};
    // When the system's socket exists, it comes first, and the user's runtime folder is not
    // listed.
    QTest::newRow("the system's service first")
        << QStringList{"XDG_RUNTIME_DIR=/run/user/7"} << QStringList{"/run/vslpro/vslpro_srv"} << "/home/a"
        << QStringList{"/run/vslpro/vslpro_srv", "@/home/a/data/run/vslpro_srv"};
    // The system's socket is listed even though it does not exist and no runtime folder is set.
    QTest::newRow("no runtime folder: the system's socket is still named")
        << QStringList() << QStringList() << "/home/a"
        << QStringList{"/run/vslpro/vslpro_srv", "@/home/a/data/run/vslpro_srv"};
    // The runtime folder named by the first variable is the only candidate, even with the other
    // variable and the cache file present.
    QTest::newRow("a folder named by VSLPRO_RUNTIME_DIR is the only place")
        << QStringList{"VSLPRO_RUNTIME_DIR=/srv/run", "XDG_RUNTIME_DIR=/run/user/7"} << QStringList{cache}
        << "/home/a" << QStringList{"/srv/run/vslpro_srv"};
    // From the build folder, data/run is listed both under it and under the checkout above it.
    QTest::newRow("run from the build folder: the checkout above it too")
        << QStringList{"XDG_RUNTIME_DIR=/run/user/7"} << QStringList{cache} << "/src/vp/build"
        << QStringList{"/run/user/7/vslpro_srv", "@/src/vp/build/data/run/vslpro_srv", "@/src/vp/data/run/vslpro_srv"};
    // When the current folder is the checkout itself, it is listed only once.
    QTest::newRow("run from the checkout: looked at once")
        << QStringList{"XDG_RUNTIME_DIR=/run/user/7"} << QStringList{cache} << "/src/vp"
        << QStringList{"/run/user/7/vslpro_srv", "@/src/vp/data/run/vslpro_srv"};
    // Without the cache file, the program's folder is not treated as part of a checkout.
    QTest::newRow("installed program: no checkout of its own")
        << QStringList{"XDG_RUNTIME_DIR=/run/user/7"} << QStringList() << "/src/vp"
        << QStringList{"/run/user/7/vslpro_srv", "@/src/vp/data/run/vslpro_srv"};
}

void TestCtlSession::whereItLooks()
{
    QFETCH(QStringList, environment);
    QFETCH(QStringList, existing);
    QFETCH(QString, currentFolder);
    QFETCH(QStringList, expected);

    // Emulates an environment lookup on the row's entries and returns an empty string for a
    // missing name.
    const auto lookUp = [&environment](const char *name) {
        const QString prefix = QLatin1String(name) + QLatin1Char('=');
        for (const QString &entry : std::as_const(environment)) {
            if (entry.startsWith(prefix))
                return entry.mid(prefix.size());
        }
        return QString();
    };
    // Paths are cleaned before comparison, so spellings such as "a//b" match "a/b".
    const auto exists = [&existing](const QString &path) { return existing.contains(QDir::cleanPath(path)); };
    QStringList found;
    // The program's folder is fixed; an @ is added in front of candidates flagged inCheckout.
    for (const LocalSocketSearch::Candidate &candidate :
         LocalSocketSearch::candidates(lookUp, exists, currentFolder, QStringLiteral("/src/vp/build/ctl")))
        found.append((candidate.inCheckout ? QStringLiteral("@") : QString()) + candidate.path);
    QCOMPARE(found, expected);
}

void TestCtlSession::searchTakesTheFirstTrustedSocketThatAnswers()
{
    // absent lies in a folder that was never created; notASocket is an ordinary file.
    const QString absent = m_dir->filePath(QStringLiteral("absent/vslpro_srv"));
    const QString notASocket = write("not a socket");
    Result result;
    QTextStream out(&result.out);
    QTextStream err(&result.err);
    CtlRunner runner(out, err);
    // Each candidate is a path and its inCheckout flag; they are tried in this order.
    runner.setSocketCandidates({{absent, false}, {notASocket, true}, {m_fake->socketPath(), true}});
    // -v adds a note about each candidate on the error stream.
    result.code = runner.run({"-v", "status"});
    err.flush();
    QCOMPARE(result.code, int(ExitOk));
    QVERIFY2(result.err.contains(absent + QLatin1String(": absent")), qPrintable(result.err));
    QVERIFY2(result.err.contains(notASocket + QLatin1String(": not a socket")), qPrintable(result.err));
    QVERIFY2(result.err.contains(QLatin1String("using the local socket ") + m_fake->socketPath()),
             qPrintable(result.err));
    // The notes stay off the output, which may be a file.
    QVERIFY(!result.out.contains(m_fake->socketPath()));

    // Without -v it says nothing about it.
    result = run({"status"});
    QCOMPARE(result.code, int(ExitOk));
    QVERIFY(result.err.isEmpty());
}

void TestCtlSession::searchSkipsSocketsOthersControl_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("reason");

    // A folder that only its group may write is refused as well.
    QTest::newRow("folder writable by others") << "folder 0777" << "others may write its folder";
    QTest::newRow("folder writable by its group") << "folder 0770" << "others may write its folder";
    // Ownership rows give the file to user 65534.
    QTest::newRow("socket of another user") << "socket owner" << "it belongs to user 65534";
    QTest::newRow("folder of another user") << "folder owner" << "its folder belongs to user 65534";
}

void TestCtlSession::searchSkipsSocketsOthersControl()
{
    QFETCH(QString, how);
    QFETCH(QString, reason);

    const QString socket = m_fake->socketPath();
    // The folder holding the fake's socket, encoded for the POSIX calls below.
    const QByteArray folder = QFile::encodeName(QFileInfo(socket).absolutePath());
    if (how.endsWith(QLatin1String("owner"))) {
        // Only root can change a file's owner, so these rows are skipped otherwise.
        if (::geteuid() != 0)
            QSKIP("only root can give a file to another user");
        const QByteArray target = how.startsWith(QLatin1String("socket")) ? QFile::encodeName(socket) : folder;
        // lchown gives the socket or its folder to user 65534.
        QVERIFY(::lchown(target.constData(), 65534, 65534) == 0);
    } else {
        // The folder becomes writable by others (0777) or by its group (0770).
        QVERIFY(::chmod(folder.constData(), how.endsWith(QLatin1String("0777")) ? 0777 : 0770) == 0);
    }

    Result result;
    QTextStream out(&result.out);
    QTextStream err(&result.err);
    CtlRunner runner(out, err);
    // The candidates are an absent path, then the fake's socket flagged as in a checkout.
    runner.setSocketCandidates({{m_dir->filePath(QStringLiteral("vslpro_srv")), false}, {socket, true}});
    result.code = runner.run({"status"});
    err.flush();
    // The refused socket is never connected to, so the run ends with ExitNoService.
    QCOMPARE(result.code, int(ExitNoService));
    QCOMPARE(m_fake->connections, 0);
    // Every socket tried, and what to do.
    QVERIFY2(result.err.contains(m_dir->filePath(QStringLiteral("vslpro_srv: absent"))), qPrintable(result.err));
    QVERIFY2(result.err.contains(socket + QLatin1String(": not used: ") + reason), qPrintable(result.err));
    QVERIFY2(result.err.contains(QLatin1String("scripts/run")), qPrintable(result.err));
    // The message also names the command that starts the system service.
    QVERIFY2(result.err.contains(QLatin1String("systemctl start VSLProSvc")), qPrintable(result.err));

    // The same socket named with --socket is the user's own choice.
    QCOMPARE(run({"status"}).code, int(ExitOk));
}

// Supplies a main function with a QCoreApplication for this test class.
QTEST_GUILESS_MAIN(TestCtlSession)
#include "TestCtlSession.moc"
