/*
 * Drives a QuietWindow's session with job lists, Edit answers and editor submits, and checks what
 * FailureAlerts makes of them: whether a new failure leads to one history request, whether the
 * answer becomes a notice, and which jobs the alerts still want to hear about. Settings live in a
 * temporary directory and are cleared before each test. Each test also gets a fresh window and a
 * FailureAlerts whose DesktopNotifier talks to a bus socket that does not exist, so notices come
 * out through the notifier's notShown signal. The tests that feed job lists first emit
 * connectAsked and then connectionChanged(true).
 */
#include "QuietWindow.h"

#include "app/FailureAlerts.h"
#include "app/MainApplication.h"
#include "desktop/DesktopNotifier.h"
#include "desktop/GlobalSettings.h"
#include "mainwindow/JobEditorPage.h"
#include "net/ServerSession.h"

#include <QDBusConnection>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Wraps job elements in a Refresh response with fixed load values; as in the FailureNotices tests,
// Recent='10' reads as a success and then a failure, and LastUse is the newest ended use.
QString refresh(const char *jobs)
{
    return QStringLiteral("<Response Type='Refresh'><Cpu Value='1'/><Ram Value='2'/><Hdd Value='3'/><Net Value='4'/>"
                          "<JobList>%1</JobList></Response>")
        .arg(QLatin1String(jobs));
}

// Builds a one-job document whose notify text goes inside Main, so an empty string leaves the job
// without a NotifyOnFailure choice; the text must parse, since the parse result is dereferenced
// directly.
JobDocument job(const char *name, const char *notify)
{
    return *JobDocument::parse(QStringLiteral("<Job Name='%1'><Main>%2</Main></Job>")
                                   .arg(QLatin1String(name), QLatin1String(notify)));
}

} // namespace

// The window's failure notices end to end: the job lists of the session, the history asked
// for and answered on its connection, and the notice handed to a desktop without a
// notification service; and the choices that keep the user from being told.
class TestFailureAlerts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void failedUseBecomesANotice();
    void choicesKeepItQuiet_data();
    void choicesKeepItQuiet();
    void theListSaysWhatTheJobChose_data();
    void theListSaysWhatTheJobChose();

private:
    // Holds the user-scope settings and the path of the missing bus socket for the whole run.
    QTemporaryDir m_config;
    std::unique_ptr<QuietWindow> m_window;
    // The restart step of choicesKeepItQuiet points this at a second FailureAlerts, and this class
    // never deletes it.
    FailureAlerts *m_alerts = nullptr;
};

void TestFailureAlerts::initTestCase()
{
    MainApplication::setIdentity();
    QVERIFY(m_config.isValid());
    // Points native user-scope settings at the temporary directory, so the tests read and write
    // only there.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_config.path());
    MainApplication::setValidationPatterns(qApp);
}

void TestFailureAlerts::init()
{
    // Every test starts from empty settings, so one test's notice choices cannot leak into the
    // next.
    QSettings().clear();
    m_window = std::make_unique<QuietWindow>();
    m_window->setUp();
    // A bus that is not there: every notice falls back.
    const QDBusConnection nowhere = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=") + m_config.filePath(QStringLiteral("no-bus")), QStringLiteral("nowhere"));
    m_alerts = new FailureAlerts(m_window.get(), new DesktopNotifier(nowhere, m_window.get()));
}

void TestFailureAlerts::cleanup()
{
    m_window.reset();
    // Drops the named connection, so the next init's connectToBus makes a new one instead of
    // returning this one under the same name.
    QDBusConnection::disconnectFromBus(QStringLiteral("nowhere"));
}

void TestFailureAlerts::failedUseBecomesANotice()
{
    ServerSession *session = m_window->session();
    // Records every request the session sends and every notice the notifier could not show on the
    // desktop.
    QSignalSpy requests(session, &ServerSession::sendRequest);
    QSignalSpy fallback(m_alerts->notifier(), &DesktopNotifier::notShown);
    emit session->connectAsked();
    emit session->client()->connectionChanged(true);
    // The first list only sets the baseline: Backup's newest use is 5.
    session->onHandleResponse(refresh("<Job Name='Backup' Recent='1' LastUse='5'/>"));
    // Only requests caused by the second list are counted.
    requests.clear();
    // A failure is added and the last use moves from 5 to 6, so the history after use 5 is wanted.
    session->onHandleResponse(refresh("<Job Name='Backup' Recent='10' LastUse='6'/>"));
    // Asked once, through the session's questions (which may first ask whether the service
    // keeps a history at all).
    QStringList sent;
    for (const QList<QVariant> &request : std::as_const(requests))
        sent << request.at(0).toString();
    // The exact history request for Backup goes out once, and no second History request is sent
    // besides it.
    QCOMPARE(sent.count(HistoryMessages::request(FailureNotices::query(QStringLiteral("Backup")))), 1);
    QCOMPARE(sent.filter(QStringLiteral("Type='History'")).size(), 1);

    UseRecord use;
    use.id = 6;
    use.taskKind = QStringLiteral("RunProgram");
    use.startMs = 1000;
    use.endMs = 2000;
    use.exitCode = 3;
    // Answers with the failed use 6, whose exit code 3 becomes the first line of the notice.
    emit session->client()->passMessage(HistoryMessages::answer({QStringLiteral("Backup"), true, {use}}));
    // The fallback can come after the answer is handled, so the spy waits up to five seconds for
    // it.
    QVERIFY(fallback.wait(5000));
    // notShown carries the summary, the body and the job name, in that order.
    QCOMPARE(fallback.at(0).at(0).toString(), QStringLiteral("Backup failed"));
    QVERIFY(fallback.at(0).at(1).toString().startsWith(QLatin1String("exit code 3\n")));
    QCOMPARE(fallback.at(0).at(2).toString(), QStringLiteral("Backup"));
}

void TestFailureAlerts::choicesKeepItQuiet_data()
{
    // The client-wide NotifyOnFailure setting for the row.
    QTest::addColumn<bool>("clientSwitch");
    // "edit" an Edit answer with notice off, "on" a submit with it on, "rename" a submit of it
    // renamed with notice off, "restart" the client's next run, "elsewhere" another server.
    QTest::addColumn<QString>("steps");
    // The jobs FailureAlerts still wants, in the order they are checked.
    QTest::addColumn<QStringList>("told");

    const QStringList both{"Backup", "Backup 2"};
    QTest::newRow("nothing said: told") << true << QString() << both;
    QTest::newRow("client switch off") << false << QString() << QStringList();
    QTest::newRow("job's own choice off") << true << "edit" << QStringList{"Backup 2"};
    QTest::newRow("turned on again") << true << "edit on" << both;
    // After the edit turns Backup off, Backup 2 replaces Backup with notices off: Backup is wanted
    // again and Backup 2 is not.
    QTest::newRow("renamed keeps the choice") << true << "edit rename" << QStringList{"Backup"};
    // A new FailureAlerts on the same notifier still finds Backup switched off.
    QTest::newRow("kept for the next run") << true << "edit restart" << QStringList{"Backup 2"};
    // The off choice was made on the first host, so after the client moves to another host both
    // jobs are wanted.
    QTest::newRow("only on its server") << true << "edit elsewhere" << both;
}

void TestFailureAlerts::choicesKeepItQuiet()
{
    QFETCH(bool, clientSwitch);
    QFETCH(QString, steps);
    QFETCH(QStringList, told);

    GlobalSettings::instance().setValue(GlobalSettings::NotifyOnFailure, clientSwitch);
    ServerSession *session = m_window->session();
    JobEditorPage *editor = m_window->jobEditor();
    // Steps run in order as listed for the steps column; any word not named below is the rename.
    for (const QString &step : steps.split(u' ', Qt::SkipEmptyParts)) {
        if (step == u"edit")
            emit session->editReceived({0, job("Backup", "<NotifyOnFailure>false</NotifyOnFailure>")});
        else if (step == u"restart")
            m_alerts = new FailureAlerts(m_window.get(), m_alerts->notifier());
        else if (step == u"elsewhere")
            session->client()->setHost(QStringLiteral("elsewhere.example"));
        else if (step == u"on")
            emit editor->replaceRequested(job("Backup", ""), QStringLiteral("Backup"));
        else
            emit editor->replaceRequested(job("Backup 2", "<NotifyOnFailure>0</NotifyOnFailure>"),
                                          QStringLiteral("Backup"));
    }
    QStringList got;
    // Checked in a fixed order so the result compares directly with told.
    for (const QString &name : {QStringLiteral("Backup"), QStringLiteral("Backup 2")}) {
        if (m_alerts->wanted(name))
            got << name;
    }
    QCOMPARE(got, told);
}

void TestFailureAlerts::theListSaysWhatTheJobChose_data()
{
    // Whether this client saw the job's notices switched off in an Edit answer; the jobs of
    // the lists one after another, the last with a new failure; whether its reasons are asked.
    QTest::addColumn<bool>("seenOff");
    // Each entry is the job elements of one Refresh response.
    QTest::addColumn<QStringList>("lists");
    QTest::addColumn<bool>("asked");

    // %1 takes either nothing or the Quiet attribute; the failed form adds a failure and moves the
    // last use from 5 to 6.
    const QString before = QStringLiteral("<Job Name='Backup' Recent='1' LastUse='5'%1/>");
    const QString failed = QStringLiteral("<Job Name='Backup' Recent='10' LastUse='6'%1/>");
    const QString quiet = QStringLiteral(" Quiet='1'");
    QTest::newRow("switched off elsewhere")
        << false << QStringList{before.arg(QString()), before.arg(quiet), failed.arg(quiet)} << false;
    // The service spoke Quiet in the first list, so its later silence means notices are on, which
    // outweighs the off choice this client saw.
    QTest::newRow("switched on again elsewhere")
        << true << QStringList{before.arg(quiet), before.arg(QString()), failed.arg(QString())} << true;
    QTest::newRow("another job's choice says the service tells")
        << true
        << QStringList{before.arg(QString()) + QStringLiteral("<Job Name='Other' Quiet='1'/>"),
                       failed.arg(QString())}
        << true;
    // No list ever carries Quiet, so the off choice seen in the Edit answer decides and nothing is
    // asked.
    QTest::newRow("a service that never says: what the client saw")
        << true << QStringList{before.arg(QString()), failed.arg(QString())} << false;
    QTest::newRow("a service that never says, nothing seen")
        << false << QStringList{before.arg(QString()), failed.arg(QString())} << true;
}

void TestFailureAlerts::theListSaysWhatTheJobChose()
{
    QFETCH(bool, seenOff);
    QFETCH(QStringList, lists);
    QFETCH(bool, asked);

    ServerSession *session = m_window->session();
    emit session->connectAsked();
    emit session->client()->connectionChanged(true);
    // The Edit answer arrives after the connection is up and before any list.
    if (seenOff)
        emit session->editReceived({0, job("Backup", "<NotifyOnFailure>false</NotifyOnFailure>")});
    // Created after the setup, so only requests caused by the lists are counted.
    QSignalSpy wanted(m_alerts->notices(), &FailureNotices::historyWanted);
    for (const QString &jobs : std::as_const(lists))
        session->onHandleResponse(refresh(jobs.toUtf8().constData()));
    QCOMPARE(wanted.size(), asked ? 1 : 0);
}

QTEST_MAIN(TestFailureAlerts)
#include "TestFailureAlerts.moc"
