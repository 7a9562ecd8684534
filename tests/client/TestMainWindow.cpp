/*
 * Tests the client's main window through Qt Test by standing the window's own session in for the
 * service. Each test slot gets a freshly opened window from the fixture. It drives the window by
 * emitting the Client's signals or by feeding response XML to the session's onHandleResponse. It
 * then checks the widgets, the boxes and questions the window records, and the requests captured
 * in m_requests, where each entry's first argument is the request text. jobList builds Refresh
 * answers and useContextMenu opens the overview's context menu as a click would. Each slot ending
 * in _data supplies the rows its partner slot reads with QFETCH.
 */
#include "QuietWindow.h"
#include "WindowFixture.h"
#include "WindowWidgets.h"

#include "app/MainApplication.h"
#include "mainwindow/ConnectionRules.h"
#include "mainwindow/EventLogTable.h"
#include "net/ServerSession.h"
#include "protocol/PasswordDigest.h"

#include "dialogs/ServerSettings.h"

#include <QContextMenuEvent>
#include <QHostInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

namespace {

// Builds a Refresh answer with fixed gauge values (Cpu 12, Ram 34, Hdd -1, Net 150) and jobs named
// "Job 0" to "Job n-1", each holding the same number of identical tasks. For example, jobList(3,
// 2) yields three Job elements of two Task elements each, which the overview shows as three
// top-level rows with two children.
QString jobList(int jobs, int tasks)
{
    QString text = QStringLiteral("<Response Type='Refresh'><Cpu Value='12'/><Ram Value='34'/><Hdd Value='-1'/>"
                                  "<Net Value='150'/><JobList>");
    // With jobs at 0 the loop adds nothing and the answer carries an empty JobList, which
    // emptyOverviewSaysWhatToDo relies on.
    for (int j = 0; j < jobs; ++j) {
        text += QStringLiteral("<Job Name='Job %1' Enabled='1' TriggerState='1'>").arg(j);
        for (int t = 0; t < tasks; ++t)
            text += QStringLiteral("<Task Type='RunProgram' Enabled='1' Running='0' Performed='0'/>");
        text += QStringLiteral("</Job>");
    }
    return text + QStringLiteral("</JobList></Response>");
}

// Opens the overview's context menu at a row (or the empty area) as a right click does,
// and hands the menu to pick while it is open; pick returns the entry to choose, or none.
QStringList useContextMenu(ScheduleView *view, const QTreeWidgetItem *row,
                           const std::function<QAction *(QMenu *)> &pick,
                           QContextMenuEvent::Reason reason = QContextMenuEvent::Mouse)
{
    // Filled inside the timer's lambda, not by the caller, so it has content only if a popup was
    // active when the lambda ran.
    QStringList entries;
    // Queued before the event is sent, so it fires from the loop of the open menu. It captures
    // entries and pick by reference, so it has to run while this call is still waiting in
    // sendEvent.
    QTimer::singleShot(0, view, [&entries, &pick] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        // With no active popup the lambda does nothing, entries stays empty, and no action is
        // triggered.
        if (!menu)
            return;
        // Each entry is recorded as the text before any tab (the shortcut part), without mnemonic
        // ampersands, with " (off)" appended when it is disabled. For example, a disabled
        // "&Stop\tDel" becomes "Stop (off)", the form the contextMenu rows list.
        for (QAction *action : menu->actions()) {
            if (!action->isSeparator())
                entries << action->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&')) +
                               (action->isEnabled() ? QString() : QStringLiteral(" (off)"));
        }
        // pick sees the live actions. The menu is closed before the chosen action is triggered, so
        // whatever the entry does runs with no popup up. A null choice only closes the menu.
        QAction *chosen = pick(menu);
        menu->close();
        if (chosen)
            chosen->trigger();
    });
    // Without a row, the point lies 5 pixels in from the viewport's bottom-left corner, below the
    // few rows the tests load, so it hits the empty area.
    const QPoint where = row ? view->visualItemRect(row).center() : QPoint(5, view->viewport()->height() - 5);
    // Carries both the viewport position and its global mapping, as a real right click or menu key
    // does. The reason decides whether the view follows the pointer or the current row.
    QContextMenuEvent event(reason, where, view->viewport()->mapToGlobal(where));
    QCoreApplication::sendEvent(view->viewport(), &event);
    return entries;
}

} // namespace

// The connection panel, the answers the window shows and the job overview's buttons, with
// the window's session in place of a service: what the Client would report is emitted
// from it, and requests are heard on the session.
class TestMainWindow : public QObject, protected WindowFixture
{
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase once, then init and cleanup around every test function and every
    // data row, so each row starts from a newly opened window and no state carries over.
    void initTestCase();
    void init();
    void cleanup();

    // Each _data slot declares columns and rows; Qt Test runs the slot of the same name once per
    // row, reading the row through QFETCH.
    void connectButton_data();
    void connectButton();
    void connectedAndDisconnectedLook();
    void recentHosts_data();
    void recentHosts();
    void recentHostsThroughTheWindow();
    void authorization_data();
    void authorization();
    void informationBoxes_data();
    void informationBoxes();
    void logTableKeepsTheNewestHundred();
    void logLines_data();
    void logLines();
    void refreshFeedsBarsAndOverview();
    void unchangedJobListIsNotWalkedAgain();
    void processList();
    void overviewButtonsAddressRows();
    void disconnectButtonEmptiesTheOverview();
    void trayQuitSavesAndQuits();
    void serverSettingsOpenFromTheAnswer();
    void unreadableServerSettingsAreRefused();
    void refusedLocalSocketGivesTheHint();
    void iconButtonsHaveNames();
    void contextMenu_data();
    void contextMenu();
    void duplicateMakesACopyUnderAFreeName();
    void emptyOverviewSaysWhatToDo();
    void opacityIsInTheViewMenu();
    void dockTabsHaveNames();
    void clearingTheLogFileClearsThePanel();
    void longLogLineShowsWholeInItsTooltip();

private:
    // What the Client reports when a connection is made or lost.
    void reportConnection(bool connected);
    // Hands raw response text to the session as if the service had sent it. The tests check the
    // window straight afterwards, so the handling they assert happens within this call.
    void answer(const QString &response) { m_window->session()->onHandleResponse(response); }
    // The session's Client: its signals are emitted here to fake connection events, and its host,
    // port and protocol show what a connect attempt set.
    Client *client() const { return m_window->session()->client(); }
};

void TestMainWindow::initTestCase()
{
    // A failure here stops the whole run, since no test can open a window without it.
    QVERIFY(prepareWindows());
}

void TestMainWindow::init()
{
    openWindow();
}

void TestMainWindow::cleanup()
{
    closeWindow();
}

void TestMainWindow::trayQuitSavesAndQuits()
{
    // Hidden in the tray, the window gets no close event; Quit must still end the
    // program and keep what the user set.
    m_window->tray = true;
    m_window->show();
    // Called after show so the test sees startInTray take a visible window out of view.
    m_window->startInTray();
    QVERIFY(!m_window->isVisible());
    // Changed before quitting so the saved setting proves Quit stored the current value.
    m_widgets->spinBoxServerPort()->setValue(40123);
    auto *icon = m_window->findChild<QSystemTrayIcon *>("trayIcon");
    QVERIFY(icon && icon->contextMenu());
    QAction *quit = nullptr;
    for (QAction *action : icon->contextMenu()->actions()) {
        if (action->objectName() == "actionTrayQuit")
            quit = action;
    }
    QVERIFY(quit);
    // Queued so Quit fires inside the event loop started below; triggering it directly would act
    // before any loop exists to quit.
    QTimer::singleShot(0, quit, &QAction::trigger);
    // Exits the loop with 1 after five seconds, so a Quit that does not end the program fails the
    // comparison instead of hanging the run.
    QTimer::singleShot(5000, [] { QCoreApplication::exit(1); });
    QCOMPARE(QCoreApplication::exec(), 0);
    // The default QSettings reads the application's own store, where Quit is expected to have
    // written the port.
    QCOMPARE(QSettings().value("Network/ServerPort").toInt(), 40123);
}

void TestMainWindow::serverSettingsOpenFromTheAnswer()
{
    reportConnection(true);
    // Drops the requests sent on connecting, so the counts below see only what the button sends.
    m_requests->clear();
    m_widgets->find<QPushButton>("pushButtonServerSettings")->click();
    QCOMPARE(m_requests->count(), 1);
    // The button only asks for the settings; the dialog opens when the answer arrives.
    QCOMPARE(m_requests->at(0).at(0).toString(), QStringLiteral("<Request Type='Settings'/>"));
    answer("<Response Type='Settings'><Data><Bandwidth>1000</Bandwidth><AllowRemoteAccess>1</AllowRemoteAccess>"
           "<PortTCP>5000</PortTCP><PasswordSet>1</PasswordSet></Data></Response>");
    auto *dialog = m_window->findChild<ServerSettings *>();
    QVERIFY(dialog && dialog->isVisible());
    // A second answer does not stack a second dialog.
    answer("<Response Type='Settings'><Data><PortTCP>6000</PortTCP></Data></Response>");
    QCOMPARE(m_window->findChildren<ServerSettings *>().size(), 1);
    m_requests->clear();
    // Only the port is changed. The request below carries just that field, not the bandwidth,
    // remote access or password values from the first answer.
    dialog->findChild<QSpinBox *>("spinBoxPort")->setValue(5001);
    dialog->findChild<QPushButton *>("pushButtonSubmit")->click();
    // A new port is asked after, to see whether the service could take it.
    QCOMPARE(m_requests->count(), 2);
    QCOMPARE(m_requests->at(0).at(0).toString(),
             QStringLiteral("<Request Type='UpdateSettings'><Data><PortTCP>5001</PortTCP></Data></Request>"));
    QCOMPARE(m_requests->at(1).at(0).toString(), QStringLiteral("<Request Type='Settings'/>"));
    // The dialog goes away after the click returns, so the check is retried until it does.
    QTRY_VERIFY(!m_window->findChild<ServerSettings *>());
    // Answers port 5000 though 5001 was asked. The window reports the mismatch in a box and opens
    // no new dialog.
    answer("<Response Type='Settings'><Data><PortTCP>5000</PortTCP></Data></Response>");
    QCOMPARE(m_window->boxes, QStringList{"Server Settings|The server could not listen on TCP port 5001 and keeps "
                                          "port 5000; its event log says why."});
    QVERIFY(!m_window->findChild<ServerSettings *>());
}

void TestMainWindow::unreadableServerSettingsAreRefused()
{
    reportConnection(true);
    // A Settings answer without a Data element: no dialog opens and exactly one box explains it.
    answer("<Response Type='Settings'><Other/></Response>");
    QVERIFY(!m_window->findChild<ServerSettings *>());
    QCOMPARE(m_window->boxes.size(), 1);
    QVERIFY(m_window->boxes.first().startsWith("Server Settings|The settings sent by the service cannot be read."));
}

void TestMainWindow::refusedLocalSocketGivesTheHint()
{
    // Emitted with no connection made; only the box is checked.
    emit client()->localAccessRefused();
    QCOMPARE(m_window->boxes.size(), 1);
    QVERIFY(m_window->boxes.first().contains("sudo or wheel"));
}

void TestMainWindow::iconButtonsHaveNames()
{
    // Every control of the window, the icon-only ones first of all, tells a screen reader
    // what it is and the pointer what it does.
    const QStringList prefixes{"toolButton", "pushButton",  "radioButton", "checkBox",    "spinBox",
                               "comboBox",   "tableWidget", "listWidget",  "progressBar", "scheduleView"};
    int checked = 0;
    for (QWidget *widget : m_window->findChildren<QWidget *>()) {
        const QString name = widget->objectName();
        // Only widgets whose object names start with one of the control prefixes are checked;
        // layouts, labels and containers are skipped.
        if (std::none_of(prefixes.begin(), prefixes.end(), [&name](const QString &p) { return name.startsWith(p); }))
            continue;
        ++checked;
        QVERIFY2(!widget->accessibleName().isEmpty(), qPrintable(name));
        QVERIFY2(!widget->toolTip().isEmpty(), qPrintable(name));
    }
    // Requires at least 20 matches, so a renaming that leaves nothing to check cannot pass.
    QVERIFY(checked >= 20);
}

void TestMainWindow::reportConnection(bool connected)
{
    // The window's handlers are expected to have run once emit returns, since callers check the
    // window right after.
    emit client()->connectionChanged(connected);
}

void TestMainWindow::connectButton_data()
{
    QTest::addColumn<bool>("local");
    QTest::addColumn<bool>("administrator");
    QTest::addColumn<QString>("hostText");
    QTest::addColumn<QString>("expectedHost"); // empty: no attempt

    // A host of only spaces counts as empty: no attempt is made and the host stays unset.
    QTest::newRow("tcp, empty host") << false << true << QStringLiteral("   ") << QString();
    QTest::newRow("local, empty host") << true << true << QString() << QString();
    // The service also admits its own user: the socket is tried by anyone.
    QTest::newRow("local, not admin") << true << false << QStringLiteral("localhost") << QStringLiteral("127.0.0.1");
    QTest::newRow("tcp, localhost") << false << false << QStringLiteral("localhost") << QStringLiteral("127.0.0.1");
    // The machine's own host name is treated as localhost and resolved to the loopback address.
    QTest::newRow("tcp, own name") << false << false << QHostInfo::localHostName() << QStringLiteral("127.0.0.1");
    // Spaces around a host name are trimmed before it is used.
    QTest::newRow("tcp, other host trimmed")
        << false << false << QStringLiteral("  server.lan ") << QStringLiteral("server.lan");
    QTest::newRow("local, admin") << true << true << QStringLiteral("localhost") << QStringLiteral("127.0.0.1");
}

void TestMainWindow::connectButton()
{
    QFETCH(bool, local);
    QFETCH(bool, administrator);
    QFETCH(QString, hostText);
    QFETCH(QString, expectedHost);

    const WindowWidgets &ui = *m_widgets;
    // Set before each attempt, so the window's check of rights sees this row's value.
    m_window->setAdministrator(administrator);
    (local ? ui.radioButtonLNP() : ui.radioButtonTCP())->setChecked(true);
    ui.comboBoxServerHost()->setEditText(hostText);
    ui.spinBoxServerPort()->setValue(40001);
    // Calls the slot directly, so the result does not depend on the button being visible or
    // enabled.
    m_window->on_pushButtonConnect_clicked();

    // Nobody is turned away before trying: the service decides who may use its socket.
    QVERIFY(m_window->boxes.isEmpty());
    const bool attempted = !expectedHost.isEmpty();
    // Connect is disabled exactly when an attempt started, and stays usable when the host was
    // refused so the user can correct it.
    QCOMPARE(ui.pushButtonConnect()->isEnabled(), !attempted);
    if (attempted) {
        QCOMPARE(client()->host(), expectedHost);
        QCOMPARE(client()->port(), quint16(40001));
        // Compared as int because the enum values and the stored protocol are not of the same
        // type.
        QCOMPARE(client()->protocol(), local ? int(Client::LNP) : int(Client::TCP));
    } else {
        QVERIFY(client()->host().isEmpty());
    }
}

void TestMainWindow::connectedAndDisconnectedLook()
{
    const WindowWidgets &ui = *m_widgets;
    // Page 0 of the server stack is shown while disconnected and page 1 once connected; the
    // overview is off until then.
    QCOMPARE(ui.stackedWidgetServer()->currentIndex(), 0);
    QVERIFY(!ui.scheduleView()->isEnabled());
    QCOMPARE(ui.labelConnection()->text(), QStringLiteral("Not connected"));

    ui.radioButtonTCP()->setChecked(true);
    ui.comboBoxServerHost()->setEditText(QStringLiteral("server.lan"));
    // Added before connecting so the empty table below proves a new connection clears the old log.
    EventLogTable::addLine(ui.tableWidgetLog(), QStringLiteral("10:00:00\told line"));
    reportConnection(true);
    QVERIFY(m_window->isConnectedToServer());
    QCOMPARE(ui.stackedWidgetServer()->currentIndex(), 1);
    QVERIFY(ui.scheduleView()->isEnabled());
    QVERIFY(!ui.pushButtonConnect()->isEnabled());
    QCOMPARE(ui.tableWidgetLog()->rowCount(), 0);
    // The label shows the host text upper-cased: server.lan becomes SERVER.LAN.
    QCOMPARE(ui.labelConnection()->text(), QStringLiteral("Connected to: SERVER.LAN"));
    // The first requests of the connection.
    QCOMPARE(m_requests->size(), 2);
    QCOMPARE(m_requests->at(0).at(0).toString(), QStringLiteral("<Request Type='RefreshProcList'/>"));

    // With the local socket chosen, the label names LOCALHOST whatever host text is entered.
    ui.radioButtonLNP()->setChecked(true);
    reportConnection(true);
    QCOMPARE(ui.labelConnection()->text(), QStringLiteral("Connected to: LOCALHOST"));

    // Losing the connection switches every overview button off, even ones that were never enabled.
    reportConnection(false);
    QVERIFY(!m_window->isConnectedToServer());
    QCOMPARE(ui.stackedWidgetServer()->currentIndex(), 0);
    QVERIFY(ui.pushButtonConnect()->isEnabled());
    QVERIFY(!ui.scheduleView()->isEnabled());
    for (QToolButton *button : {ui.toolButtonRemove(), ui.toolButtonEdit(), ui.toolButtonStart(), ui.toolButtonStop()})
        QVERIFY(!button->isEnabled());
    QCOMPARE(ui.labelConnection()->text(), QStringLiteral("Not connected"));
}

void TestMainWindow::recentHosts_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("expected");
    // Rules checked: the current host goes first, an existing copy of it is removed, and the list
    // never exceeds seven entries.
    QTest::newRow("new host heads the list")
        << "b" << QStringList{"localhost", "a"} << QStringList{"b", "localhost", "a"};
    QTest::newRow("known host moves to the top")
        << "a" << QStringList{"localhost", "a", "c"} << QStringList{"a", "localhost", "c"};
    // Seven old entries plus a new host make eight, so the oldest, "7", is dropped.
    QTest::newRow("never beyond seven") << "new" << QStringList{"1", "2", "3", "4", "5", "6", "7"}
                                        << QStringList{"new", "1", "2", "3", "4", "5", "6"};
    // A host already in a full list only moves to the top; nothing else is dropped.
    QTest::newRow("known seventh entry") << "7" << QStringList{"1", "2", "3", "4", "5", "6", "7"}
                                         << QStringList{"7", "1", "2", "3", "4", "5", "6"};
}

void TestMainWindow::recentHosts()
{
    QFETCH(QString, current);
    QFETCH(QStringList, entries);
    QFETCH(QStringList, expected);
    QCOMPARE(ConnectionRules::recentHosts(current, entries), expected);
}

void TestMainWindow::recentHostsThroughTheWindow()
{
    QComboBox *hosts = m_widgets->comboBoxServerHost();
    hosts->clear();
    hosts->addItems({"1", "2", "3", "4", "5", "6", "7"});
    // Each reported connection records the edited host text in the combo's list, so three
    // connections make three updates in turn.
    for (const char *host : {"x", "y", "3"}) {
        hosts->setEditText(QLatin1String(host));
        reportConnection(true);
    }
    QStringList shown;
    for (int i = 0; i < hosts->count(); ++i)
        shown << hosts->itemText(i);
    // The last host, already in the list, ends at the top, with the two new hosts after it.
    QCOMPARE(shown, (QStringList{"3", "y", "x", "1", "2", "4"}));
    QCOMPARE(hosts->currentText(), QStringLiteral("3"));

    // Clearing leaves only localhost, not an empty list.
    m_window->on_toolButtonClearHost_clicked();
    QCOMPARE(hosts->count(), 1);
    QCOMPARE(hosts->itemText(0), QStringLiteral("localhost"));
}

void TestMainWindow::authorization_data()
{
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("password");
    QTest::newRow("accepted") << true << "abc";
    // An empty password is hashed and sent like any other; the window refuses nothing itself.
    QTest::newRow("empty password still sent") << true << "";
    QTest::newRow("cancelled disconnects") << false << "abc";
}

void TestMainWindow::authorization()
{
    QFETCH(bool, accepted);
    QFETCH(QString, password);
    // What the window's password prompt yields in this test; passwordAsked counts the prompts
    // shown.
    m_window->passwordAccepted = accepted;
    m_window->password = password;
    // TCP is set so the cancelled case can check that the TCP socket is gone.
    client()->setProtocol(Client::TCP);
    QSignalSpy state(client(), &Client::connectionChanged);

    answer(QStringLiteral("<Response Type='AuthorizationRequired'/>"));
    QCOMPARE(m_window->passwordAsked, 1);
    if (accepted) {
        // The password, then the hello the service dropped before it.
        QCOMPARE(m_requests->size(), 3);
        // The first request carries the digest of the password, never the password itself.
        QCOMPARE(m_requests->at(0).at(0).toString(),
                 QStringLiteral("<Request Type='Authorization' Hash='%1'/>").arg(PasswordDigest::of(password)));
        // A short wait gives a queued disconnect time to appear; an accepted password keeps the
        // connection.
        QTest::qWait(10);
        QCOMPARE(state.size(), 0);
    } else {
        QCOMPARE(m_requests->size(), 0);
        // A cancelled prompt sends nothing and disconnects. The report arrives later, so the count
        // is retried.
        QTRY_COMPARE(state.size(), 1);
        QVERIFY(!client()->tcpSocket());
    }
}

void TestMainWindow::informationBoxes_data()
{
    // Each row pairs a response with the one box it should raise, written as "title|text" (empty
    // for no box), and whether it ends the connection.
    QTest::addColumn<QString>("response");
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("disconnects");
    QTest::newRow("occupied") << "<Response Type='Occupied' Info='anna@box'/>"
                              << "Info|Server is already used by: \nanna@box" << false;
    // XML entities in the id are decoded before the box shows it.
    QTest::newRow("occupied, escaped id") << "<Response Type='Occupied' Info='o&apos;neil@b&lt;x'/>"
                                          << "Info|Server is already used by: \no'neil@b<x" << false;
    QTest::newRow("authorization failed") << "<Response Type='AuthorizationFailed'/>"
                                          << "Info|Authorization failed. Please check your password." << true;
    // The right password may be among those not checked: the box does not call it wrong.
    QTest::newRow("too many attempts") << "<Response Type='TooManyAttempts' RetryAfter='7'/>"
                                       << "Info|Too many attempts, try again in 7 s." << true;
    QTest::newRow("remote access disabled")
        << "<Response Type='RemoteAccessDisabled'/>"
        << "Info|Remote Access is disabled.\nEither remote access is switched off in the server's settings, or no "
           "password is set: the server admits clients from other computers only with both. Connect over the local "
           "socket on the server's computer to change them."
        << false;
    QTest::newRow("remote access off")
        << "<Response Type='RemoteAccessDisabled' Reason='RemoteAccessOff'/>"
        << "Info|Remote Access is disabled.\nRemote access is switched off in the server's settings. Switch it on "
           "in Server Settings, connected over the local socket on the server's computer, or there with 'vestrelctl "
           "settings --remote on'."
        << false;
    // Loopback is no exception: the box must not suggest that this computer is let in.
    QTest::newRow("no password") << "<Response Type='RemoteAccessDisabled' Reason='NoPassword'/>"
                                 << "Info|Remote Access is disabled.\nThe server has no password, and without one it "
                                    "admits no client over TCP/IP, this computer's included. Set one in Server "
                                    "Settings, connected over the local socket on the server's computer, or there "
                                    "with 'vestrelctl settings --password-file FILE'."
                                 << false;
    // This row and the three after it are dropped without a box: unclosed XML, a Request root, no
    // Type, and a Type that differs only in case.
    QTest::newRow("not XML") << "<Response Type='Occupied'" << QString() << false;
    QTest::newRow("not a response") << "<Request Type='Occupied'/>" << QString() << false;
    QTest::newRow("no type") << "<Response Info='x'/>" << QString() << false;
    QTest::newRow("unknown type") << "<Response Type='occupied'/>" << QString() << false;
    // The job opens in the editor, with no box.
    QTest::newRow("edit") << "<Response Type='Edit' Task='-1'><Job Name='a'/></Response>" << QString() << false;
    // An Edit answer with no Job means the job was removed meanwhile, which is reported instead of
    // opening an empty editor.
    QTest::newRow("edit of a job that is gone") << "<Response Type='Edit' Task='-1'/>"
                                                << "Info|The job no longer exists on the server." << false;
}

void TestMainWindow::informationBoxes()
{
    QFETCH(QString, response);
    QFETCH(QString, box);
    QFETCH(bool, disconnects);
    // TCP is set so rows that disconnect can be checked by the TCP socket being gone.
    client()->setProtocol(Client::TCP);
    QSignalSpy state(client(), &Client::connectionChanged);
    answer(response);
    // Compares the whole list, so a second box from the same answer would fail.
    QCOMPARE(m_window->boxes, box.isEmpty() ? QStringList() : QStringList{box});
    if (disconnects) {
        QTRY_COMPARE(state.size(), 1);
        QVERIFY(!client()->tcpSocket());
    } else {
        // A short wait lets any queued disconnect show before asserting none happened.
        QTest::qWait(5);
        QCOMPARE(state.size(), 0);
    }
    // None of these answers makes the window send a request back.
    QCOMPARE(m_requests->size(), 0);
}

void TestMainWindow::logTableKeepsTheNewestHundred()
{
    QTableWidget *table = m_widgets->tableWidgetLog();
    // &#9; is a tab entity inside the attribute; decoded, it splits time from message. 101 lines
    // are sent, one more than the table keeps.
    for (int i = 0; i < 101; ++i)
        answer(QStringLiteral("<Response Type='Log' Info='12:00:00&#9;line %1'/>").arg(i));
    QCOMPARE(table->rowCount(), EventLogTable::MaxRows);
    QCOMPARE(table->item(0, 1)->text(), QStringLiteral("line 100"));
    QCOMPARE(table->item(99, 1)->text(), QStringLiteral("line 1"));

    m_window->on_toolButtonClearLog_clicked();
    QCOMPARE(table->rowCount(), 0);
}

void TestMainWindow::logLines_data()
{
    QTest::addColumn<QString>("info");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("message");
    QTest::newRow("time and text") << "09:05:07\tJob started"
                                   << "09:05:07"
                                   << "Job started";
    // Without a tab the time cell stays empty and the whole line becomes the message.
    QTest::newRow("no tab: whole line as message") << "Service restarted" << QString() << "Service restarted";
    // A time part that cannot be read is left out, but the message after the tab is kept.
    QTest::newRow("unreadable time") << "later\tText" << QString() << "Text";
    // Tabs inside the message become single spaces.
    QTest::newRow("tabs in the text kept") << "10:00:00\tTask finished\tin\tJob"
                                           << "10:00:00"
                                           << "Task finished in Job";
    // Even an empty line adds a row, with both cells empty.
    QTest::newRow("empty") << "" << QString() << QString();
}

void TestMainWindow::logLines()
{
    QFETCH(QString, info);
    QFETCH(QString, time);
    QFETCH(QString, message);
    QTableWidget *table = m_widgets->tableWidgetLog();
    EventLogTable::addLine(table, info);
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(table->item(0, 0)->text(), time);
    QCOMPARE(table->item(0, 1)->text(), message);
}

void TestMainWindow::refreshFeedsBarsAndOverview()
{
    const WindowWidgets &ui = *m_widgets;
    // 10 is the value the bar shows before any answer.
    QCOMPARE(ui.progressBarCpu()->value(), 10);
    reportConnection(true);
    answer(jobList(3, 2));
    QCOMPARE(ui.progressBarCpu()->value(), 12);
    QCOMPARE(ui.progressBarRam()->value(), 34);
    // A negative value shows "n/a" as text instead of a percentage.
    QCOMPARE(ui.progressBarHdd()->text(), QStringLiteral("n/a"));
    // Net 150 from jobList is shown as 100.
    QCOMPARE(ui.progressBarNet()->value(), 100);
    QCOMPARE(ui.scheduleView()->topLevelItemCount(), 3);
    QCOMPARE(ui.scheduleView()->topLevelItem(2)->childCount(), 2);
}

void TestMainWindow::unchangedJobListIsNotWalkedAgain()
{
    const WindowWidgets &ui = *m_widgets;
    reportConnection(true);
    const QString first = jobList(2, 1);
    answer(first);
    QCOMPARE(ui.scheduleView()->topLevelItemCount(), 2);
    // Take a row away behind the window's back: a walk over the list would put it back.
    std::unique_ptr<QTreeWidgetItem>(ui.scheduleView()->takeTopLevelItem(1)).reset();
    QString again = first;
    // Only the Cpu value changes. The bar follows it, but the identical job list leaves the
    // overview untouched, so the missing row stays missing.
    again.replace(QStringLiteral("<Cpu Value='12'/>"), QStringLiteral("<Cpu Value='77'/>"));
    answer(again);
    QCOMPARE(ui.progressBarCpu()->value(), 77);
    QCOMPARE(ui.scheduleView()->topLevelItemCount(), 1);

    // A changed list is shown.
    answer(jobList(3, 1));
    QCOMPARE(ui.scheduleView()->topLevelItemCount(), 3);
    QCOMPARE(ui.progressBarCpu()->value(), 12);

    // After the overview was emptied, the same list fills it again.
    client()->setProtocol(Client::TCP);
    // Emptying the overview also forgets the last list, so the same list is shown again after
    // reconnecting.
    m_window->on_pushButtonDisconnect_clicked();
    QCOMPARE(ui.scheduleView()->topLevelItemCount(), 0);
    reportConnection(true);
    answer(jobList(3, 1));
    QCOMPARE(ui.scheduleView()->topLevelItemCount(), 3);

    // A message that only looks like a known one is read whole.
    answer(QStringLiteral("<Response Type='Log' Info='10:00:00&#9;x'/>") +
           jobList(3, 1).mid(jobList(3, 1).indexOf(QStringLiteral("<JobList"))));
    QCOMPARE(ui.tableWidgetLog()->rowCount(), 0);
}

void TestMainWindow::processList()
{
    // Empty names are dropped but duplicates kept: init, bash, bash, so item 2 is bash.
    answer(QStringLiteral("<Response Type='ProcessList' List='init,bash,,bash,'/>"));
    QListWidget *list = m_widgets->listWidgetProc();
    QCOMPARE(list->count(), 3);
    QCOMPARE(list->item(2)->text(), QStringLiteral("bash"));
    // An empty list clears the panel.
    answer(QStringLiteral("<Response Type='ProcessList' List=''/>"));
    QCOMPARE(list->count(), 0);

    m_window->on_toolButtonRefreshProcList_clicked();
    QCOMPARE(m_requests->constLast().at(0).toString(), QStringLiteral("<Request Type='RefreshProcList'/>"));
}

void TestMainWindow::overviewButtonsAddressRows()
{
    const WindowWidgets &ui = *m_widgets;
    ScheduleView *view = ui.scheduleView();
    reportConnection(true);
    answer(jobList(2, 3));
    // Drops the requests from connecting, so only the buttons' requests are counted below.
    m_requests->clear();

    // Nothing current: nothing is sent, and the buttons stay off.
    m_window->on_toolButtonStart_clicked();
    QCOMPARE(m_requests->size(), 0);
    QVERIFY(!ui.toolButtonStart()->isEnabled());

    // Child 2 of job 1 is a task row, sent as Top 1 Sub 2; the column argument does not change the
    // address.
    view->setCurrentItem(view->topLevelItem(1)->child(2), 2);
    QVERIFY(ui.toolButtonStart()->isEnabled());
    QVERIFY(ui.toolButtonRemove()->isEnabled());
    m_window->on_toolButtonStart_clicked();
    m_window->on_toolButtonStop_clicked();
    // A job row is addressed with Sub -1.
    view->setCurrentItem(view->topLevelItem(1), 2);
    m_window->on_toolButtonRemove_clicked();
    view->setCurrentItem(view->topLevelItem(0)->child(1), 1);
    // Double-clicking a task toggles its status, while double-clicking a job asks to edit it.
    m_window->onScheduleViewDoubleClicked();
    view->setCurrentItem(view->topLevelItem(0), 2);
    m_window->onScheduleViewDoubleClicked();

    QStringList sent;
    for (const QList<QVariant> &request : std::as_const(*m_requests))
        sent << request.at(0).toString();
    QCOMPARE(sent,
             (QStringList{"<Request Type='Start' Top='1' Sub='2'/>", "<Request Type='Stop' Top='1' Sub='2'/>",
                          "<Request Type='Remove' Top='1' Sub='-1'/>", "<Request Type='ToggleStatus' Top='0' Sub='1'/>",
                          "<Request Type='Edit' Top='0' Sub='-1'/>"}));
    // Removing asks first; a no sends nothing.
    QCOMPARE(m_window->questions.size(), 1);
    QVERIFY(m_window->questions.at(0).startsWith(QStringLiteral("Remove|Remove the job ")));
    m_requests->clear();
    // With the question answered no, Remove sends nothing.
    m_window->answerYes = false;
    m_window->on_toolButtonRemove_clicked();
    QCOMPARE(m_requests->size(), 0);
    m_window->answerYes = true;

    // Delete in the overview removes the current row; elsewhere it does nothing.
    m_requests->clear();
    // Key handling needs a shown window whose overview really holds focus, hence the waits.
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    view->setFocus();
    QTRY_VERIFY(view->hasFocus());
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    // Sent to the window, not the view. The current row is still job 0 from the double-click
    // above, so the Remove addresses Top 0.
    QCoreApplication::sendEvent(m_window.get(), &press);
    QCOMPARE(m_requests->size(), 1);
    QCOMPARE(m_requests->at(0).at(0).toString(), QStringLiteral("<Request Type='Remove' Top='0' Sub='-1'/>"));

    // Losing the connection switches the buttons off, even with a row current.
    reportConnection(false);
    QVERIFY(!ui.toolButtonStart()->isEnabled());
}

void TestMainWindow::disconnectButtonEmptiesTheOverview()
{
    const WindowWidgets &ui = *m_widgets;
    reportConnection(true);
    answer(jobList(2, 1));
    // TCP is set so the disconnect button has a connection to close, which is reported once.
    client()->setProtocol(Client::TCP);
    QSignalSpy state(client(), &Client::connectionChanged);
    m_window->on_pushButtonDisconnect_clicked();
    QCOMPARE(ui.scheduleView()->topLevelItemCount(), 0);
    QCOMPARE(state.size(), 1);
    QCOMPARE(ui.stackedWidgetServer()->currentIndex(), 0);

    // A connection lost otherwise leaves the rows in place.
    reportConnection(true);
    answer(jobList(2, 1));
    reportConnection(false);
    QCOMPARE(ui.scheduleView()->topLevelItemCount(), 2);
}

void TestMainWindow::contextMenu_data()
{
    QTest::addColumn<int>("task");
    QTest::addColumn<QString>("choose");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("request");

    // The job menu adds Duplicate and the task menu does not. Stop is expected off because every
    // task jobList makes reports Running='0'.
    const QStringList jobEntries{"Run now", "Stop (off)", "Edit job", "Disable job", "Duplicate job", "Delete job"};
    const QStringList taskEntries{"Run this task now", "Stop this task (off)", "Edit task", "Disable task",
                                  "Delete task"};
    // Rows open the menu on job 1, or on one of its tasks, so Top is 1 in every request.
    QTest::newRow("job: run now") << -1 << "Run now" << jobEntries << "<Request Type='Start' Top='1' Sub='-1'/>";
    QTest::newRow("job: edit") << -1 << "Edit job" << jobEntries << "<Request Type='Edit' Top='1' Sub='-1'/>";
    QTest::newRow("job: disable") << -1 << "Disable job" << jobEntries
                                  << "<Request Type='ToggleStatus' Top='1' Sub='-1'/>";
    QTest::newRow("job: delete") << -1 << "Delete job" << jobEntries << "<Request Type='Remove' Top='1' Sub='-1'/>";
    QTest::newRow("task: run now") << 1 << "Run this task now" << taskEntries
                                   << "<Request Type='Start' Top='1' Sub='1'/>";
    QTest::newRow("task: disable") << 1 << "Disable task" << taskEntries
                                   << "<Request Type='ToggleStatus' Top='1' Sub='1'/>";
    QTest::newRow("task: delete") << 1 << "Delete task" << taskEntries << "<Request Type='Remove' Top='1' Sub='1'/>";
}

void TestMainWindow::contextMenu()
{
    QFETCH(int, task);
    QFETCH(QString, choose);
    QFETCH(QStringList, entries);
    QFETCH(QString, request);

    ScheduleView *view = m_widgets->scheduleView();
    reportConnection(true);
    answer(jobList(2, 2));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_requests->clear();

    // The row under the mouse becomes current, whatever was current before.
    view->setCurrentItem(view->topLevelItem(0));
    const QTreeWidgetItem *row = task < 0 ? view->topLevelItem(1) : view->topLevelItem(1)->child(task);
    const QStringList shown = useContextMenu(view, row, [&choose](QMenu *menu) -> QAction * {
        for (QAction *action : menu->actions()) {
            if (action->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&')) == choose)
                return action;
        }
        return nullptr;
    });
    QCOMPARE(shown, entries);
    QCOMPARE(m_requests->size(), 1);
    QCOMPARE(m_requests->at(0).at(0).toString(), request);

    // From the keyboard the menu is the current row's, wherever the mouse is.
    view->setCurrentItem(view->topLevelItem(0)->child(0));
    // Keyboard-opened at the empty area's position, yet the menu belongs to the current task row,
    // so its first entry is the task's.
    const QStringList fromKeys = useContextMenu(
        view, nullptr, [](QMenu *) { return nullptr; }, QContextMenuEvent::Keyboard);
    QCOMPARE(fromKeys.value(0), QStringLiteral("Run this task now"));

    // The empty area offers a new job, which opens the editor.
    const QStringList empty = useContextMenu(view, nullptr, [](QMenu *menu) { return menu->actions().value(0); });
    QCOMPARE(empty, QStringList{"New job"});
    QCOMPARE(m_widgets->find<QStackedWidget>("stackedWidgetMain")->currentIndex(), 1);
}

void TestMainWindow::duplicateMakesACopyUnderAFreeName()
{
    ScheduleView *view = m_widgets->scheduleView();
    reportConnection(true);
    // Both "Backup" and "Backup (copy)" exist, so the copy must take the next free name.
    answer(QStringLiteral("<Response Type='Refresh'><JobList><Job Name='Backup'/><Job Name='Backup (copy)'/>"
                          "</JobList></Response>"));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_requests->clear();
    useContextMenu(view, view->topLevelItem(0), [](QMenu *menu) {
        const QList<QAction *> actions = menu->actions();
        const auto found = std::find_if(actions.begin(), actions.end(), [](QAction *action) {
            return action->text().remove(QLatin1Char('&')) == QStringLiteral("Duplicate job");
        });
        return found == actions.end() ? nullptr : *found;
    });
    QCOMPARE(m_requests->size(), 1);
    // Duplicate first asks the service for the job's full contents with an Edit request.
    QCOMPARE(m_requests->at(0).at(0).toString(), QStringLiteral("<Request Type='Edit' Top='0' Sub='-1'/>"));

    // The answer makes the copy at once; the editor stays closed.
    m_requests->clear();
    // The reply to that Edit makes a Create request at once, under "Backup (copy 2)". It keeps the
    // Standby task but drops the LastRun statistic, and the editor stays closed.
    answer(QStringLiteral("<Response Type='Edit' Task='-1'><Job Name='Backup'><Main><Enabled>true</Enabled></Main>"
                          "<Stats><LastRun>2024-03-04T22:00:00</LastRun></Stats><TriggerList/><TaskList>"
                          "<Task Type='Standby'><Enabled>true</Enabled></Task></TaskList></Job></Response>"));
    QCOMPARE(m_requests->size(), 1);
    const QString create = m_requests->at(0).at(0).toString();
    QVERIFY2(create.startsWith(QStringLiteral("<Request Type='Create'>")), qPrintable(create));
    // Either quoting style is accepted, since only the name matters here.
    QVERIFY2(create.contains(QStringLiteral("Name=\"Backup (copy 2)\"")) ||
                 create.contains(QStringLiteral("Name='Backup (copy 2)'")),
             qPrintable(create));
    QVERIFY2(create.contains(QStringLiteral("Standby")), qPrintable(create));
    QVERIFY2(!create.contains(QStringLiteral("2024-03-04T22:00:00")), qPrintable(create));
    QCOMPARE(m_widgets->find<QStackedWidget>("stackedWidgetMain")->currentIndex(), 0);

    // An Edit asked for afterwards opens the editor as before.
    answer(QStringLiteral("<Response Type='Edit' Task='-1'><Job Name='Backup'/></Response>"));
    QCOMPARE(m_widgets->find<QStackedWidget>("stackedWidgetMain")->currentIndex(), 1);
}

void TestMainWindow::emptyOverviewSaysWhatToDo()
{
    auto *hint = m_window->findChild<QWidget *>(QStringLiteral("emptyOverviewHint"));
    auto *create = m_widgets->find<QPushButton>("pushButtonCreateFirstJob");
    QVERIFY(hint);
    // Before connecting, the hint shows a not-connected text and the create button is hidden.
    QVERIFY(!hint->isHidden());
    QVERIFY(create->isHidden());
    const auto text = [hint] { return hint->findChild<QLabel *>()->text(); };
    QVERIFY(text().startsWith(QStringLiteral("Not connected")));

    reportConnection(true);
    answer(jobList(0, 0));
    // After an empty job list, the hint names the shortcut and the create button appears.
    QCOMPARE(text(), QStringLiteral("No jobs yet: create one with Ctrl+N"));
    QVERIFY(!hint->isHidden());
    QVERIFY(!create->isHidden());
    create->click();
    QCOMPARE(m_widgets->find<QStackedWidget>("stackedWidgetMain")->currentIndex(), 1);

    // One job hides the hint, and an empty list brings it back.
    answer(jobList(1, 0));
    QVERIFY(hint->isHidden());
    answer(jobList(0, 0));
    QVERIFY(!hint->isHidden());
}

void TestMainWindow::opacityIsInTheViewMenu()
{
    QMenu *view = nullptr;
    for (QAction *action : m_window->menuBar()->actions()) {
        // The View menu is found by its title with mnemonics removed.
        if (action->text().remove(QLatin1Char('&')) == QStringLiteral("View"))
            view = action->menu();
    }
    QVERIFY(view);
    QStringList entries;
    for (QAction *action : view->actions()) {
        if (!action->isSeparator())
            entries << action->text();
    }
    QCOMPARE(entries, (QStringList{"Opacity 25%", "Opacity 50%", "Opacity 75%", "Opacity 100%", "Stay On Top"}));
    // Choosing an entry acts at once; the menu shows the window's state when it opens.
    view->actions().at(1)->trigger();
    QCOMPARE(qRound(m_window->windowOpacity() * 100), 50);
    // Emitting aboutToShow re-syncs the check marks to the window's state, as opening the menu
    // would.
    emit view->aboutToShow();
    QVERIFY(view->actions().at(1)->isChecked());
    QVERIFY(!view->actions().at(3)->isChecked());
}

void TestMainWindow::dockTabsHaveNames()
{
    QTabWidget *tabs = m_widgets->tabWidgetServer();
    // Both tabs need non-empty names and tooltips, and the two names must differ for a screen
    // reader to tell them apart.
    QCOMPARE(tabs->count(), 2);
    for (int tab = 0; tab < tabs->count(); ++tab) {
        QVERIFY(!tabs->tabBar()->accessibleTabName(tab).isEmpty());
        QVERIFY(!tabs->tabToolTip(tab).isEmpty());
    }
    QVERIFY(tabs->tabBar()->accessibleTabName(0) != tabs->tabBar()->accessibleTabName(1));
}

void TestMainWindow::clearingTheLogFileClearsThePanel()
{
    reportConnection(true);
    // Emitted on the session so the line goes through the same path as a live log line.
    emit m_window->session()->logLineReceived(QStringLiteral("10:00:00\tJob started"));
    QCOMPARE(m_widgets->tableWidgetLog()->rowCount(), 1);
    // The settings answer opens the dialog that holds the clear-log button.
    answer("<Response Type='Settings'><Data><PortTCP>5000</PortTCP></Data></Response>");
    auto *dialog = m_window->findChild<ServerSettings *>();
    QVERIFY(dialog);
    m_requests->clear();
    auto *clear = dialog->findChild<QPushButton *>(QStringLiteral("pushButtonClearLogFile"));
    QVERIFY(clear);
    {
        // Past the dialog's own question, which is not what is tested here.
        const QSignalBlocker blocker(clear);
        clear->setChecked(true);
    }
    // The submit sends one request that names ClearLogFile and empties the log panel.
    dialog->findChild<QPushButton *>(QStringLiteral("pushButtonSubmit"))->click();
    QCOMPARE(m_requests->size(), 1);
    QVERIFY(m_requests->at(0).at(0).toString().contains(QStringLiteral("ClearLogFile")));
    QCOMPARE(m_widgets->tableWidgetLog()->rowCount(), 0);
}

void TestMainWindow::longLogLineShowsWholeInItsTooltip()
{
    // "Task finished " is 14 characters; with 300 x's the message is 314 characters long.
    const QString message = QStringLiteral("Task finished ") + QString(300, QLatin1Char('x'));
    emit m_window->session()->logLineReceived(QStringLiteral("10:00:00\t") + message);
    const QTableWidgetItem *item = m_widgets->tableWidgetLog()->item(0, 1);
    QVERIFY(item);
    // The tooltip holds the whole message, whatever the cell itself shows.
    QCOMPARE(item->toolTip(), message);
}

// QTEST_MAIN supplies main, which creates the application object and runs every private slot. The
// moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestMainWindow)
#include "TestMainWindow.moc"
