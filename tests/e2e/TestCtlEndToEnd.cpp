/*
 * Runs vestrelctl against a single service shared by the whole class. initTestCase starts it, init
 * removes every job and clears the password before each test, and cleanupTestCase expects it to
 * end with code 0 on SIGTERM. Tests cover requests over the local socket and TCP, the password
 * gate and its pauses, the service's single-client occupancy, and exit codes. Strangers and Crowd
 * are threads that open raw loopback TCP connections without the password, to check that the owner
 * is still served and the service's memory stays bounded. Since the service is shared, a test that
 * moves the port or turns remote access off turns it back before it ends.
 */
#include "ServiceRig.h"

#include "common/FrameCodec.h"
#include "ctl/ExitCode.h"

#include <QDomDocument>
#include <QElapsedTimer>
#include <QSysInfo>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>

#include <atomic>
#include <pwd.h>
#include <unistd.h>

namespace {

// Name, triggers and tasks are inserted as given, unescaped, so a caller passes a name already
// escaped for XML.
QString jobXml(const QString &name, const QString &tasks, const QString &triggers = QString(), bool enabled = true)
{
    return QStringLiteral("<Job Name=\"%1\"><Main><Enabled>%2</Enabled><RunTasksInOrder>false</RunTasksInOrder>"
                          "</Main><TriggerList>%3</TriggerList><TaskList>%4</TaskList></Job>\n")
        .arg(name, enabled ? QStringLiteral("true") : QStringLiteral("false"), triggers, tasks);
}

// The script goes between single quotes in Args, so it must hold none of its own.
QString shellTask(const QString &script)
{
    return QStringLiteral("<Task Type=\"RunProgram\"><Path>/bin/sh</Path><Args>-c '%1'</Args><RetS>0</RetS>"
                          "<Enabled>true</Enabled><UnlimitedUse>true</UnlimitedUse></Task>")
        .arg(script);
}

// The task status elements of job `name` in a "status --xml" answer.
QDomElement jobStatus(const QString &statusXml, const QString &name)
{
    // A document that does not parse leaves doc empty; the loop then finds no job and the null
    // element returned has empty attributes, so the calling check fails instead of crashing.
    QDomDocument doc;
    doc.setContent(statusXml);
    const QDomElement list = doc.documentElement().firstChildElement(QStringLiteral("JobList"));
    for (QDomElement job = list.firstChildElement(QStringLiteral("Job")); !job.isNull();
         job = job.nextSiblingElement(QStringLiteral("Job"))) {
        if (job.attribute(QStringLiteral("Name")) == name)
            return job;
    }
    return {};
}

QString thisAccount()
{
    // The name of the effective user, as the service is expected to log it; empty when the system
    // has no entry.
    const passwd *entry = ::getpwuid(::geteuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString();
}

} // namespace

// vestrelctl against the real service over its local socket and TCP: every request and
// response, the authorization gate, refusals, and a job that runs a real program.
class TestCtlEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void readingLeavesTheLogAloneAndChangesSayWho();
    void jobRequestsEndToEnd();
    void programRunsAndIsLogged();
    void countdownTriggerRunsTheJob();
    void processesListTheService();
    void settingsAndAuthorization();
    void portChange();
    void portChangeToABusyPortKeepsTheWorkingOne();
    void occupiedWhileAnotherClientIsConnected();
    void commandsRightAfterEachOtherAreServed();
    void strangersDoNotKeepAdministratorsOut_data();
    void strangersDoNotKeepAdministratorsOut();
    void guessersDoNotKeepTheOwnerOut();
    void reconnectingCrowdLeavesTheOwnerServed();
    void talkingStrangersDoNotInflateTheService();
    void longDocumentsTravelIntact();
    void errorsHaveTheirExitCodes();
    void clearLog();
    void templateGoesStraightIntoCreate();

private:
    ServiceRig::Result ctl(const QStringList &arguments, const QByteArray &input = QByteArray())
    {
        return m_rig->ctl(arguments, input);
    }
    QString file(const QString &name, const QString &text);
    // An explicit host and port make vestrelctl use TCP instead of the local socket.
    QStringList tcp() const { return {"--host", "127.0.0.1", "--port", QString::number(m_rig->port())}; }
    // TCP always needs the password: sets one and names it.
    QStringList tcpWithPassword()
    {
        // Set over the local socket, which needs no password. The result is tcp() followed by the
        // two password options, so mid(4) drops host and port and leaves only {"--password-file",
        // path}.
        const QString password = file("tcp-password", "tcp pass\n");
        const ServiceRig::Result result = ctl({"settings", "--password-file", password});
        if (result.code != ExitOk)
            qWarning("%s", qPrintable(result.err));
        return tcp() + QStringList{"--password-file", password};
    }

    std::unique_ptr<ServiceRig> m_rig;
};

// Runs the command once and fails the test, with what vestrelctl said, unless it succeeded.
#define CTL_OK(command)                                                                                                \
    do {                                                                                                               \
        const ServiceRig::Result result_ = (command);                                                                  \
        QVERIFY2(result_.code == ExitOk,                                                                               \
                 qPrintable(QStringLiteral("exit %1: %2").arg(result_.code).arg(result_.err)));                        \
    } while (false)

void TestCtlEndToEnd::initTestCase()
{
    m_rig = std::make_unique<ServiceRig>();
    QVERIFY(m_rig->isValid());
    // A failed start shows what the service printed.
    QVERIFY2(m_rig->start(), qPrintable(m_rig->serviceOutput()));
}

void TestCtlEndToEnd::init()
{
    // Every test starts with no jobs and a plain local and TCP way in.
    QVERIFY(m_rig->isRunning());
    // Removing job 0 moves the next job down to 0, so the loop ends at ExitNotFound; 200 bounds
    // it, and any other code fails the test.
    for (int i = 0; i < 200; ++i) {
        const ServiceRig::Result removed = ctl({"remove", "0"});
        if (removed.code == ExitNotFound)
            break;
        CTL_OK(removed);
    }
    // An empty password file clears the password.
    CTL_OK(ctl({"settings", "--password-file", file("no-password", "")}));
}

void TestCtlEndToEnd::cleanupTestCase()
{
    // True only when SIGTERM ended the service with code 0.
    if (m_rig)
        QVERIFY(m_rig->terminate());
}

QString TestCtlEndToEnd::file(const QString &name, const QString &text)
{
    // Returns the absolute path inside the rig's folder.
    m_rig->writeFile(name, text.toUtf8());
    return m_rig->path(name);
}

void TestCtlEndToEnd::readingLeavesTheLogAloneAndChangesSayWho()
{
    ServiceRig::Result result = ctl({"status"});
    CTL_OK(result);
    QVERIFY(result.out.startsWith(QStringLiteral("Processor ")));
    QVERIFY(result.out.contains(QStringLiteral("No jobs.")));

    const ServiceRig::Result before = ctl({"log"});
    CTL_OK(before);
    const QStringList lines = before.out.split('\n', Qt::SkipEmptyParts);
    QVERIFY(lines.size() >= 2);
    // The first log line is the start-up line, a time and a tab before the text.
    QVERIFY(
        lines.first().contains(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\tServer Start up \\+\\+$"))));
    QVERIFY(before.out.contains(QStringLiteral("\tJobs found: 0\n")));
    // Calls that only read come and go without a word in the log.
    QVERIFY2(!before.out.contains(QStringLiteral(" has connected to the server")), qPrintable(before.out));
    CTL_OK(ctl({"status"}));
    CTL_OK(ctl({"processes"}));
    CTL_OK(ctl({"settings"}));
    // Three reads, and this log call itself, added nothing.
    QCOMPARE(ctl({"log"}).out, before.out);

    // A change names the account the kernel reports, not the name vestrelctl gives.
    CTL_OK(ctl({"create", file("nightly.xml", jobXml("Nightly", QString()))}));
    // Exactly one line more: the creation.
    const QStringList after = ctl({"log"}).out.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(after.size(), lines.size() + 1);
    // section drops the time column. The account comes from geteuid and the host from the system,
    // not from user(), which is the name vestrelctl gives.
    QCOMPARE(after.last().section('\t', 1), QStringLiteral("Job \u00b4Nightly\u00b4 created by %1@%2 (vestrelctl)")
                                                .arg(thisAccount(), QSysInfo::machineHostName()));

    // The same over TCP, and the raw answer for scripts.
    result = ctl(tcpWithPassword() + QStringList{"status", "--xml"});
    CTL_OK(result);
    QDomDocument doc;
    QVERIFY(doc.setContent(result.out));
    QCOMPARE(doc.documentElement().attribute("Type"), QStringLiteral("Refresh"));
    for (const char *figure : {"Cpu", "Ram", "Hdd", "Net"})
        QVERIFY(doc.documentElement().firstChildElement(QLatin1String(figure)).hasAttribute("Value"));
}

void TestCtlEndToEnd::jobRequestsEndToEnd()
{
    const QString name = QStringLiteral("Back 'up' & <restore>");
    // jobXml does not escape, so the file carries the escaped form; show returns the name decoded.
    const QString escaped = QStringLiteral("Back 'up' &amp; &lt;restore&gt;");
    // A byte order mark at the start must not stop the document.
    const QString first =
        file("first.xml", QString(QChar(0xFEFF)) + jobXml(escaped, shellTask("exit 0") + shellTask("exit 1") +
                                                                       "<Task Type=\"NoSuchKind\"/>"));
    // A kind the service does not know is an error: such a document goes only with --force.
    ServiceRig::Result result = ctl({"create", first});
    // Without --force nothing is created and nothing goes to stdout.
    QCOMPARE(result.code, int(ExitFailed));
    QVERIFY2(result.err.contains("error: `NoSuchKind`: unknown task kind"), qPrintable(result.err));
    QVERIFY(result.out.isEmpty());
    result = ctl({"create", first, "--force"});
    CTL_OK(result);
    // The first job gets index 0; an identical create gets index 1 and '#' added, since the name
    // is taken.
    QCOMPARE(result.out.trimmed(), QStringLiteral("Created job 0 '%1'").arg(name));
    QVERIFY2(result.err.contains("left out tasks of a kind it does not know: NoSuchKind"), qPrintable(result.err));
    result = ctl({"create", first, "--force"});
    CTL_OK(result);
    QVERIFY(result.out.contains(QStringLiteral("Created job 1 '%1#'").arg(name)));

    // Edit: the service's own document, with the name intact.
    result = ctl({"show", name});
    CTL_OK(result);
    QDomDocument doc;
    QVERIFY(doc.setContent(result.out));
    QCOMPARE(doc.documentElement().attribute("Name"), name);
    // Two tasks: the unknown kind was left out.
    QCOMPARE(doc.documentElement().firstChildElement("TaskList").elementsByTagName("Task").size(), 2);

    // Replace by the document's own name, then rename with --old-name.
    const QString changed = file("changed.xml", jobXml(escaped, shellTask("exit 0"), QString(), false));
    // The escaped name in the document matches job 0, not its '#' twin.
    CTL_OK(ctl({"replace", changed}));
    result = ctl({"show", "0"});
    QVERIFY(result.out.contains(QStringLiteral("<Enabled>false</Enabled>")));
    QCOMPARE(result.out.count(QStringLiteral("<Task ")), 1);
    const QString renamed = file("renamed.xml", jobXml("Renamed", shellTask("exit 0")));
    // --old-name picks job 1, which takes the new name.
    result = ctl({"replace", renamed, "--old-name", name + "#"});
    CTL_OK(result);
    QVERIFY2(result.out.contains(QStringLiteral("now named 'Renamed'")), qPrintable(result.out));

    // ToggleStatus of a job and of a task, Start, Stop, Remove of a task and of a job.
    result = ctl({"toggle", "0"});
    CTL_OK(result);
    // Job 0 was disabled by the replace, so a toggle enables it.
    QVERIFY(result.out.contains(QStringLiteral("is now enabled")));
    result = ctl({"toggle", "Renamed", "0"});
    CTL_OK(result);
    // A job by name and a task by index.
    QVERIFY(result.out.contains(QStringLiteral("Task 0 (RunProgram) of job 1 'Renamed' is now disabled")));
    // Starts task 0 of job 0, then stops the job and removes that task, which leaves job 0 without
    // tasks.
    CTL_OK(ctl({"start", "0", "0"}));
    CTL_OK(ctl({"stop", "0"}));
    CTL_OK(ctl({"remove", "0", "0"}));
    result = ctl({"status", "--xml"});
    QCOMPARE(jobStatus(result.out, name).elementsByTagName("Task").size(), 0);
    // With job 0 gone, Renamed moves to index 0.
    CTL_OK(ctl({"remove", name}));
    result = ctl({"status"});
    QVERIFY(!result.out.contains(name));
    QVERIFY(result.out.contains(QStringLiteral("0  Renamed")));

    // An unknown name, a task index past the end and a job index past the end all give
    // ExitNotFound.
    QCOMPARE(ctl({"start", "Gone"}).code, int(ExitNotFound));
    QCOMPARE(ctl({"toggle", "0", "5"}).code, int(ExitNotFound));
    QCOMPARE(ctl({"show", "3"}).code, int(ExitNotFound));
}

void TestCtlEndToEnd::programRunsAndIsLogged()
{
    // The second task names a program that does not exist.
    const QString created =
        file("run.xml", jobXml("Runner", shellTask("echo e2e-output; exit 3") +
                                             "<Task Type=\"RunProgram\"><Path>/nonexistent/tool</Path>"
                                             "<Enabled>true</Enabled></Task>"));
    CTL_OK(ctl({"create", created}));
    CTL_OK(ctl({"start", "Runner"}));
    // Both tasks finish: the shell with its code, the missing program with 127.
    QTRY_VERIFY_WITH_TIMEOUT(
        jobStatus(ctl({"status", "--xml"}).out, "Runner").attribute("LastRes") == QLatin1String("0 / 2"), 10000);
    // LastRes counts tasks that ended with their expected code: here 0 of 2, as status says below.
    const QDomElement job = jobStatus(ctl({"status", "--xml"}).out, "Runner");
    QVERIFY(!job.attribute("LastRun").isEmpty());
    const QDomElement shell = job.firstChildElement("Task");
    QCOMPARE(shell.attribute("ExitCode"), QStringLiteral("3"));
    // RetS is 0 and the shell exited with 3, so the task's own result is 0.
    QCOMPARE(shell.attribute("LastRes"), QStringLiteral("0"));
    QCOMPARE(shell.attribute("Running"), QStringLiteral("0"));
    QCOMPARE(shell.nextSiblingElement("Task").attribute("ExitCode"), QStringLiteral("127"));

    const ServiceRig::Result status = ctl({"status"});
    QVERIFY2(status.out.contains(QStringLiteral("failed, exit 3")), qPrintable(status.out));
    QVERIFY(status.out.contains(QStringLiteral("failed, exit 127")));
    QVERIFY(status.out.contains(QStringLiteral("0 of 2 ok")));

    const QString log = ctl({"log"}).out;
    // The log gives the exit code in hex, [0x3], and the line the program printed.
    QVERIFY2(log.contains(QStringLiteral("\tTask finished \u00b4RunProgram\u00b4 in \u00b4Runner\u00b4 [0x3]")),
             qPrintable(log));
    QVERIFY(log.contains(QStringLiteral("\u00b4e2e-output")));
    // A run started by request writes no trigger line.
    QVERIFY(!log.contains(QStringLiteral("Trigger event \u00b4Countdown\u00b4 in \u00b4Runner")));
}

void TestCtlEndToEnd::countdownTriggerRunsTheJob()
{
    const QString trigger =
        QStringLiteral("<Trigger Type=\"Countdown\"><Seconds>1</Seconds><Enabled>true</Enabled>"
                       "<UnlimitedUse>false</UnlimitedUse><NumUsesLeft>1</NumUsesLeft><NumUsesSet>1</NumUsesSet>"
                       "</Trigger>");
    // One use of a one-second countdown.
    CTL_OK(ctl({"create", file("tick.xml", jobXml("Tick", shellTask("exit 0"), trigger))}));
    const QDomElement armed = jobStatus(ctl({"status", "--xml"}).out, "Tick");
    // The countdown is armed as soon as the job exists.
    QVERIFY(!armed.attribute("NextRun").isEmpty());
    // Polled for up to 15 seconds until its one task has run with success.
    QTRY_VERIFY_WITH_TIMEOUT(
        jobStatus(ctl({"status", "--xml"}).out, "Tick").attribute("LastRes") == QLatin1String("1 / 1"), 15000);
    // A run by trigger writes a trigger line, unlike a run by request.
    QVERIFY(ctl({"log"}).out.contains(QStringLiteral("\tTrigger event \u00b4Countdown\u00b4 in \u00b4Tick\u00b4")));
}

void TestCtlEndToEnd::processesListTheService()
{
    const ServiceRig::Result result = ctl({"processes"});
    CTL_OK(result);
    // One process name per line; vestrelctl lists itself while it runs.
    const QStringList names = result.out.split('\n', Qt::SkipEmptyParts);
    QVERIFY(names.contains(QStringLiteral("VSLProSvc")));
    QVERIFY(names.contains(QStringLiteral("vestrelctl")));
}

void TestCtlEndToEnd::settingsAndAuthorization()
{
    ServiceRig::Result result = ctl({"settings"});
    CTL_OK(result);
    QVERIFY(result.out.contains(QStringLiteral("TCP port:       %1").arg(m_rig->port())));
    QVERIFY(result.out.contains(QStringLiteral("Password:       not set")));
    // 90 days is the default; 0 keeps logs forever, and 90 puts the default back.
    QVERIFY(result.out.contains(QStringLiteral("Logs kept:      90 days")));
    result = ctl({"settings", "--keep-logs", "0"});
    CTL_OK(result);
    QVERIFY(result.out.contains(QStringLiteral("Logs kept:      forever")));
    CTL_OK(ctl({"settings", "--keep-logs", "90"}));

    const QString password = file("password", "s3cret pass\n");
    const QString wrong = file("wrong", "guess\n");
    // Two settings in one call; the password file's trailing newline is part of what it holds.
    result = ctl({"settings", "--password-file", password, "--bandwidth", "5000"});
    CTL_OK(result);
    QVERIFY(result.out.contains(QStringLiteral("Password:       set")));
    QVERIFY(result.out.contains(QStringLiteral("Bandwidth:      5000 kbit/s")));

    // TCP now needs the password; the local socket does not.
    result = ctl(tcp() + QStringList{"status"});
    // Without a password TCP is refused with ExitAuthorization; the local socket is not.
    QCOMPARE(result.code, int(ExitAuthorization));
    QVERIFY(result.err.contains(QStringLiteral("asks for a password")));
    result = ctl(tcp() + QStringList{"--password-file", wrong, "status"});
    QCOMPARE(result.code, int(ExitAuthorization));
    QVERIFY(result.err.contains(QStringLiteral("wrong password")));
    // After a wrong one the service holds the next until its pause is over, then lets it in:
    // the right password is never taken for a wrong one.
    result = ctl(tcp() + QStringList{"--password-file", password, "status"});
    QVERIFY2(result.code == ExitOk, qPrintable(result.err));
    // "-" reads the password from stdin.
    CTL_OK(ctl(tcp() + QStringList{"--password-file", "-", "status"}, "s3cret pass\n"));
    CTL_OK(ctl({"status"}));

    // Remote access off: TCP refused even from here.
    CTL_OK(ctl({"settings", "--remote", "off"}));
    // With remote access off, even the right password over TCP gets ExitRemoteAccessDisabled.
    QCOMPARE(ctl(tcp() + QStringList{"--password-file", password, "status"}).code, int(ExitRemoteAccessDisabled));
    // One call turns remote access back on and clears the password; without a password TCP is
    // refused with ExitRemoteAccessDisabled again.
    result = ctl({"settings", "--remote", "on", "--password-file", file("empty", "")});
    CTL_OK(result);
    QVERIFY(result.out.contains(QStringLiteral("Remote access:  on")));
    QVERIFY(result.out.contains(QStringLiteral("Password:       not set")));
    // Settings not named stayed as they were.
    QVERIFY(result.out.contains(QStringLiteral("Bandwidth:      5000 kbit/s")));
    // Without a password TCP is refused, from this machine too.
    QCOMPARE(ctl(tcp() + QStringList{"status"}).code, int(ExitRemoteAccessDisabled));
}

void TestCtlEndToEnd::portChange()
{
    const quint16 oldPort = m_rig->port();
    const quint16 newPort = ServiceRig::freePort();
    // A port above 1024 needs no privilege.
    QVERIFY(newPort > 1024);
    const QStringList password = tcpWithPassword().mid(4);
    // The port is changed over the very connection that uses it.
    ServiceRig::Result result = ctl(tcp() + password + QStringList{"settings", "--port", QString::number(newPort)});
    CTL_OK(result);
    QVERIFY(result.out.contains(QStringLiteral("TCP port:       %1").arg(newPort)));
    // --port alone reaches the service on the new port.
    CTL_OK(ctl(password + QStringList{"--port", QString::number(newPort), "status"}));
    // The old port no longer answers: ExitNoService.
    QCOMPARE(ctl(password + QStringList{"--port", QString::number(oldPort), "status"}).code, int(ExitNoService));
    // Set back over the local socket, so tcp(), which uses the rig's port, works again.
    CTL_OK(ctl({"settings", "--port", QString::number(oldPort)}));
    CTL_OK(ctl(tcp() + password + QStringList{"status"}));
}

void TestCtlEndToEnd::portChangeToABusyPortKeepsTheWorkingOne()
{
    const quint16 oldPort = m_rig->port();
    QTcpServer taken;
    // Port 0 lets the system choose; while taken listens there, the service cannot bind it.
    QVERIFY(taken.listen(QHostAddress::LocalHost, 0));
    const QStringList password = tcpWithPassword().mid(4);
    const QString busy = QString::number(taken.serverPort());
    ServiceRig::Result result = ctl(tcp() + password + QStringList{"settings", "--port", busy});
    QCOMPARE(result.code, int(ExitFailed));
    // The refusal names both the busy port and the one the service keeps.
    QVERIFY2(result.err.contains(QStringLiteral("TCP port %1 (it has %2)").arg(busy).arg(oldPort)),
             qPrintable(result.err));

    // The old port still answers, and stays the setting, on disk too.
    CTL_OK(ctl(tcp() + password + QStringList{"status"}));
    result = ctl({"settings"});
    QVERIFY(result.out.contains(QStringLiteral("TCP port:       %1").arg(oldPort)));
    // Polled, since the file on disk may be written after the answer.
    QTRY_VERIFY(
        m_rig->readFile("data/settings.xml").contains(QStringLiteral("<PortTCP>%1</PortTCP>").arg(oldPort).toUtf8()));
    result = ctl({"log"});
    QVERIFY2(result.out.contains(QStringLiteral("Could not listen on TCP port %1: ").arg(busy)) &&
                 result.out.contains(QStringLiteral("; keeping port %1").arg(oldPort)),
             qPrintable(result.out));
}

void TestCtlEndToEnd::occupiedWhileAnotherClientIsConnected()
{
    const QStringList tcpClient = tcpWithPassword();
    // A raw local client that sends framed requests itself, as vestrelctl would.
    QLocalSocket holder;
    holder.connectToServer(m_rig->socketPath());
    QVERIFY(holder.waitForConnected(5000));
    // &apos; in the attribute reaches the service as a quote, so it knows the client as
    // hold'er@desk.
    holder.write(FrameCodec::encode(QStringLiteral("<Request Type='ClientInfo' User='hold&apos;er' Host='desk'/>")));
    holder.write(FrameCodec::encode(QStringLiteral("<Request Type='Settings'/>")));
    // The answer shows that the service has taken us in and knows who we are.
    FrameCodec codec;
    // Waits up to 50 ms a round, feeds whatever arrived, and stops once a whole message is
    // decoded, within 5 seconds.
    QTRY_VERIFY_WITH_TIMEOUT((holder.waitForReadyRead(50), codec.feed(holder.readAll()) && codec.hasMessage()), 5000);

    ServiceRig::Result result = ctl({"status"});
    // While the holder is connected, clients on both ways in are refused with ExitOccupied and
    // told whom the service serves.
    QCOMPARE(result.code, int(ExitOccupied));
    QVERIFY2(result.err.contains(QStringLiteral("the service is busy: ")) &&
                 result.err.contains(QStringLiteral("(says it is hold'er@desk)")),
             qPrintable(result.err));
    result = ctl(tcpClient + QStringList{"status"});
    QCOMPARE(result.code, int(ExitOccupied));
    QVERIFY2(result.err.contains(QStringLiteral("hold'er@desk")), qPrintable(result.err));

    holder.disconnectFromServer();
    // The service notices the hang-up on its own time, so the check is polled.
    QTRY_VERIFY_WITH_TIMEOUT(ctl({"status"}).code == ExitOk, 5000);
}

namespace {

// Strangers on loopback who never give the password: they say nothing, send a frame every
// second, or hang up and come again at once, until told to stop (bounded either way).
class Strangers : public QThread
{
public:
    Strangers(quint16 port, QString kind) : m_port(port), m_kind(std::move(kind)) {}
    // Set by the test thread and read in run, hence atomic; run also ends after 60 seconds.
    std::atomic<bool> stop{false};
    std::atomic<int> connections{0};

protected:
    void run() override
    {
        // Sockets are created, used and destroyed in this thread only; with no event loop here,
        // every wait is blocking and bounded.
        std::vector<std::unique_ptr<QTcpSocket>> sockets;
        const auto connectOne = [&] {
            auto socket = std::make_unique<QTcpSocket>();
            socket->connectToHost(QHostAddress::LocalHost, m_port);
            if (socket->waitForConnected(1000))
                ++connections;
            sockets.push_back(std::move(socket));
        };
        QElapsedTimer running;
        running.start();
        // Four connections first; the test waits until they are counted.
        for (int i = 0; i < 4; ++i)
            connectOne();
        while (!stop && running.elapsed() < 60000) {
            if (m_kind == QLatin1String("reconnecting")) {
                // Dropping the vector closes every socket; after the first round one connection is
                // closed and opened again about every millisecond.
                sockets.clear();
                connectOne();
                QThread::msleep(1);
                continue;
            }
            // A Refresh frame on every socket once a second, never after a password; silent
            // strangers only sleep.
            if (m_kind == QLatin1String("chattering"))
                for (auto &socket : sockets) {
                    socket->write(FrameCodec::encode(QStringLiteral("<Request Type='Refresh'/>")));
                    socket->flush();
                }
            QThread::msleep(m_kind == QLatin1String("chattering") ? 1000 : 50);
        }
    }

private:
    quint16 m_port;
    QString m_kind;
};

// A crowd on loopback, each member from an address of its own choosing (any of 127/8), until
// told to stop or a minute has passed:
// - "guessing": gives a wrong password, waits for the answer, and comes again at once;
// - "reconnecting": keeps a connection open until its turn comes round again, says nothing;
// - "talking": sends requests as fast as it can without ever giving the password.
class Crowd : public QThread
{
public:
    Crowd(quint16 port, QString kind, QStringList addresses)
        : m_port(port), m_kind(std::move(kind)), m_addresses(std::move(addresses))
    {
    }
    // Stops and waits for the thread, so a Crowd leaving scope, also when a check fails early,
    // never takes a running thread with it.
    ~Crowd() override
    {
        stop = true;
        wait();
    }
    std::atomic<bool> stop{false};
    std::atomic<int> connections{0};

protected:
    void run() override
    {
        // One slot per address; an address listed several times gets several slots.
        std::vector<std::unique_ptr<QTcpSocket>> sockets(m_addresses.size());
        const QByteArray guess = FrameCodec::encode(QStringLiteral("<Request Type='Authorization' Hash='guess'/>"));
        // Two hundred Refresh frames in one write.
        const QByteArray refresh = FrameCodec::encode(QStringLiteral("<Request Type='Refresh'/>")).repeated(200);
        QElapsedTimer running;
        running.start();
        while (!stop && running.elapsed() < 60000) {
            for (qsizetype i = 0; i < m_addresses.size() && !stop; ++i) {
                std::unique_ptr<QTcpSocket> &socket = sockets[size_t(i)];
                // Talking: while the socket is still connected, another burst with a 5 ms wait,
                // then the next slot; a closed socket is replaced.
                if (m_kind == QLatin1String("talking") && socket &&
                    socket->state() == QAbstractSocket::ConnectedState) {
                    socket->write(refresh);
                    socket->waitForBytesWritten(5);
                    continue;
                }
                // Replacing the slot closes its last connection, so a reconnecting member holds
                // each connection until its turn comes round again.
                socket = std::make_unique<QTcpSocket>();
                // Binding a source address in 127/8 lets the service see each member as a host of
                // its own; on Linux the whole range is loopback.
                socket->bind(QHostAddress(m_addresses.at(i)), 0);
                socket->connectToHost(QHostAddress::LocalHost, m_port);
                // A failed connection is not counted, and the slot is tried again next round.
                if (!socket->waitForConnected(1000))
                    continue;
                ++connections;
                if (m_kind == QLatin1String("guessing")) {
                    socket->write(guess);
                    socket->waitForBytesWritten(1000);
                    // The answer, or the hang-up, however long a pause holds it.
                    socket->waitForDisconnected(12000);
                }
            }
        }
    }

private:
    quint16 m_port;
    QString m_kind;
    QStringList m_addresses;
};

QStringList loopbackAddresses(int first, int count)
{
    QStringList addresses;
    for (int i = 0; i < count; ++i)
        addresses << QStringLiteral("127.0.%1.%2").arg((first + i) / 250).arg((first + i) % 250 + 1);
    return addresses;
}

} // namespace

void TestCtlEndToEnd::guessersDoNotKeepTheOwnerOut()
{
    // One stranger guessing from six addresses of the owner's network.
    constexpr int guessers = 6;
    const QStringList tcpClient = tcpWithPassword();
    // The owner has come in from here before: its address is known to give the right password.
    CTL_OK(ctl(tcpClient + QStringList{"status"}));
    std::vector<std::unique_ptr<Crowd>> crowd;
    for (const QString &address : loopbackAddresses(10, guessers)) {
        crowd.push_back(std::make_unique<Crowd>(m_rig->port(), QStringLiteral("guessing"), QStringList{address}));
        crowd.back()->start();
    }
    // Every guesser has connected at least once before the owner tries.
    QTRY_VERIFY(std::all_of(crowd.cbegin(), crowd.cend(), [](const auto &c) { return c->connections >= 1; }));
    int served = 0;
    QStringList refusals;
    constexpr int Logins = 10;
    for (int i = 0; i < Logins; ++i) {
        const ServiceRig::Result result = ctl(tcpClient + QStringList{"status"});
        if (result.code == ExitOk)
            ++served;
        else
            refusals << result.err.trimmed();
    }
    for (auto &c : crowd)
        c->stop = true;
    // Up to 20 seconds, since a guesser may be in its 12-second wait.
    for (auto &c : crowd)
        QVERIFY(c->wait(20000));
    qInfo("%d guessers: the owner served %d of %d times", guessers, served, Logins);
    // Never told that the right password is wrong, and never kept out.
    QVERIFY2(served == Logins, qPrintable(refusals.join(QLatin1Char('\n'))));
}

void TestCtlEndToEnd::reconnectingCrowdLeavesTheOwnerServed()
{
    const QStringList tcpClient = tcpWithPassword();
    // A hundred strangers from ten addresses, each hanging up and coming again in turn.
    QStringList strangers;
    // The same ten addresses ten times: 100 slots, ten from each address.
    for (int i = 0; i < 10; ++i)
        strangers << loopbackAddresses(10, 10);
    Crowd crowd(m_rig->port(), QStringLiteral("reconnecting"), strangers);
    crowd.start();
    // 200 connections: on average two turns for each slot.
    QTRY_VERIFY(crowd.connections >= 200);
    int served = 0;
    QStringList refusals;
    constexpr int Logins = 40;
    for (int i = 0; i < Logins; ++i) {
        // --timeout 5 bounds each attempt.
        const ServiceRig::Result result = ctl(tcpClient + QStringList{"--timeout", "5", "status"});
        if (result.code == ExitOk)
            ++served;
        else
            refusals << result.err.trimmed();
    }
    crowd.stop = true;
    QVERIFY(crowd.wait(20000));
    qInfo("%d reconnections: the owner served %d of %d times", int(crowd.connections), served, Logins);
    // The share is a figure of how busy the machine is (four in five on a quiet one, less
    // beside other tests); the fault was an owner kept out nearly every time.
    QVERIFY2(served * 2 >= Logins, qPrintable(refusals.join(QLatin1Char('\n'))));
}

void TestCtlEndToEnd::talkingStrangersDoNotInflateTheService()
{
    const QStringList tcpClient = tcpWithPassword();
    // VmRSS of the service; -1 when it cannot be read, which fails the check below.
    const qint64 before = m_rig->residentBytes();
    Crowd crowd(m_rig->port(), QStringLiteral("talking"), loopbackAddresses(10, 40));
    crowd.start();
    qint64 most = before;
    QElapsedTimer attack;
    attack.start();
    int served = 0;
    int logins = 0;
    // For eight seconds the owner asks for status and the service's memory is sampled after each
    // answer; most keeps the highest value.
    while (attack.elapsed() < 8000) {
        served += ctl(tcpClient + QStringList{"--timeout", "5", "status"}).code == ExitOk ? 1 : 0;
        ++logins;
        most = qMax(most, m_rig->residentBytes());
    }
    crowd.stop = true;
    QVERIFY(crowd.wait(20000));
    qInfo("40 talking strangers, %d connections: the service from %lld to at most %lld KiB; the owner served %d of %d "
          "times",
          int(crowd.connections), before / 1024, most / 1024, served, logins);
    QVERIFY(before > 0);
    QVERIFY(served > 0);
#if defined(VSL_SANITIZED)
    // The sanitizer's shadow memory and its quarantine of freed blocks make the figure say
    // nothing about the service's own buffers; the attack above still ran against it.
    qInfo("Memory bound not checked under AddressSanitizer");
#else
    // 64 MiB at most while forty strangers send requests.
    QVERIFY(most < 64 * 1024 * 1024);
#endif
}

void TestCtlEndToEnd::strangersDoNotKeepAdministratorsOut_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("silent") << QStringLiteral("silent");
    QTest::newRow("chattering") << QStringLiteral("chattering");
    QTest::newRow("reconnecting") << QStringLiteral("reconnecting");
}

void TestCtlEndToEnd::strangersDoNotKeepAdministratorsOut()
{
    QFETCH(QString, kind);
    const QStringList tcpClient = tcpWithPassword();
    Strangers strangers(m_rig->port(), kind);
    strangers.start();
    // Waits for the strangers' four first connections.
    QTRY_VERIFY(strangers.connections >= 4);
    QElapsedTimer served;
    // Three rounds on the local socket and over TCP; each must succeed, and the times are printed.
    for (int i = 0; i < 3; ++i) {
        served.start();
        CTL_OK(ctl({"status"}));
        qInfo("%s strangers: administrator on the local socket served in %lld ms", qPrintable(kind), served.elapsed());
        served.start();
        CTL_OK(ctl(tcpClient + QStringList{"status"}));
        qInfo("%s strangers: administrator over TCP served in %lld ms", qPrintable(kind), served.elapsed());
    }
    strangers.stop = true;
    QVERIFY(strangers.wait(10000));
}

void TestCtlEndToEnd::commandsRightAfterEachOtherAreServed()
{
    // Each command waits until the service has let it go, so the next is never "Occupied".
    CTL_OK(ctl({"create", file("quick.xml", jobXml("Quick", shellTask("exit 0")))}));
    const QStringList tcpClient = tcpWithPassword();
    // Alternates the local socket and TCP; each command must be served, never answered with
    // ExitOccupied.
    for (int i = 0; i < 10; ++i) {
        CTL_OK(ctl({"toggle", "Quick"}));
        CTL_OK(ctl(tcpClient + QStringList{"status"}));
    }
}

void TestCtlEndToEnd::longDocumentsTravelIntact()
{
    // Longer than a short frame in both directions: the request and the "Edit" answer.
    const QString words = QStringLiteral("word ").repeated(9000).trimmed();
    CTL_OK(ctl({"create", file("long.xml", jobXml("Long", shellTask(words)))}));
    const ServiceRig::Result result = ctl({"show", "Long"});
    CTL_OK(result);
    QDomDocument doc;
    QVERIFY(doc.setContent(result.out));
    QCOMPARE(
        doc.documentElement().firstChildElement("TaskList").firstChildElement("Task").firstChildElement("Args").text(),
        QStringLiteral("-c '%1'").arg(words));
    // The service still serves after the long documents.
    CTL_OK(ctl({"status"}));
}

void TestCtlEndToEnd::errorsHaveTheirExitCodes()
{
    // An unknown command and start without a job both give ExitUsage.
    QCOMPARE(ctl({"frobnicate"}).code, int(ExitUsage));
    QCOMPARE(ctl({"start"}).code, int(ExitUsage));
    // A socket path where nothing listens gives ExitNoService.
    QCOMPARE(ctl({"--socket", m_rig->path("nothing"), "status"}).code, int(ExitNoService));
    // A root that is no Job gives ExitBadFile.
    QCOMPARE(ctl({"create", file("bad.xml", "<NotAJob/>")}).code, int(ExitBadFile));
    ServiceRig::Result help = ctl({"settings", "--help"});
    CTL_OK(help);
    QVERIFY(help.out.contains(QStringLiteral("--clear-log")));
    help = ctl({"--help"});
    CTL_OK(help);
    QVERIFY(help.out.contains(QStringLiteral("Exit codes:")));
}

void TestCtlEndToEnd::clearLog()
{
    // Clears the event log over the local socket.
    ServiceRig::Result result = ctl({"settings", "--clear-log"});
    CTL_OK(result);
    QVERIFY(result.out.contains(QStringLiteral("event log is cleared")));
    const QStringList lines = ctl({"log"}).out.split('\n', Qt::SkipEmptyParts);
    // What remains: the last client's departure and this client's arrival.
    QVERIFY2(lines.size() <= 2, qPrintable(lines.join('\n')));
    QVERIFY(!lines.join('\n').contains(QStringLiteral("Server Start up")));
}

void TestCtlEndToEnd::templateGoesStraightIntoCreate()
{
    ServiceRig::Result result = ctl({"template"});
    CTL_OK(result);
    const QByteArray document = result.out.toUtf8();
    // As it stands: nothing to say against it, and the service takes all of it.
    result = ctl({"check", "--strict", "-"}, document);
    CTL_OK(result);
    QCOMPARE(result.out, QString());
    result = ctl({"create", "-"}, document);
    CTL_OK(result);
    // create says nothing on stderr: no kind was left out.
    QVERIFY2(result.err.isEmpty(), qPrintable(result.err));
    QVERIFY(result.out.contains(QStringLiteral("'Example'")));
    result = ctl({"show", "Example", "--by-name"});
    CTL_OK(result);
    QCOMPARE(result.out.count(QStringLiteral("<Trigger ")), 1);
    QCOMPARE(result.out.count(QStringLiteral("<Task ")), 1);
    QVERIFY(result.out.contains(QStringLiteral("Type=\"ScheduleTime\"")));
    QVERIFY(result.out.contains(QStringLiteral("<Path>/usr/bin/logger</Path>")));

    // Every kind is one the service knows: nothing was left out.
    const QStringList every{"Countdown", "ScheduleTime", "CpuUsage",   "MemUsage",   "DiskUsage",
                            "NetUsage",  "ProcessState", "RunProgram", "EndProcess", "Shutdown",
                            "Restart",   "Standby",      "Hibernate",  "WakeUp"};
    // A template with every kind named; created, it becomes "Example#" since "Example" exists.
    result = ctl(QStringList{"template"} + every);
    CTL_OK(result);
    result = ctl({"create", "-"}, result.out.toUtf8());
    CTL_OK(result);
    QVERIFY2(result.err.isEmpty(), qPrintable(result.err));
    result = ctl({"show", "Example#", "--by-name"});
    CTL_OK(result);
    for (const QString &kind : every)
        QVERIFY2(result.out.contains(QStringLiteral("Type=\"%1\"").arg(kind)), qPrintable(kind));
    // An empty RunAs, written either way.
    QVERIFY(result.out.contains(QStringLiteral("<RunAs/>")) || result.out.contains(QStringLiteral("<RunAs></RunAs>")));
    // An unknown kind gives ExitUsage.
    QCOMPARE(ctl({"template", "NoSuchKind"}).code, int(ExitUsage));
}

// A QCoreApplication main, with no GUI.
QTEST_GUILESS_MAIN(TestCtlEndToEnd)
#include "TestCtlEndToEnd.moc"
