#include "ui_MainWindow.h"

#include "app/GlobalSettings.h"
#include "app/MainApplication.h"
#include "mainwindow/ConnectionRules.h"
#include "mainwindow/EventLogTable.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/WindowOptions.h"
#include "net/Client.h"
#include "net/RequestText.h"

#include <QDomDocument>
#include <QHostInfo>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// A window whose boxes answer themselves and are remembered.
class QuietWindow : public MainWindow
{
public:
    QStringList boxes;
    bool passwordAccepted = true;
    QString password;
    int passwordAsked = 0;
    bool tray = false;

protected:
    bool trayAvailable() const override { return tray; }
    void showInformation(const QString &title, const QString &text) override
    {
        boxes << title + QLatin1Char('|') + text;
    }
    void showWarning(const QString &title, const QString &text) override { boxes << title + QLatin1Char('|') + text; }
    QString askPassword(bool *ok) override
    {
        ++passwordAsked;
        *ok = passwordAccepted;
        return password;
    }
};

QString jobList(int jobs, int tasks)
{
    QString text = QStringLiteral("<Response Type='Refresh'><Cpu Value='12'/><Ram Value='34'/><Hdd Value='-1'/>"
                                  "<Net Value='150'/><JobList>");
    for (int j = 0; j < jobs; ++j) {
        text += QStringLiteral("<Job Name='Job %1' Enabled='1' TriggerState='1'>").arg(j);
        for (int t = 0; t < tasks; ++t)
            text += QStringLiteral("<Task Type='RunProgram' Enabled='1' Running='0' Performed='0'/>");
        text += QStringLiteral("</Job>");
    }
    return text + QStringLiteral("</JobList></Response>");
}

QDomElement parsed(const QString &request)
{
    QDomDocument document;
    document.setContent(request);
    return document.documentElement();
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void connectButton_data();
    void connectButton();
    void connectedAndDisconnectedLook();
    void clientInfoCarriesTheUserUnchanged();
    void recentHosts_data();
    void recentHosts();
    void recentHostsThroughTheWindow();
    void userName_data();
    void userName();
    void passwordDigest_data();
    void passwordDigest();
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
    void jobActionRequests_data();
    void jobActionRequests();
    void overviewButtonsAddressRows();
    void refreshTickOnlyWhileConnected();
    void disconnectButtonEmptiesTheOverview();
    void trayActivation_data();
    void trayActivation();
    void minimizing_data();
    void minimizing();
    void opacityEntry_data();
    void opacityEntry();
    void reachablePosition_data();
    void reachablePosition();
    void restoreSanitisesStoredValues();
    void savingWritesTheKeys();

private:
    QuietWindow *makeWindow();

    QTemporaryDir m_config;
    std::unique_ptr<QuietWindow> m_window;
    std::unique_ptr<QSignalSpy> m_requests;
};

void TestMainWindow::initTestCase()
{
    MainApplication::setIdentity();
    QVERIFY(m_config.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_config.path());
    MainApplication::setValidationPatterns(qApp);
}

void TestMainWindow::init()
{
    QSettings().clear();
    makeWindow();
}

void TestMainWindow::cleanup()
{
    m_requests.reset();
    m_window.reset();
}

QuietWindow *TestMainWindow::makeWindow()
{
    m_requests.reset();
    m_window = std::make_unique<QuietWindow>();
    m_window->setUp();
    m_window->restoreSettings();
    m_requests = std::make_unique<QSignalSpy>(m_window.get(), &MainWindow::sendRequest);
    return m_window.get();
}

void TestMainWindow::connectButton_data()
{
    QTest::addColumn<bool>("local");
    QTest::addColumn<bool>("administrator");
    QTest::addColumn<QString>("hostText");
    QTest::addColumn<QString>("expectedHost"); // empty: no attempt
    QTest::addColumn<bool>("warned");

    QTest::newRow("tcp, empty host") << false << true << QStringLiteral("   ") << QString() << false;
    QTest::newRow("local, empty host") << true << true << QString() << QString() << false;
    QTest::newRow("local, not admin") << true << false << QStringLiteral("localhost") << QString() << true;
    QTest::newRow("tcp, localhost") << false << false << QStringLiteral("localhost") << QStringLiteral("127.0.0.1")
                                    << false;
    QTest::newRow("tcp, own name") << false << false << QHostInfo::localHostName() << QStringLiteral("127.0.0.1")
                                   << false;
    QTest::newRow("tcp, other host trimmed")
        << false << false << QStringLiteral("  server.lan ") << QStringLiteral("server.lan") << false;
    QTest::newRow("local, admin") << true << true << QStringLiteral("localhost") << QStringLiteral("127.0.0.1")
                                  << false;
}

void TestMainWindow::connectButton()
{
    QFETCH(bool, local);
    QFETCH(bool, administrator);
    QFETCH(QString, hostText);
    QFETCH(QString, expectedHost);
    QFETCH(bool, warned);

    Ui::MainWindow *ui = m_window->form();
    m_window->setAdministrator(administrator);
    (local ? ui->radioButtonLNP : ui->radioButtonTCP)->setChecked(true);
    ui->comboBoxServerHost->setEditText(hostText);
    ui->spinBoxServerPort->setValue(40001);
    m_window->on_pushButtonConnect_clicked();

    QCOMPARE(m_window->boxes.size(), warned ? 1 : 0);
    if (warned)
        QCOMPARE(m_window->boxes.at(0), QStringLiteral("Hint|Administrator rights are required to access service."));
    const bool attempted = !expectedHost.isEmpty();
    QCOMPARE(ui->pushButtonConnect->isEnabled(), !attempted);
    if (attempted) {
        QCOMPARE(m_window->client()->host(), expectedHost);
        QCOMPARE(m_window->client()->port(), quint16(40001));
        QCOMPARE(m_window->client()->protocol(), local ? int(Client::LNP) : int(Client::TCP));
    } else {
        QVERIFY(m_window->client()->host().isEmpty());
    }
}

void TestMainWindow::connectedAndDisconnectedLook()
{
    Ui::MainWindow *ui = m_window->form();
    QCOMPARE(ui->stackedWidgetServer->currentIndex(), 0);
    QVERIFY(!ui->scheduleView->isEnabled());
    QCOMPARE(ui->labelConnection->text(), QStringLiteral("Not connected"));

    ui->radioButtonTCP->setChecked(true);
    ui->comboBoxServerHost->setEditText(QStringLiteral("server.lan"));
    EventLogTable::addLine(ui->tableWidgetLog, QStringLiteral("10:00:00\told line"));
    m_window->onConnected(true);
    QCOMPARE(ui->stackedWidgetServer->currentIndex(), 1);
    QVERIFY(ui->scheduleView->isEnabled());
    QVERIFY(!ui->pushButtonConnect->isEnabled());
    QCOMPARE(ui->tableWidgetLog->rowCount(), 0);
    QCOMPARE(ui->labelConnection->text(), QStringLiteral("Connected to: SERVER.LAN"));
    QCOMPARE(m_requests->size(), 2);
    QCOMPARE(m_requests->at(0).at(0).toString(), QStringLiteral("<Request Type='RefreshProcList'/>"));
    QCOMPARE(parsed(m_requests->at(1).at(0).toString()).attribute(QStringLiteral("Type")),
             QStringLiteral("ClientInfo"));

    ui->radioButtonLNP->setChecked(true);
    m_window->onConnected(true);
    QCOMPARE(ui->labelConnection->text(), QStringLiteral("Connected to: LOCALHOST"));

    m_window->onConnected(false);
    QCOMPARE(ui->stackedWidgetServer->currentIndex(), 0);
    QVERIFY(ui->pushButtonConnect->isEnabled());
    QVERIFY(!ui->scheduleView->isEnabled());
    for (QToolButton *button : {ui->toolButtonRemove, ui->toolButtonEdit, ui->toolButtonStart, ui->toolButtonStop})
        QVERIFY(!button->isEnabled());
    QCOMPARE(ui->labelConnection->text(), QStringLiteral("Not connected"));
}

void TestMainWindow::clientInfoCarriesTheUserUnchanged()
{
    // A name outside ASCII, with characters that would break the message unescaped.
    const QString name = QStringLiteral("J\u00f6rg O'Br\u00edan <&>");
    const QByteArray saved = qgetenv("USERNAME");
    qputenv("USERNAME", name.toUtf8());
    m_window->onConnected(true);
    if (saved.isNull())
        qunsetenv("USERNAME");
    else
        qputenv("USERNAME", saved);

    const QDomElement request = parsed(m_requests->at(1).at(0).toString());
    QCOMPARE(request.attribute(QStringLiteral("Type")), QStringLiteral("ClientInfo"));
    QCOMPARE(request.attribute(QStringLiteral("User")), name);
    QCOMPARE(request.attribute(QStringLiteral("Host")), QHostInfo::localHostName());
}

void TestMainWindow::recentHosts_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("new host heads the list")
        << "b" << QStringList{"localhost", "a"} << QStringList{"b", "localhost", "a"};
    QTest::newRow("known host moves to the top")
        << "a" << QStringList{"localhost", "a", "c"} << QStringList{"a", "localhost", "c"};
    QTest::newRow("never beyond seven") << "new" << QStringList{"1", "2", "3", "4", "5", "6", "7"}
                                        << QStringList{"new", "1", "2", "3", "4", "5", "6"};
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
    QComboBox *hosts = m_window->form()->comboBoxServerHost;
    hosts->clear();
    hosts->addItems({"1", "2", "3", "4", "5", "6", "7"});
    for (const char *host : {"x", "y", "3"}) {
        hosts->setEditText(QLatin1String(host));
        m_window->onConnected(true);
    }
    QStringList shown;
    for (int i = 0; i < hosts->count(); ++i)
        shown << hosts->itemText(i);
    QCOMPARE(shown, (QStringList{"3", "y", "x", "1", "2", "4"}));
    QCOMPARE(hosts->currentText(), QStringLiteral("3"));

    m_window->on_toolButtonClearHost_clicked();
    QCOMPARE(hosts->count(), 1);
    QCOMPARE(hosts->itemText(0), QStringLiteral("localhost"));
}

void TestMainWindow::userName_data()
{
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QString>("expected");
    QTest::newRow("USERNAME before USER") << QStringList{"USER=unix", "USERNAME=win"} << "win";
    QTest::newRow("USER") << QStringList{"HOME=/home/a", "USER=anna"} << "anna";
    QTest::newRow("non-ASCII kept") << QStringList{"USER=Zo\u00eb"} << QString::fromUtf8("Zo\u00eb");
    QTest::newRow("value with '=' skipped") << QStringList{"USER=a=b", "HOSTNAME=box"} << "box";
    QTest::newRow("nothing") << QStringList{"HOME=/", "PATH=/bin"} << QString();
    QTest::newRow("pattern must match from the start") << QStringList{"MYUSER=x"} << QString();
}

void TestMainWindow::userName()
{
    QFETCH(QStringList, environment);
    QFETCH(QString, expected);
    QCOMPARE(ConnectionRules::userName(environment), expected);
    // When the environment names nobody, the account does.
    QCOMPARE(ConnectionRules::accountName(0), QStringLiteral("root"));
}

void TestMainWindow::passwordDigest_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("digest");
    QTest::newRow("empty") << QString() << "da39a3ee5e6b4b0d3255bfef95601890afd80709";
    QTest::newRow("abc") << "abc"
                         << "a9993e364706816aba3e25717850c26c9cd0d89d";
    QTest::newRow("UTF-8 bytes") << QString::fromUtf8("\u00e4") << "961fa22f61a56e19f3f5f8867901ac8cf5e6d11f";
}

void TestMainWindow::passwordDigest()
{
    QFETCH(QString, password);
    QFETCH(QString, digest);
    QCOMPARE(RequestText::passwordDigest(password), digest);
}

void TestMainWindow::authorization_data()
{
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("password");
    QTest::newRow("accepted") << true << "abc";
    QTest::newRow("empty password still sent") << true << "";
    QTest::newRow("cancelled disconnects") << false << "abc";
}

void TestMainWindow::authorization()
{
    QFETCH(bool, accepted);
    QFETCH(QString, password);
    m_window->passwordAccepted = accepted;
    m_window->password = password;
    m_window->client()->setProtocol(Client::TCP);
    QSignalSpy state(m_window->client(), &Client::connectionChanged);

    m_window->onHandleResponse(QStringLiteral("<Response Type='AuthorizationRequired'/>"));
    QCOMPARE(m_window->passwordAsked, 1);
    if (accepted) {
        QCOMPARE(m_requests->size(), 1);
        QCOMPARE(
            m_requests->at(0).at(0).toString(),
            QStringLiteral("<Request Type='Authorization' Hash='%1'/>").arg(RequestText::passwordDigest(password)));
        QTest::qWait(10);
        QCOMPARE(state.size(), 0);
    } else {
        QCOMPARE(m_requests->size(), 0);
        QTRY_COMPARE(state.size(), 1);
        QVERIFY(!m_window->client()->tcpSocket());
    }
}

void TestMainWindow::informationBoxes_data()
{
    QTest::addColumn<QString>("response");
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("disconnects");
    QTest::newRow("occupied") << "<Response Type='Occupied' Info='anna@box'/>"
                              << "Info|Server is already used by: \nanna@box" << false;
    QTest::newRow("occupied, escaped id") << "<Response Type='Occupied' Info='o&apos;neil@b&lt;x'/>"
                                          << "Info|Server is already used by: \no'neil@b<x" << false;
    QTest::newRow("authorization failed") << "<Response Type='AuthorizationFailed'/>"
                                          << "Info|Authorization failed. Please check your password." << true;
    QTest::newRow("remote access disabled")
        << "<Response Type='RemoteAccessDisabled'/>"
        << "Info|Remote Access is disabled.\nThe server admits clients from other computers only when a password is "
           "set. Set a password in the server's settings to allow remote clients."
        << false;
    QTest::newRow("not XML") << "<Response Type='Occupied'" << QString() << false;
    QTest::newRow("not a response") << "<Request Type='Occupied'/>" << QString() << false;
    QTest::newRow("no type") << "<Response Info='x'/>" << QString() << false;
    QTest::newRow("unknown type") << "<Response Type='occupied'/>" << QString() << false;
    QTest::newRow("edit has no window yet")
        << "<Response Type='Edit' Task='-1'><Job Name='a'/></Response>" << QString() << false;
}

void TestMainWindow::informationBoxes()
{
    QFETCH(QString, response);
    QFETCH(QString, box);
    QFETCH(bool, disconnects);
    m_window->client()->setProtocol(Client::TCP);
    QSignalSpy state(m_window->client(), &Client::connectionChanged);
    m_window->onHandleResponse(response);
    QCOMPARE(m_window->boxes, box.isEmpty() ? QStringList() : QStringList{box});
    if (disconnects) {
        QTRY_COMPARE(state.size(), 1);
        QVERIFY(!m_window->client()->tcpSocket());
    } else {
        QTest::qWait(5);
        QCOMPARE(state.size(), 0);
    }
    QCOMPARE(m_requests->size(), 0);
}

void TestMainWindow::logTableKeepsTheNewestHundred()
{
    QTableWidget *table = m_window->form()->tableWidgetLog;
    for (int i = 0; i < 101; ++i)
        m_window->onHandleResponse(QStringLiteral("<Response Type='Log' Info='12:00:00&#9;line %1'/>").arg(i));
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
    QTest::newRow("no tab: whole line as message") << "Service restarted" << QString() << "Service restarted";
    QTest::newRow("unreadable time") << "later\tText" << QString() << "Text";
    QTest::newRow("tabs in the text kept") << "10:00:00\tTask finished\tin\tJob"
                                           << "10:00:00"
                                           << "Task finished in Job";
    QTest::newRow("empty") << "" << QString() << QString();
}

void TestMainWindow::logLines()
{
    QFETCH(QString, info);
    QFETCH(QString, time);
    QFETCH(QString, message);
    QTableWidget *table = m_window->form()->tableWidgetLog;
    EventLogTable::addLine(table, info);
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(table->item(0, 0)->text(), time);
    QCOMPARE(table->item(0, 1)->text(), message);
}

void TestMainWindow::refreshFeedsBarsAndOverview()
{
    Ui::MainWindow *ui = m_window->form();
    QCOMPARE(ui->progressBarCpu->value(), 10);
    m_window->onConnected(true);
    m_window->onHandleResponse(jobList(3, 2));
    QCOMPARE(ui->progressBarCpu->value(), 12);
    QCOMPARE(ui->progressBarRam->value(), 34);
    QCOMPARE(ui->progressBarHdd->text(), QStringLiteral("n/a"));
    QCOMPARE(ui->progressBarNet->value(), 100);
    QCOMPARE(ui->scheduleView->topLevelItemCount(), 3);
    QCOMPARE(ui->scheduleView->topLevelItem(2)->childCount(), 2);
}

void TestMainWindow::unchangedJobListIsNotWalkedAgain()
{
    Ui::MainWindow *ui = m_window->form();
    m_window->onConnected(true);
    const QString first = jobList(2, 1);
    m_window->onHandleResponse(first);
    QCOMPARE(ui->scheduleView->topLevelItemCount(), 2);
    // Take a row away behind the window's back: a walk over the list would put it back.
    std::unique_ptr<QTreeWidgetItem>(ui->scheduleView->takeTopLevelItem(1)).reset();
    QString again = first;
    again.replace(QStringLiteral("<Cpu Value='12'/>"), QStringLiteral("<Cpu Value='77'/>"));
    m_window->onHandleResponse(again);
    QCOMPARE(ui->progressBarCpu->value(), 77);
    QCOMPARE(ui->scheduleView->topLevelItemCount(), 1);

    // A changed list is shown.
    m_window->onHandleResponse(jobList(3, 1));
    QCOMPARE(ui->scheduleView->topLevelItemCount(), 3);
    QCOMPARE(ui->progressBarCpu->value(), 12);

    // After the overview was emptied, the same list fills it again.
    m_window->client()->setProtocol(Client::TCP);
    m_window->on_pushButtonDisconnect_clicked();
    QCOMPARE(ui->scheduleView->topLevelItemCount(), 0);
    m_window->onConnected(true);
    m_window->onHandleResponse(jobList(3, 1));
    QCOMPARE(ui->scheduleView->topLevelItemCount(), 3);

    // A message that only looks like a known one is read whole.
    m_window->onHandleResponse(QStringLiteral("<Response Type='Log' Info='10:00:00&#9;x'/>") +
                               jobList(3, 1).mid(jobList(3, 1).indexOf(QStringLiteral("<JobList"))));
    QCOMPARE(ui->tableWidgetLog->rowCount(), 0);
}

void TestMainWindow::processList()
{
    m_window->onHandleResponse(QStringLiteral("<Response Type='ProcessList' List='init,bash,,bash,'/>"));
    QListWidget *list = m_window->form()->listWidgetProc;
    QCOMPARE(list->count(), 3);
    QCOMPARE(list->item(2)->text(), QStringLiteral("bash"));
    m_window->onHandleResponse(QStringLiteral("<Response Type='ProcessList' List=''/>"));
    QCOMPARE(list->count(), 0);

    m_window->on_toolButtonRefreshProcList_clicked();
    QCOMPARE(m_requests->constLast().at(0).toString(), QStringLiteral("<Request Type='RefreshProcList'/>"));
}

void TestMainWindow::jobActionRequests_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("sub");
    QTest::addColumn<QString>("request");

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
        QTest::addRow("%s job", type) << int(action) << 1 << -1
                                      << QStringLiteral("<Request Type='%1' Top='1' Sub='-1'/>").arg(type);
        QTest::addRow("%s task", type) << int(action) << 1 << 2
                                       << QStringLiteral("<Request Type='%1' Top='1' Sub='2'/>").arg(type);
    }
}

void TestMainWindow::jobActionRequests()
{
    QFETCH(int, action);
    QFETCH(int, top);
    QFETCH(int, sub);
    QFETCH(QString, request);
    QCOMPARE(RequestText::jobAction(JobAction(action), JobAddress{top, sub}), request);
}

void TestMainWindow::overviewButtonsAddressRows()
{
    Ui::MainWindow *ui = m_window->form();
    m_window->onConnected(true);
    m_window->onHandleResponse(jobList(2, 3));
    m_requests->clear();

    // Nothing current: nothing is sent, and the buttons stay off.
    m_window->on_toolButtonStart_clicked();
    QCOMPARE(m_requests->size(), 0);
    QVERIFY(!ui->toolButtonStart->isEnabled());

    ui->scheduleView->setCurrentItem(ui->scheduleView->topLevelItem(1)->child(2), 2);
    QVERIFY(ui->toolButtonStart->isEnabled());
    QVERIFY(ui->toolButtonRemove->isEnabled());
    m_window->on_toolButtonStart_clicked();
    m_window->on_toolButtonStop_clicked();
    ui->scheduleView->setCurrentItem(ui->scheduleView->topLevelItem(1), 2);
    m_window->on_toolButtonRemove_clicked();
    ui->scheduleView->setCurrentItem(ui->scheduleView->topLevelItem(0)->child(1), 1);
    m_window->onScheduleViewDoubleClicked();
    ui->scheduleView->setCurrentItem(ui->scheduleView->topLevelItem(0), 2);
    m_window->onScheduleViewDoubleClicked(); // editing has no window yet: nothing

    QStringList sent;
    for (const QList<QVariant> &request : std::as_const(*m_requests))
        sent << request.at(0).toString();
    QCOMPARE(sent, (QStringList{"<Request Type='Start' Top='1' Sub='2'/>", "<Request Type='Stop' Top='1' Sub='2'/>",
                                "<Request Type='Remove' Top='1' Sub='-1'/>",
                                "<Request Type='ToggleStatus' Top='0' Sub='1'/>"}));

    // Delete in the overview removes the current row; elsewhere it does nothing.
    m_requests->clear();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    ui->scheduleView->setFocus();
    QTRY_VERIFY(ui->scheduleView->hasFocus());
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QCoreApplication::sendEvent(m_window.get(), &press);
    QCOMPARE(m_requests->size(), 1);
    QCOMPARE(m_requests->at(0).at(0).toString(), QStringLiteral("<Request Type='Remove' Top='0' Sub='-1'/>"));

    m_window->onConnected(false);
    QVERIFY(!ui->toolButtonStart->isEnabled());
}

void TestMainWindow::refreshTickOnlyWhileConnected()
{
    QCOMPARE(MainWindow::RefreshIntervalMs, 250);
    QCOMPARE(m_window->refreshTimer()->interval(), 250);
    m_window->onTimeout();
    QCOMPARE(m_requests->size(), 0);
    m_window->onConnected(true);
    m_requests->clear();
    m_window->onTimeout();
    QCOMPARE(m_requests->size(), 1);
    QCOMPARE(m_requests->at(0).at(0).toString(), QStringLiteral("<Request Type='Refresh' Rate='250'/>"));
}

void TestMainWindow::disconnectButtonEmptiesTheOverview()
{
    m_window->onConnected(true);
    m_window->onHandleResponse(jobList(2, 1));
    m_window->client()->setProtocol(Client::TCP);
    QSignalSpy state(m_window->client(), &Client::connectionChanged);
    m_window->on_pushButtonDisconnect_clicked();
    QCOMPARE(m_window->form()->scheduleView->topLevelItemCount(), 0);
    QCOMPARE(state.size(), 1);
    QCOMPARE(m_window->form()->stackedWidgetServer->currentIndex(), 0);

    // A connection lost otherwise leaves the rows in place.
    m_window->onConnected(true);
    m_window->onHandleResponse(jobList(2, 1));
    m_window->onConnected(false);
    QCOMPARE(m_window->form()->scheduleView->topLevelItemCount(), 2);
}

void TestMainWindow::trayActivation_data()
{
    QTest::addColumn<int>("reason");
    QTest::addColumn<bool>("restores");
    QTest::newRow("single click") << int(QSystemTrayIcon::Trigger) << true;
    QTest::newRow("context menu") << int(QSystemTrayIcon::Context) << false;
    QTest::newRow("double click") << int(QSystemTrayIcon::DoubleClick) << false;
    QTest::newRow("middle click") << int(QSystemTrayIcon::MiddleClick) << false;
}

void TestMainWindow::trayActivation()
{
    QFETCH(int, reason);
    QFETCH(bool, restores);
    QVERIFY(!m_window->isVisible());
    m_window->trayiconActivated(QSystemTrayIcon::ActivationReason(reason));
    QCOMPARE(m_window->isVisible(), restores);
    QVERIFY(!m_window->trayIcon()->isVisible());
    // A restored window keeps its frame.
    QVERIFY(!(m_window->windowFlags() & Qt::FramelessWindowHint));
}

void TestMainWindow::minimizing_data()
{
    QTest::addColumn<bool>("toTray");
    QTest::addColumn<bool>("trayExists");
    QTest::addColumn<bool>("hidden");
    QTest::newRow("to the tray") << true << true << true;
    QTest::newRow("normally") << false << true << false;
    // Hidden with no tray to bring it back, the window would be lost.
    QTest::newRow("to the tray, but there is none") << true << false << false;
}

void TestMainWindow::minimizing()
{
    QFETCH(bool, toTray);
    QFETCH(bool, trayExists);
    QFETCH(bool, hidden);
    GlobalSettings::instance().setValue(GlobalSettings::MinimizeToTray, toTray);
    m_window->tray = trayExists;
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));

    QVERIFY(GlobalSettings::instance().value(GlobalSettings::TrayIconHintShown, true).toBool());
    m_window->minimizeWindow();
    QCOMPARE(m_window->trayIcon()->isVisible(), hidden);
    QCOMPARE(m_window->isHidden(), hidden);
    // The hint goes with the first trip to the tray only.
    QCOMPARE(GlobalSettings::instance().value(GlobalSettings::TrayIconHintShown, true).toBool(), !hidden);
    if (!hidden)
        return;

    m_window->trayiconActivated(QSystemTrayIcon::Trigger);
    QVERIFY(m_window->isVisible());
    QVERIFY(!m_window->trayIcon()->isVisible());
    QVERIFY(!(m_window->windowFlags() & Qt::FramelessWindowHint));
}

void TestMainWindow::opacityEntry_data()
{
    QTest::addColumn<double>("opacity");
    QTest::addColumn<int>("entry");
    QTest::newRow("0.6 -> 50%") << 0.6 << 1;
    QTest::newRow("0.2 -> 25%") << 0.2 << 0;
    QTest::newRow("1.0 -> 100%") << 1.0 << 3;
    QTest::newRow("0.75 -> 75%") << 0.75 << 2;
    QTest::newRow("0.25 -> 25%") << 0.25 << 0;
    QTest::newRow("out of range -> 100%") << 1.5 << 3;
    for (int entry = 0; entry < 4; ++entry)
        QCOMPARE(WindowOptions::opacityOfEntry(entry), (entry + 1) * 0.25);
}

void TestMainWindow::opacityEntry()
{
    QFETCH(double, opacity);
    QFETCH(int, entry);
    QCOMPARE(WindowOptions::opacityEntry(opacity), entry);
}

void TestMainWindow::reachablePosition_data()
{
    QTest::addColumn<QPoint>("position");
    QTest::addColumn<QPoint>("expected");
    QTest::newRow("inside") << QPoint(100, 200) << QPoint(100, 200);
    QTest::newRow("negative x") << QPoint(-1, 200) << QPoint(50, 50);
    QTest::newRow("negative y") << QPoint(100, -5) << QPoint(50, 50);
    QTest::newRow("right edge minus 50") << QPoint(1870, 10) << QPoint(1870, 10);
    QTest::newRow("beyond right edge minus 50") << QPoint(1871, 10) << QPoint(50, 50);
    QTest::newRow("beyond bottom edge minus 50") << QPoint(10, 1031) << QPoint(50, 50);
}

void TestMainWindow::reachablePosition()
{
    QFETCH(QPoint, position);
    QFETCH(QPoint, expected);
    QCOMPARE(WindowOptions::reachablePosition(position, QSize(1920, 1080)), expected);
}

void TestMainWindow::restoreSanitisesStoredValues()
{
    m_window.reset();
    {
        QSettings settings;
        settings.clear();
        settings.setValue(QStringLiteral("Window/Opacity"), 0.1);
        settings.setValue(QStringLiteral("Network/RecentHosts"), QStringList());
        settings.setValue(QStringLiteral("Network/ConnectionProtocol"), 0);
        settings.setValue(QStringLiteral("Network/ServerPort"), 80);
        settings.setValue(QStringLiteral("Network/ConnectOnStartup"), true);
    }
    makeWindow();
    Ui::MainWindow *ui = m_window->form();
    GlobalSettings &store = GlobalSettings::instance();
    QCOMPARE(store.value(GlobalSettings::WindowOpacity).toDouble(), 1.0);
    QCOMPARE(ui->comboBoxServerHost->count(), 1);
    QCOMPARE(ui->comboBoxServerHost->itemText(0), QStringLiteral("localhost"));
    QVERIFY(ui->radioButtonLNP->isChecked());
    QVERIFY(!ui->widgetTCPAddress->isEnabled());
    QCOMPARE(ui->spinBoxServerPort->value(), 1025);
    QVERIFY(ui->checkBoxAutoConnect->isChecked());

    m_window.reset();
    QSettings().setValue(QStringLiteral("Window/Opacity"), 0.333);
    QSettings().setValue(QStringLiteral("Network/ConnectionProtocol"), 1);
    makeWindow();
    QCOMPARE(store.value(GlobalSettings::WindowOpacity).toDouble(), 0.33);
    QVERIFY(m_window->form()->radioButtonTCP->isChecked());
}

void TestMainWindow::savingWritesTheKeys()
{
    Ui::MainWindow *ui = m_window->form();
    ui->comboBoxServerHost->clear();
    ui->comboBoxServerHost->addItems({"a", "b", "a"});
    ui->radioButtonTCP->setChecked(true);
    ui->spinBoxServerPort->setValue(50000);
    m_window->setWindowOpacity(0.756);
    m_window.reset();

    QSettings settings;
    QCOMPARE(settings.value(QStringLiteral("IsFirstStart")).toBool(), false);
    QCOMPARE(settings.value(QStringLiteral("Network/RecentHosts")).toStringList(), (QStringList{"a", "b"}));
    QCOMPARE(settings.value(QStringLiteral("Network/ConnectionProtocol")).toInt(), 1);
    QCOMPARE(settings.value(QStringLiteral("Network/ServerPort")).toInt(), 50000);
    QCOMPARE(settings.value(QStringLiteral("Window/StayOnTop")).toBool(), false);
    for (const char *key : {"MinimizeToTray", "DisableSplashScreen", "Window/RestoreLayout", "Window/RestoreGeometry",
                            "StartMinimized", "Network/AutoVersionCheck"})
        QVERIFY2(settings.contains(QLatin1String(key)), key);
    QCOMPARE(settings.value(QStringLiteral("Window/RestoreLayout")).toBool(), true);
    // The window layout is kept because restoring it is on by default; the geometry is not.
    QVERIFY(settings.contains(QStringLiteral("Window/State")));
    QVERIFY(!settings.contains(QStringLiteral("Window/Geometry")));
}

QTEST_MAIN(TestMainWindow)
#include "TestMainWindow.moc"
