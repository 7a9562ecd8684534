/*
 * Tests ServerSession without a running service, by recording each request it emits through
 * sendRequest and feeding XML answers straight to onHandleResponse. The anonymous helpers parse or
 * compact XML, and heardFrom turns every signal one answer produces into a line of text, so an
 * expected outcome can be compared as a plain list. Each test gets a fresh session from init() and
 * drops it in cleanup(). Further helpers build settings and history answers for the history tests.
 * The last tests check the user-name lookup and the password digest on their own.
 */
#include "net/ServerSession.h"
#include "net/UserName.h"
#include "protocol/HistoryMessages.h"
#include "protocol/PasswordDigest.h"

#include <QDomDocument>
#include <QHostInfo>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Returns the root element of a request, or a null element if the text is not XML, so attribute()
// then gives an empty string and the comparison fails instead of crashing.
QDomElement parsed(const QString &request)
{
    QDomDocument document;
    document.setContent(request);
    return document.documentElement();
}

// An XML text without the blanks between its elements.
QString compact(const QString &xml)
{
    // An indent of -1 makes toString() add no whitespace at all, so two documents that differ only
    // in layout compare equal.
    QDomDocument document;
    document.setContent(xml);
    return document.toString(-1);
}

// Everything the session says about the answers it reads, one line per signal.
QStringList heardFrom(ServerSession &session, const QString &message)
{
    // Signals are delivered directly here, because session and context live on the same thread, so
    // every line is in the list by the time onHandleResponse() returns.
    QStringList heard;
    // Each connection is tied to this local object, so all of them are dropped when the helper
    // returns and a later call does not hear the same answer twice.
    QObject context;
    // Captures the list by reference; each lambda below keeps its own copy of say, which still
    // writes into this one list.
    auto say = [&heard](const QString &line) { heard << line; };
    // A figure the answer leaves out comes through as -1, as the refresh rows show.
    QObject::connect(&session, &ServerSession::usageReceived, &context, [say](int cpu, int ram, int hdd, int net) {
        say(QStringLiteral("usage %1 %2 %3 %4").arg(cpu).arg(ram).arg(hdd).arg(net));
    });
    // The text may be a bare JobList or a document that holds one, so both shapes are accepted.
    QObject::connect(&session, &ServerSession::jobListChanged, &context, [say](const QString &text) {
        // Only the jobs matter, not how the text around them looks.
        QDomDocument document;
        document.setContent(text);
        QDomElement list = document.documentElement();
        if (list.tagName() != QLatin1String("JobList"))
            list = list.firstChildElement(QStringLiteral("JobList"));
        // Reaching this branch means the session sent a job-list signal without a list in it.
        if (list.isNull()) {
            say(QStringLiteral("jobs, but no list"));
            return;
        }
        QStringList names;
        // Only the Name attribute of each child is kept, in document order, so "jobs []" means an
        // empty list was sent.
        for (QDomElement job = list.firstChildElement(); !job.isNull(); job = job.nextSiblingElement())
            names << job.attribute(QStringLiteral("Name"));
        say(QStringLiteral("jobs [%1]").arg(names.join(QLatin1Char(','))));
    });
    QObject::connect(&session, &ServerSession::logLineReceived, &context,
                     [say](const QString &line) { say(QStringLiteral("log ") + line); });
    QObject::connect(&session, &ServerSession::processListReceived, &context, [say](const QStringList &names) {
        say(QStringLiteral("processes ") + names.join(QLatin1Char('|')));
    });
    // The job is written back in compact form and compacted again, so any elements the session
    // fills in with defaults show up in the text.
    QObject::connect(&session, &ServerSession::editReceived, &context, [say](const EditResponse &answer) {
        say(QStringLiteral("edit %1 ").arg(answer.task) +
            (answer.job ? compact(answer.job->toXml(JobDocument::Layout::Compact)) : QStringLiteral("no job")));
    });
    QObject::connect(&session, &ServerSession::settingsReceived, &context, [say](const SettingsResponse &settings) {
        say(QStringLiteral("settings %1 %2 %3 %4")
                .arg(settings.bandwidthKbit)
                .arg(settings.allowRemoteAccess)
                .arg(settings.portTcp)
                .arg(settings.passwordSet));
    });
    QObject::connect(&session, &ServerSession::serverOccupied, &context,
                     [say](const QString &byWhom) { say(QStringLiteral("occupied ") + byWhom); });
    QObject::connect(&session, &ServerSession::authorizationRequired, &context,
                     [say] { say(QStringLiteral("authorization required")); });
    QObject::connect(&session, &ServerSession::authorizationFailed, &context,
                     [say] { say(QStringLiteral("authorization failed")); });
    QObject::connect(&session, &ServerSession::tooManyAttempts, &context,
                     [say](int seconds) { say(QStringLiteral("too many attempts %1").arg(seconds)); });
    QObject::connect(&session, &ServerSession::remoteAccessDisabled, &context,
                     [say](const QString &reason) { say(QStringLiteral("remote access disabled ") + reason); });
    QObject::connect(&session, &ServerSession::localAccessRefused, &context,
                     [say] { say(QStringLiteral("local access refused")); });
    // Only what this one answer triggers is heard, because the connections are made just before it
    // is handled.
    session.onHandleResponse(message);
    return heard;
}

} // namespace

// The conversation with the service, without a service: requests are heard on
// sendRequest(), answers are handed to onHandleResponse().
class TestServerSession : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void helloOnEveryConnection();
    void clientInfoCarriesTheUserUnchanged();
    void refreshTickOnlyWhileConnected();
    void jobActionRequests_data();
    void jobActionRequests();
    void answersBecomeSignals_data();
    void answersBecomeSignals();
    void jobListGoesOnOnlyWhenChanged();
    void failedAuthorizationDisconnects();
    void historyAnswersGoToTheirQuestion();
    void olderServiceIsAskedNoHistory();
    void userName_data();
    void userName();
    void passwordDigest_data();
    void passwordDigest();

private:
    // Rebuilt in init() for every test, so no state such as the remembered job list carries over
    // between tests.
    std::unique_ptr<ServerSession> m_session;
    // Records each sendRequest emission; entry i, argument 0 is the text of the i-th request.
    std::unique_ptr<QSignalSpy> m_requests;
};

void TestServerSession::init()
{
    m_session = std::make_unique<ServerSession>();
    m_requests = std::make_unique<QSignalSpy>(m_session.get(), &ServerSession::sendRequest);
}

// The spy is dropped first, so it never outlives the session it listens to.
void TestServerSession::cleanup()
{
    m_requests.reset();
    m_session.reset();
}

// The session must emit the hello pair again even when "connected" repeats, and must pass on every
// change, three here.
void TestServerSession::helloOnEveryConnection()
{
    QSignalSpy state(m_session.get(), &ServerSession::connectionChanged);
    for (int attempt = 0; attempt < 2; ++attempt) {
        m_requests->clear();
        emit m_session->client()->connectionChanged(true);
        QVERIFY(m_session->isConnected());
        // The hello is always two requests in this order: the process-list refresh first, then
        // ClientInfo.
        QCOMPARE(m_requests->size(), 2);
        QCOMPARE(m_requests->at(0).at(0).toString(), QStringLiteral("<Request Type='RefreshProcList'/>"));
        QCOMPARE(parsed(m_requests->at(1).at(0).toString()).attribute(QStringLiteral("Type")),
                 QStringLiteral("ClientInfo"));
    }
    m_requests->clear();
    emit m_session->client()->connectionChanged(false);
    QVERIFY(!m_session->isConnected());
    QCOMPARE(m_requests->size(), 0);
    // Two connects and one disconnect give three changes, so a repeated true is passed on, not
    // swallowed.
    QCOMPARE(state.size(), 3);
    QCOMPARE(state.constLast().at(0).toBool(), false);

    // Over TCP with a password the service drops what came before it: the hello follows
    // the password again.
    emit m_session->client()->connectionChanged(true);
    m_requests->clear();
    m_session->authorize(QStringLiteral("pw"));
    // Authorization comes first and the same two hello requests follow it, so the service hears
    // the hello after the password.
    QCOMPARE(m_requests->size(), 3);
    QCOMPARE(parsed(m_requests->at(0).at(0).toString()).attribute(QStringLiteral("Type")),
             QStringLiteral("Authorization"));
    QCOMPARE(m_requests->at(1).at(0).toString(), QStringLiteral("<Request Type='RefreshProcList'/>"));
    QCOMPARE(parsed(m_requests->at(2).at(0).toString()).attribute(QStringLiteral("Type")),
             QStringLiteral("ClientInfo"));
}

void TestServerSession::clientInfoCarriesTheUserUnchanged()
{
    // A name outside ASCII, with characters that would break the message unescaped.
    const QString name = QStringLiteral("J\u00f6rg O'Br\u00edan <&>");
    // qgetenv() returns a null array when the variable is unset, which lets the old state be
    // restored exactly, unset or empty.
    const QByteArray saved = qgetenv("USERNAME");
    qputenv("USERNAME", name.toUtf8());
    m_session->onConnectionChanged(true);
    // The environment can be restored straight away because ClientInfo is built during
    // onConnectionChanged().
    if (saved.isNull())
        qunsetenv("USERNAME");
    else
        qputenv("USERNAME", saved);

    // Entry 1, since entry 0 of the hello is the process-list refresh; parsing undoes the
    // escaping, so the name must come back character for character.
    const QDomElement request = parsed(m_requests->at(1).at(0).toString());
    QCOMPARE(request.attribute(QStringLiteral("Type")), QStringLiteral("ClientInfo"));
    QCOMPARE(request.attribute(QStringLiteral("User")), name);
    QCOMPARE(request.attribute(QStringLiteral("Host")), QHostInfo::localHostName());
}

void TestServerSession::refreshTickOnlyWhileConnected()
{
    // The Rate sent with each tick is the same 250 ms as the timer's interval.
    QCOMPARE(ServerSession::RefreshIntervalMs, 250);
    QCOMPARE(m_session->refreshTimer().interval(), 250);
    // A tick while disconnected must send nothing.
    m_session->onTimeout();
    QCOMPARE(m_requests->size(), 0);
    m_session->onConnectionChanged(true);
    m_requests->clear();
    // Once connected, each tick sends exactly one Refresh request.
    m_session->onTimeout();
    QCOMPARE(m_requests->size(), 1);
    QCOMPARE(m_requests->at(0).at(0).toString(), QStringLiteral("<Request Type='Refresh' Rate='250'/>"));
}

void TestServerSession::jobActionRequests_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("sub");
    QTest::addColumn<QString>("request");

    // Each action is paired with the request type it must produce; the five pairs give ten rows
    // below.
    const struct
    {
        JobAction action;
        const char *type;
    } actions[] = {{JobAction::Start, "Start"},
                   {JobAction::Stop, "Stop"},
                   {JobAction::Edit, "Edit"},
                   {JobAction::Remove, "Remove"},
                   {JobAction::ToggleStatus, "ToggleStatus"}};
    for (const auto &[action, type] : actions) {
        // Sub -1 addresses the whole job, a non-negative Sub one task in it; the action travels as
        // int and is turned back into JobAction in the test.
        QTest::addRow("%s job", type) << int(action) << 1 << -1
                                      << QStringLiteral("<Request Type='%1' Top='1' Sub='-1'/>").arg(type);
        QTest::addRow("%s task", type) << int(action) << 1 << 2
                                       << QStringLiteral("<Request Type='%1' Top='1' Sub='2'/>").arg(type);
    }
}

void TestServerSession::jobActionRequests()
{
    QFETCH(int, action);
    QFETCH(int, top);
    QFETCH(int, sub);
    QFETCH(QString, request);
    // One call must send exactly one request with the attributes in Type, Top, Sub order.
    m_session->requestJobAction(JobAction(action), JobAddress{top, sub});
    QCOMPARE(m_requests->size(), 1);
    QCOMPARE(m_requests->at(0).at(0).toString(), request);
}

void TestServerSession::answersBecomeSignals_data()
{
    QTest::addColumn<QString>("response");
    QTest::addColumn<QStringList>("heard");

    // The usage signal comes before the job list, and -1 for the disk is passed on unchanged.
    QTest::newRow("refresh") << "<Response Type='Refresh'><Cpu Value='12'/><Ram Value='34'/><Hdd Value='-1'/>"
                                "<Net Value='150'/><JobList><Job Name='a'/><Job Name='b'/></JobList></Response>"
                             << QStringList{"usage 12 34 -1 150", "jobs [a,b]"};
    // Without a list the overview has no jobs to show.
    // Without a list the overview has no jobs to show; a figure that is missing is unknown.
    QTest::newRow("refresh without a job list")
        << "<Response Type='Refresh'><Cpu Value='1'/></Response>" << QStringList{"usage 1 -1 -1 -1", "jobs []"};
    // The character reference &#9; must arrive as a real tab in the log line.
    QTest::newRow("log") << "<Response Type='Log' Info='12:00:00&#9;Job started'/>"
                         << QStringList{"log 12:00:00\tJob started"};
    // Empty entries between commas are dropped, but the repeated "bash" is kept, so
    // "init,bash,,bash," becomes three names.
    QTest::newRow("process list") << "<Response Type='ProcessList' List='init,bash,,bash,'/>"
                                  << QStringList{"processes init|bash|bash"};
    QTest::newRow("occupied, escaped id")
        << "<Response Type='Occupied' Info='o&apos;neil@b&lt;x'/>" << QStringList{"occupied o'neil@b<x"};
    QTest::newRow("authorization required")
        << "<Response Type='AuthorizationRequired'/>" << QStringList{"authorization required"};
    QTest::newRow("authorization failed")
        << "<Response Type='AuthorizationFailed'/>" << QStringList{"authorization failed"};
    QTest::newRow("too many attempts") << "<Response Type='TooManyAttempts' RetryAfter='12'/>"
                                       << QStringList{"too many attempts 12"};
    // Without a Reason attribute the reason is an empty string, hence the trailing space.
    QTest::newRow("remote access disabled")
        << "<Response Type='RemoteAccessDisabled'/>" << QStringList{"remote access disabled "};
    QTest::newRow("remote access off") << "<Response Type='RemoteAccessDisabled' Reason='RemoteAccessOff'/>"
                                       << QStringList{"remote access disabled RemoteAccessOff"};
    QTest::newRow("no password") << "<Response Type='RemoteAccessDisabled' Reason='NoPassword'/>"
                                 << QStringList{"remote access disabled NoPassword"};
    // NotAllowed becomes localAccessRefused, and its reason is not passed on.
    QTest::newRow("not allowed on the local socket")
        << "<Response Type='NotAllowed' Reason='NotAdministrator'/>" << QStringList{"local access refused"};
    // The job as read from the answer gains empty Stats/LastRun, TriggerList and TaskList elements
    // when written back.
    QTest::newRow("edit") << "<Response Type='Edit' Task='2'><Job Name='a'><Main/></Job></Response>"
                          << QStringList{"edit 2 <Job Name=\"a\"><Main/><Stats><LastRun/></Stats><TriggerList/>"
                                         "<TaskList/></Job>"};
    // The service's answer for a position that holds no job.
    QTest::newRow("edit without a job") << "<Response Type='Edit' Task='-1'/>" << QStringList{"edit -1 no job"};
    QTest::newRow("settings") << "<Response Type='Settings'><Data><Bandwidth>1000</Bandwidth><AllowRemoteAccess>1"
                                 "</AllowRemoteAccess><PortTCP>54210</PortTCP><PasswordSet>0</PasswordSet></Data>"
                                 "</Response>"
                              << QStringList{"settings 1000 1 54210 0"};
    // Each of the following rows yields no signal at all: text that is not XML, a root other than
    // Response, no Type, a Type in the wrong case (types match case-sensitively), and a document
    // that goes on after its root has closed, which is not well-formed, so even its log line is
    // dropped.
    QTest::newRow("not XML") << "<Response Type='Occupied'" << QStringList();
    QTest::newRow("not a response") << "<Request Type='Occupied'/>" << QStringList();
    QTest::newRow("no type") << "<Response Info='x'/>" << QStringList();
    QTest::newRow("unknown type") << "<Response Type='occupied'/>" << QStringList();
    // A message that only looks like a refresh before its job list is read whole.
    QTest::newRow("log with a job list behind it")
        << "<Response Type='Log' Info='10:00:00&#9;x'/><JobList><Job Name='a'/></JobList></Response>" << QStringList();
}

void TestServerSession::answersBecomeSignals()
{
    QFETCH(QString, response);
    QFETCH(QStringList, heard);
    // Lists are compared whole, so both the order of the signals and their number matter.
    QCOMPARE(heardFrom(*m_session, response), heard);
    // Handling an answer must never send a request of its own.
    QCOMPARE(m_requests->size(), 0);
}

void TestServerSession::jobListGoesOnOnlyWhenChanged()
{
    // Builds a refresh answer with the given CPU figure and job elements, all other figures 0.
    auto refresh = [](int cpu, const char *jobs) {
        return QStringLiteral("<Response Type='Refresh'><Cpu Value='%1'/><Ram Value='0'/><Hdd Value='0'/>"
                              "<Net Value='0'/><JobList>%2</JobList></Response>")
            .arg(cpu)
            .arg(QLatin1String(jobs));
    };
    m_session->onConnectionChanged(true);
    // The first list after connecting is always passed on.
    QCOMPARE(heardFrom(*m_session, refresh(1, "<Job Name='a'/>")), (QStringList{"usage 1 0 0 0", "jobs [a]"}));
    // Same jobs as before: only usage is signalled, the unchanged list is held back.
    QCOMPARE(heardFrom(*m_session, refresh(2, "<Job Name='a'/>")), QStringList{"usage 2 0 0 0"});
    QCOMPARE(heardFrom(*m_session, refresh(3, "<Job Name='b'/>")), (QStringList{"usage 3 0 0 0", "jobs [b]"}));

    // Whoever shows the list may ask for it again, and every new connection starts afresh.
    m_session->forgetJobList();
    QCOMPARE(heardFrom(*m_session, refresh(4, "<Job Name='b'/>")), (QStringList{"usage 4 0 0 0", "jobs [b]"}));
    // Dropping and reopening the connection forgets the last list, so the same "b" is signalled
    // again.
    m_session->onConnectionChanged(false);
    m_session->onConnectionChanged(true);
    QCOMPARE(heardFrom(*m_session, refresh(5, "<Job Name='b'/>")), (QStringList{"usage 5 0 0 0", "jobs [b]"}));
}

void TestServerSession::failedAuthorizationDisconnects()
{
    // With TCP, a failed authorization must end the connection and remove the socket.
    m_session->client()->setProtocol(Client::TCP);
    QSignalSpy state(m_session.get(), &ServerSession::connectionChanged);
    m_session->onHandleResponse(QStringLiteral("<Response Type='AuthorizationFailed'/>"));
    // The disconnect is deferred, so nothing has changed yet when onHandleResponse() returns.
    QCOMPARE(state.size(), 0);
    // QTRY_COMPARE runs the event loop until the deferred disconnect arrives.
    QTRY_COMPARE(state.size(), 1);
    QVERIFY(!m_session->client()->tcpSocket());

    m_requests->clear();
    m_session->authorize(QStringLiteral("abc"));
    // The Hash sent is the digest of the password, the same value the "abc" row of passwordDigest
    // expects.
    QCOMPARE(m_requests->constFirst().at(0).toString(),
             QStringLiteral("<Request Type='Authorization' Hash='a9993e364706816aba3e25717850c26c9cd0d89d'/>"));
}

namespace {

QString settingsAnswer(bool withHistory)
{
    // The three history elements are present only when withHistory is set; without them the answer
    // looks like one from a service that keeps no history.
    return QStringLiteral("<Response Type='Settings'><Data><Bandwidth>1</Bandwidth><PortTCP>54210</PortTCP>%1"
                          "</Data></Response>")
        .arg(withHistory ? QStringLiteral("<HistoryUsesPerJob>100</HistoryUsesPerJob><HistoryDays>90</HistoryDays>"
                                          "<HistoryMegabytes>200</HistoryMegabytes>")
                         : QString());
}

QString historyAnswer(const QString &job, qint64 use, bool withOutput)
{
    // Builds one history answer for the job with a single use record, encoded the same way the
    // service would encode it.
    HistoryMessages::Answer answer;
    answer.job = job;
    UseRecord record;
    record.id = use;
    record.endMs = 1;
    if (withOutput)
        record.output = UseRecord::Output{QByteArray("hello\n"), QByteArray(), 0};
    answer.uses = {record};
    return HistoryMessages::answer(answer);
}

} // namespace

void TestServerSession::historyAnswersGoToTheirQuestion()
{
    m_session->onConnectionChanged(true);
    m_requests->clear();
    QSignalSpy received(m_session.get(), &ServerSession::historyReceived);
    QSignalSpy unavailable(m_session.get(), &ServerSession::historyUnavailable);
    QSignalSpy userSettings(m_session.get(), &ServerSession::settingsReceived);
    HistoryQuery list;
    list.job = QStringLiteral("Backup");
    HistoryQuery lost;
    lost.job = QStringLiteral("Lost");
    HistoryQuery one = list;
    one.use = 17;
    for (const HistoryQuery &query : {list, lost, one})
        m_session->askHistory(query);
    // Whether the service keeps a history is asked once, before the first question.
    QCOMPARE(m_requests->size(), 4);
    // The Settings request goes out once, ahead of all three history requests, and the last
    // request is the one for use 17.
    QCOMPARE(m_requests->at(0).at(0).toString(), QStringLiteral("<Request Type='Settings'/>"));
    QCOMPARE(m_requests->at(3).at(0).toString(), HistoryMessages::request(one));
    // This answer is consumed to learn about history, so it does not reach settingsReceived.
    m_session->onHandleResponse(settingsAnswer(true));
    // The user was not the one asking, so no settings dialog data is emitted.
    QCOMPARE(userSettings.size(), 0);
    QCOMPARE(m_session->keepsHistory(), std::optional<bool>(true));

    // A list answers the list; the one use with its output answers the question for it, and
    // the question passed over is given up.
    m_session->onHandleResponse(historyAnswer(QStringLiteral("Backup"), 17, false));
    // Answers are matched to the pending questions in order: the list answer (use 0) goes to
    // "Backup", and the answer carrying output goes to the question for use 17.
    m_session->onHandleResponse(historyAnswer(QStringLiteral("Backup"), 17, true));
    QCOMPARE(received.size(), 2);
    QCOMPARE(received.at(0).at(0).value<HistoryQuery>().use, qint64(0));
    QCOMPARE(received.at(1).at(0).value<HistoryQuery>().use, qint64(17));
    QCOMPARE(received.at(1).at(1).value<HistoryMessages::Answer>().uses.constFirst().output->head,
             QByteArray("hello\n"));
    // "Lost" was passed over when the later question was answered, so its late answer is dropped.
    m_session->onHandleResponse(historyAnswer(QStringLiteral("Lost"), 3, false));
    QCOMPARE(received.size(), 2);

    // What the last connection asked is not answered on the next one.
    m_session->askHistory(list);
    // A question left open when the connection drops is forgotten.
    m_session->onConnectionChanged(false);
    m_session->onConnectionChanged(true);
    // A new connection must learn again whether history is kept.
    QCOMPARE(m_session->keepsHistory(), std::nullopt);
    m_session->onHandleResponse(historyAnswer(QStringLiteral("Backup"), 17, false));
    QCOMPARE(received.size(), 2);

    // Settings that cannot be read tell of no history either; the user hears nothing of them.
    QSignalSpy userUnreadable(m_session.get(), &ServerSession::settingsUnreadable);
    m_session->askHistory(list);
    // An empty Settings answer holds no history fields and cannot be read.
    m_session->onHandleResponse(QStringLiteral("<Response Type='Settings'/>"));
    QCOMPARE(unavailable.size(), 1);
    // true marks unreadable settings, where an older service without history gives false.
    QCOMPARE(unavailable.at(0).at(0).toBool(), true);
    QCOMPARE(userUnreadable.size(), 0);

    // The user's own settings question still opens the dialog.
    m_session->askSettings();
    // Once askSettings() has been called, the same answer now reaches settingsReceived.
    m_session->onHandleResponse(settingsAnswer(true));
    QCOMPARE(userSettings.size(), 1);
}

void TestServerSession::olderServiceIsAskedNoHistory()
{
    m_session->onConnectionChanged(true);
    QSignalSpy unavailable(m_session.get(), &ServerSession::historyUnavailable);
    HistoryQuery list;
    list.job = QStringLiteral("Backup");
    // History support is still unknown, so this sends a Settings request first.
    m_session->askHistory(list);
    m_session->onHandleResponse(settingsAnswer(false));
    QCOMPARE(unavailable.size(), 1);
    QCOMPARE(unavailable.at(0).at(0).toBool(), false);
    // An answer without the history elements settles the question as false for this connection.
    QCOMPARE(m_session->keepsHistory(), std::optional<bool>(false));
    m_requests->clear();
    // With history known to be absent, nothing is sent and historyUnavailable is emitted again at
    // once.
    m_session->askHistory(list);
    QCOMPARE(m_requests->size(), 0);
    QCOMPARE(unavailable.size(), 2);
}

void TestServerSession::userName_data()
{
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QString>("expected");
    // USERNAME wins over USER whatever their order in the list.
    QTest::newRow("USERNAME before USER") << QStringList{"USER=unix", "USERNAME=win"} << "win";
    QTest::newRow("USER") << QStringList{"HOME=/home/a", "USER=anna"} << "anna";
    QTest::newRow("non-ASCII kept") << QStringList{"USER=Zo\u00eb"} << QString::fromUtf8("Zo\u00eb");
    // An entry whose value holds another '=' is skipped, and HOSTNAME is used instead.
    QTest::newRow("value with '=' skipped") << QStringList{"USER=a=b", "HOSTNAME=box"} << "box";
    QTest::newRow("nothing") << QStringList{"HOME=/", "PATH=/bin"} << QString();
    // The variable name must match from the start of the entry, so MYUSER is not USER.
    QTest::newRow("pattern must match from the start") << QStringList{"MYUSER=x"} << QString();
}

void TestServerSession::userName()
{
    QFETCH(QStringList, environment);
    QFETCH(QString, expected);
    // The account lookup is checked on every row; id 0 must give "root".
    QCOMPARE(UserName::fromEnvironment(environment), expected);
    // When the environment names nobody, the account does.
    QCOMPARE(UserName::ofAccount(0), QStringLiteral("root"));
}

void TestServerSession::passwordDigest_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("digest");
    // Digests are 40 lowercase hex digits, and an empty password still has one.
    QTest::newRow("empty") << QString() << "da39a3ee5e6b4b0d3255bfef95601890afd80709";
    QTest::newRow("abc") << "abc"
                         << "a9993e364706816aba3e25717850c26c9cd0d89d";
    // Pins the digest for a non-ASCII character, so any change in how the text is turned into
    // bytes shows here.
    QTest::newRow("UTF-8 bytes") << QString::fromUtf8("\u00e4") << "961fa22f61a56e19f3f5f8867901ac8cf5e6d11f";
}

void TestServerSession::passwordDigest()
{
    QFETCH(QString, password);
    QFETCH(QString, digest);
    // The same value is sent as the Hash attribute, as failedAuthorizationDisconnects shows for
    // "abc".
    QCOMPARE(PasswordDigest::of(password), digest);
}

// The event loop this main provides is what QTRY_COMPARE needs; the moc include is required
// because the test class with Q_OBJECT is declared in this file.
QTEST_GUILESS_MAIN(TestServerSession)
#include "TestServerSession.moc"
