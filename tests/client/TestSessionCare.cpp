/*
 * Drives a QuietWindow's connection handling with a clock set by hand. The test emits the Client's
 * connection reports and feeds server responses to the ServerSession. It then ticks the
 * SessionKeeper and checks the phase of its ReconnectPlan, the ReconnectBar's text and buttons,
 * and what the tray does. Each row gets a fresh window built in init over cleared settings, with
 * FakeSessionClock given to the keeper and the editor's discard question replaced by a lambda that
 * records the question and answers with m_discard. Time moves only when a test writes m_clock.now,
 * so pauses and countdowns come out as exact numbers.
 */
#include "QuietWindow.h"
#include "WindowWidgets.h"

#include "app/MainApplication.h"
#include "mainwindow/JobEditorPage.h"
#include "mainwindow/ReconnectBar.h"
#include "mainwindow/TrayIcon.h"
#include "net/ServerSession.h"
#include "net/SessionClock.h"
#include "net/SessionKeeper.h"

#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

// A clock that moves only when the test assigns now; reset to 0 for each row, it makes the
// keeper's pauses follow the test's own arithmetic.
class FakeSessionClock : public SessionClock
{
public:
    qint64 now = 0;
    qint64 nowMs() const override { return now; }
};

// A Refresh response with one value for each gauge and an empty job list, which is enough for the
// session to count as answered.
const char *const kRefresh = "<Response Type='Refresh'><Cpu Value='1'/><Ram Value='2'/><Hdd Value='3'/>"
                             "<Net Value='4'/><JobList/></Response>";

} // namespace

// The window around the connection's keeper: the status bar's word on a lost connection with
// its buttons, the tray letting the connection go unless the editor has changes, and the
// tray's Quit asking before it throws changes away. The Client's reports are emitted by the
// test; the time is the test's own.
class TestSessionCare : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void lostConnectionShowsTheNextAttempt();
    void attemptsOfItsOwnAskNothing();
    void hiddenWindowLetsGoUnlessTheEditorHasChanges_data();
    void hiddenWindowLetsGoUnlessTheEditorHasChanges();
    void trayQuitAsksAboutUnsavedChanges_data();
    void trayQuitAsksAboutUnsavedChanges();

private:
    // A working connection, as the user made it.
    void connectAndAnswer();
    void editJob();
    SessionKeeper *keeper() const { return m_window->sessionKeeper(); }

    QTemporaryDir m_config;
    FakeSessionClock m_clock;
    std::unique_ptr<QuietWindow> m_window;
    QStringList m_discardQuestions;
    bool m_discard = false;
};

void TestSessionCare::initTestCase()
{
    MainApplication::setIdentity();
    QVERIFY(m_config.isValid());
    // Points user-scope native settings into the temporary directory, so the clear in init wipes
    // only this test's settings.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_config.path());
    MainApplication::setValidationPatterns(qApp);
}

void TestSessionCare::init()
{
    QSettings().clear();
    m_clock.now = 0;
    m_discardQuestions.clear();
    m_window = std::make_unique<QuietWindow>();
    m_window->tray = true;
    m_window->setUp();
    m_window->restoreSettings();
    // The keeper is reached only through the new window, so its clock is swapped after setUp and
    // before any step of the test.
    keeper()->setClock(&m_clock);
    // Answers the editor's question about discarding changes without opening a dialog: the text is
    // recorded and m_discard is the answer. m_discard is read when the question is asked, so a row
    // can set it just before acting.
    m_window->jobEditor()->setDiscardQuestion([this](const QString &text) {
        m_discardQuestions << text;
        return m_discard;
    });
}

void TestSessionCare::cleanup()
{
    // Destroying the window after each row keeps one row's connection state and editor changes
    // from reaching the next row.
    m_window.reset();
}

void TestSessionCare::connectAndAnswer()
{
    ServerSession *session = m_window->session();
    emit session->connectAsked();
    emit session->client()->connectionChanged(true);
    // After the connect request and the report that the connection is up, this Refresh answer is
    // what the test expects to bring the plan to Up.
    session->onHandleResponse(QLatin1String(kRefresh));
    QCOMPARE(keeper()->plan().phase(), ReconnectPlan::Phase::Up);
}

void TestSessionCare::editJob()
{
    m_window->on_toolButtonCreateJob_clicked();
    m_window->findChild<QLineEdit *>(QStringLiteral("lineEditJobName"))->setText(QStringLiteral("Half done"));
    QVERIFY(m_window->jobEditor()->isModified());
}

void TestSessionCare::lostConnectionShowsTheNextAttempt()
{
    auto *bar = m_window->findChild<ReconnectBar *>();
    QVERIFY(bar);
    QVERIFY(bar->isHidden());
    connectAndAnswer();
    // Losing an Up connection at time 0 starts the first pause, which the bar shows as 1 s for
    // attempt 1.
    emit m_window->session()->client()->connectionChanged(false);
    QCOMPARE(bar->text(), QStringLiteral("Connection lost; trying again in 1 s (attempt 1)"));
    QVERIFY(!bar->isHidden());

    // The second attempt fails too: the pause doubles and counts down with the ticks.
    m_clock.now = 1000;
    // At 1000 ms the first pause is over, so the tick starts the attempt and the bar drops the
    // countdown.
    keeper()->onTick();
    QCOMPARE(bar->text(), QStringLiteral("Connection lost; trying to connect again (attempt 1)"));
    // The attempt fails at 1000 ms. At 1500 ms, half a second of the new 2000 ms pause has gone,
    // and the bar still shows 2 s for attempt 2.
    emit m_window->session()->client()->connectionChanged(false);
    m_clock.now = 1500;
    keeper()->onTick();
    QCOMPARE(bar->text(), QStringLiteral("Connection lost; trying again in 2 s (attempt 2)"));

    auto *tryNow = bar->findChild<QToolButton *>(QStringLiteral("toolButtonTryNow"));
    auto *stop = bar->findChild<QToolButton *>(QStringLiteral("toolButtonStopTrying"));
    QVERIFY(tryNow && stop && !tryNow->isHidden() && !stop->isHidden());
    // A service on loopback that would take the attempt.
    QTcpServer service;
    QVERIFY(service.listen(QHostAddress::LocalHost));
    Client *client = m_window->session()->client();
    client->setHost(QStringLiteral("127.0.0.1"));
    client->setPort(service.serverPort());
    // Try now starts an attempt at once instead of waiting out the pause; with a listener on the
    // port, the attempt has somewhere to connect.
    tryNow->click();
    QCOMPARE(keeper()->plan().phase(), ReconnectPlan::Phase::Trying);
    // Stopped in the middle of an attempt, the attempt is called off as well.
    QSignalSpy connection(m_window->session(), &ServerSession::connectionChanged);
    stop->click();
    QCOMPARE(keeper()->plan().phase(), ReconnectPlan::Phase::Off);
    // Waits on the event loop, since the report of the closed attempt may arrive after the click
    // returns.
    QTRY_VERIFY(connection.contains(QVariantList{false}));
    QVERIFY(!client->tcpSocket());
    // The listener would have accepted the connection, yet the session never reported it up.
    QVERIFY(!connection.contains(QVariantList{true}));
    QVERIFY(bar->isHidden());
    // Ten times the longest pause is past any pause the plan could be waiting on, so a plan that
    // resumed after being turned off would show it here.
    m_clock.now += 10 * ReconnectPlan::LongestPauseMs;
    keeper()->onTick();
    QCOMPARE(keeper()->plan().phase(), ReconnectPlan::Phase::Off);
}

void TestSessionCare::attemptsOfItsOwnAskNothing()
{
    ServerSession *session = m_window->session();
    // The password used for the first AuthorizationRequired; passwordAsked being 1 afterwards
    // shows that exactly one question was asked.
    m_window->password = QStringLiteral("s3cret");
    emit session->connectAsked();
    emit session->client()->connectionChanged(true);
    session->onHandleResponse(QStringLiteral("<Response Type='AuthorizationRequired'/>"));
    session->onHandleResponse(QLatin1String(kRefresh));
    QCOMPARE(m_window->passwordAsked, 1);

    // The service restarted: the password given before is sent again without a question.
    QSignalSpy requests(session, &ServerSession::sendRequest);
    emit session->client()->connectionChanged(false);
    // With the loss at 0 and the clock at FirstPauseMs, the first pause has just run out, so this
    // tick starts the attempt.
    m_clock.now = ReconnectPlan::FirstPauseMs;
    keeper()->onTick();
    QCOMPARE(keeper()->plan().phase(), ReconnectPlan::Phase::Trying);
    emit session->client()->connectionChanged(true);
    session->onHandleResponse(QStringLiteral("<Response Type='AuthorizationRequired'/>"));
    QCOMPARE(m_window->passwordAsked, 1);
    // A sent request that starts with an Authorization hash shows the kept password went out
    // without a second question.
    QVERIFY(std::any_of(requests.cbegin(), requests.cend(), [](const QVariantList &request) {
        return request.at(0).toString().startsWith(QStringLiteral("<Request Type='Authorization' Hash="));
    }));

    // Another client has it: no box, the attempts go on.
    session->onHandleResponse(QStringLiteral("<Response Type='Occupied' Info='someone'/>"));
    emit session->client()->connectionChanged(false);
    QCOMPARE(keeper()->plan().phase(), ReconnectPlan::Phase::Waiting);
    // The password changed meanwhile: no box either, and no more attempts.
    m_clock.now += ReconnectPlan::LongestPauseMs;
    keeper()->onTick();
    emit session->client()->connectionChanged(true);
    session->onHandleResponse(QStringLiteral("<Response Type='AuthorizationRequired'/>"));
    session->onHandleResponse(QStringLiteral("<Response Type='AuthorizationFailed'/>"));
    emit session->client()->connectionChanged(false);
    // A failed authorization during an attempt of the keeper's own ends the attempts: the plan is
    // Off, no message box was recorded, the password was not asked for again, and the bar offers
    // to connect again.
    QCOMPARE(keeper()->plan().phase(), ReconnectPlan::Phase::Off);
    QCOMPARE(m_window->boxes, QStringList());
    QCOMPARE(m_window->passwordAsked, 1);
    QVERIFY(m_window->findChild<ReconnectBar *>()->text().contains(QStringLiteral("Connect again")));
}

void TestSessionCare::hiddenWindowLetsGoUnlessTheEditorHasChanges_data()
{
    QTest::addColumn<bool>("changes");
    QTest::newRow("nothing unsaved") << false;
    QTest::newRow("an editor with changes") << true;
}

void TestSessionCare::hiddenWindowLetsGoUnlessTheEditorHasChanges()
{
    QFETCH(bool, changes);
    connectAndAnswer();
    if (changes)
        editJob();
    // Shown first, so startInTray has a visible window to hide.
    m_window->show();
    m_window->startInTray();
    QVERIFY(!m_window->isVisible());
    // With nothing unsaved, going to the tray lets the keeper rest the connection; with changes in
    // the editor it stays Up. Neither case asks the discard question.
    QCOMPARE(keeper()->plan().phase(), changes ? ReconnectPlan::Phase::Up : ReconnectPlan::Phase::Resting);
    QCOMPARE(m_discardQuestions, QStringList());

    // However the connection ended meanwhile, the window shown again connects again at once.
    auto *tray = m_window->findChild<TrayIcon *>();
    QVERIFY(tray);
    // The loss is reported after the window went to the tray. With the clock still at 0, restoring
    // from the tray starts an attempt without any pause passing.
    emit m_window->session()->client()->connectionChanged(false);
    tray->restoreWindow();
    QCOMPARE(keeper()->plan().phase(), ReconnectPlan::Phase::Trying);
}

void TestSessionCare::trayQuitAsksAboutUnsavedChanges_data()
{
    QTest::addColumn<bool>("changes");
    QTest::addColumn<bool>("discard");
    QTest::addColumn<bool>("quits");
    QTest::newRow("nothing unsaved") << false << false << true;
    QTest::newRow("changes kept") << true << false << false;
    QTest::newRow("changes discarded") << true << true << true;
}

void TestSessionCare::trayQuitAsksAboutUnsavedChanges()
{
    QFETCH(bool, changes);
    QFETCH(bool, discard);
    QFETCH(bool, quits);
    if (changes)
        editJob();
    m_discard = discard;
    m_window->show();
    m_window->startInTray();
    auto *tray = m_window->findChild<TrayIcon *>();
    QSignalSpy quit(tray, &TrayIcon::quitRequested);
    // The Quit entry is found by object name in the tray icon's context menu and triggered the way
    // the menu would trigger it.
    auto *icon = m_window->findChild<QSystemTrayIcon *>(QStringLiteral("trayIcon"));
    QAction *quitAction = nullptr;
    for (QAction *action : icon->contextMenu()->actions()) {
        if (action->objectName() == QLatin1String("actionTrayQuit"))
            quitAction = action;
    }
    QVERIFY(quitAction);
    quitAction->trigger();

    // Quit is requested when nothing is unsaved or when the changes are discarded; keeping the
    // changes cancels it. The question is asked only in rows that have changes.
    QCOMPARE(quit.count(), quits ? 1 : 0);
    QCOMPARE(m_discardQuestions.size(), changes ? 1 : 0);
    // The question comes over the editor it is about.
    QCOMPARE(m_window->isVisible(), changes);
    // When the changes are kept, the editor is still creating the job.
    if (changes && !discard)
        QCOMPARE(m_window->jobEditor()->editMode(), int(JobEditorPage::Creating));
}

QTEST_MAIN(TestSessionCare)
#include "TestSessionCare.moc"
