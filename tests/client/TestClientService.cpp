/*
 * Runs the real service in the foreground with its folders in temporary places, and drives the
 * real main window against it over TCP and the local socket. initTestCase writes the service's
 * settings, with a free TCP port and the digest of a known password, before starting it. It then
 * points the runtime-folder variable at the service's runtime folder. Every test builds its own
 * QuietWindow, so message boxes, questions and the password are answered without a user. The
 * service and its jobs persist from one test to the next: a job or setting one test leaves can be
 * seen by later ones. The command-line tool (m_rig.ctl) creates, starts and inspects jobs beside
 * the window.
 */
#include "QuietWindow.h"
#include "ServiceRig.h"
#include "WindowWidgets.h"

#include "app/MainApplication.h"
#include "dialogs/ServerSettings.h"
#include "mainwindow/JobEditorPage.h"
#include "net/ServerSession.h"
#include "net/SessionClock.h"
#include "net/SessionKeeper.h"
#include "protocol/PasswordDigest.h"
#include "runhistory/HistoryTab.h"
#include "runhistory/OutputViewer.h"
#include "runhistory/UseTableModel.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The name holds an escaped ampersand, which the schedule view must show unescaped as "Nightly &
// backup".
const char *const kJob = "<Job Name='Nightly &amp; backup'><Main><Enabled>true</Enabled>"
                         "<RunTasksInOrder>true</RunTasksInOrder></Main><TriggerList/>"
                         "<TaskList><Task Type='RunProgram'><Enabled>true</Enabled><Path>/bin/true</Path>"
                         "</Task></TaskList></Job>";

// The window answers with this password, and its digest is written into the service's settings.
const char *const kPassword = "s3cret pass";

// A job that fails with exit code 3 whenever it is started.
const char *const kFailingJob =
    "<Job Name=\"Backup\"><Main><Enabled>true</Enabled><RunTasksInOrder>false</RunTasksInOrder></Main>"
    "<TriggerList/><TaskList><Task Type=\"RunProgram\"><Path>/bin/sh</Path><Args>-c 'exit 3'</Args>"
    "<Enabled>true</Enabled><UnlimitedUse>true</UnlimitedUse></Task></TaskList></Job>\n";

// A job that writes to both its streams and fails.
const char *const kChattyJob =
    "<Job Name=\"Chatty\"><Main><Enabled>true</Enabled><RunTasksInOrder>false</RunTasksInOrder></Main>"
    "<TriggerList/><TaskList><Task Type=\"RunProgram\"><Path>/bin/sh</Path>"
    "<Args>-c 'echo hello from the job; echo trouble &gt;&amp;2; exit 3'</Args>"
    "<Enabled>true</Enabled><UnlimitedUse>true</UnlimitedUse></Task></TaskList></Job>\n";

// Time the test moves on by hand.
class FakeSessionClock : public SessionClock
{
public:
    // Milliseconds, moved forward only by the test.
    qint64 now = 0;
    qint64 nowMs() const override { return now; }
};

} // namespace

// The real service, started by the test in the foreground with its folders in temporary
// places, and the real window connecting to it.
class TestClientService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void jobAndLogLineAppear_data();
    void jobAndLogLineAppear();
    void serverSettingsReadChangedAndReadBack();
    void jobMadeInTheEditorIsReplacedInPlace();
    void hiddenClientLeavesTheServiceToOthers();
    void historyTabShowsWhatRealUsesWrote();

private:
    QTemporaryDir m_config;
    ServiceRig m_rig;
    quint16 m_port = 0;
};

void TestClientService::initTestCase()
{
    // Set before QSettings::setPath, so the window's settings land in the temporary configuration
    // folder.
    MainApplication::setIdentity();
    QVERIFY(m_config.isValid() && m_rig.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_config.path());

    // A port that is currently free, chosen before the service starts, so the settings file can
    // name it.
    m_port = ServiceRig::freePort();
    // TCP clients need a password, loopback ones too.
    QVERIFY(m_rig.writeFile(QStringLiteral("data/settings.xml"),
                            QStringLiteral("<Settings Version=\"1.2.0.9\">\n <PortTCP>%1</PortTCP>\n"
                                           " <AccessHash>%2</AccessHash>\n</Settings>\n")
                                .arg(m_port)
                                .arg(PasswordDigest::of(QString::fromLatin1(kPassword)))
                                .toUtf8()));
    QVERIFY2(m_rig.start(), qPrintable(m_rig.serviceOutput()));
    // Set after start, because the folder is the service's own; the window's local socket then
    // reaches this service.
    qputenv("VSLPRO_RUNTIME_DIR", m_rig.runtimeDir().toUtf8());
}

void TestClientService::cleanupTestCase()
{
    m_rig.terminate();
}

void TestClientService::jobAndLogLineAppear_data()
{
    QTest::addColumn<bool>("local");
    QTest::newRow("tcp") << false;
    // The service runs as the test's user, whom its local socket admits.
    QTest::newRow("local socket") << true;
}

void TestClientService::jobAndLogLineAppear()
{
    QFETCH(bool, local);
    QuietWindow window;
    // The password is accepted, and the TCP row asks for it exactly once.
    window.passwordAccepted = true;
    window.password = QString::fromLatin1(kPassword);
    window.setUp();
    // Saved settings are restored first, so the widget values set below override them.
    window.restoreSettings();
    const WindowWidgets ui(&window);
    (local ? ui.radioButtonLNP() : ui.radioButtonTCP())->setChecked(true);
    ui.comboBoxServerHost()->setEditText(QStringLiteral("localhost"));
    ui.spinBoxServerPort()->setValue(m_port);
    window.startRefresh();
    window.on_pushButtonConnect_clicked();
    QTRY_VERIFY_WITH_TIMEOUT(window.isConnectedToServer(), 10000);

    // What is sent before the password is lost: wait for the answers that follow it.
    QTRY_VERIFY_WITH_TIMEOUT(ui.listWidgetProc()->count() > 0, 10000);
    // Only the TCP row creates the job. The local-socket row finds the same job in the
    // still-running service, so both rows expect exactly one schedule entry.
    if (!local)
        emit window.session()->sendRequest(
            QStringLiteral("<Request Type='Create'>%1</Request>").arg(QLatin1String(kJob)));

    QTRY_VERIFY_WITH_TIMEOUT(ui.scheduleView()->topLevelItemCount() == 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(ui.scheduleView()->topLevelItem(0)->text(2), QStringLiteral("Nightly & backup"), 5000);
    QCOMPARE(ui.scheduleView()->topLevelItem(0)->childCount(), 1);

    // Finds the first log row whose second column contains the text. It counts only if that row's
    // first column is filled in.
    auto logHas = [&ui](const QString &text) {
        for (int row = 0; row < ui.tableWidgetLog()->rowCount(); ++row) {
            if (ui.tableWidgetLog()->item(row, 1)->text().contains(text))
                return !ui.tableWidgetLog()->item(row, 0)->text().isEmpty();
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(logHas(QStringLiteral(" has connected to the server")), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(ui.listWidgetProc()->count() > 0, 10000);
    QVERIFY(window.boxes.isEmpty());
    // The local socket is trusted by who connects; TCP by the password, asked once.
    QCOMPARE(window.passwordAsked, local ? 0 : 1);

    window.on_pushButtonDisconnect_clicked();
    // Disconnecting is immediate and clears the schedule view.
    QVERIFY(!window.isConnectedToServer());
    QCOMPARE(ui.scheduleView()->topLevelItemCount(), 0);
}

void TestClientService::serverSettingsReadChangedAndReadBack()
{
    QuietWindow window;
    window.setUp();
    window.restoreSettings();
    const WindowWidgets ui(&window);
    ui.radioButtonLNP()->setChecked(true);
    ui.comboBoxServerHost()->setEditText(QStringLiteral("localhost"));
    window.startRefresh();
    window.on_pushButtonConnect_clicked();
    QTRY_VERIFY_WITH_TIMEOUT(window.isConnectedToServer(), 10000);

    // Clicks the button, then polls for the dialog as a child of the window for up to 10 s,
    // because it need not exist right after the click.
    auto openDialog = [&window, &ui]() -> ServerSettings * {
        ui.find<QPushButton>("pushButtonServerSettings")->click();
        ServerSettings *dialog = nullptr;
        if (!QTest::qWaitFor([&] { return (dialog = window.findChild<ServerSettings *>()) != nullptr; }, 10000))
            return nullptr;
        return dialog;
    };
    ServerSettings *dialog = openDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->findChild<QSpinBox *>("spinBoxPort")->value(), int(m_port));
    const bool remote = dialog->findChild<QGroupBox *>("groupBoxAllowRemote")->isChecked();
    // Flips the remote-access setting, so reading it back shows the service stored the change.
    dialog->findChild<QGroupBox *>("groupBoxAllowRemote")->setChecked(!remote);
    dialog->findChild<QPushButton *>("pushButtonSubmit")->click();
    // The dialog closes after Submit; waiting for that keeps two dialogs from being found at once.
    QTRY_VERIFY(!window.findChild<ServerSettings *>());

    dialog = openDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->findChild<QGroupBox *>("groupBoxAllowRemote")->isChecked(), !remote);
    QCOMPARE(dialog->findChild<QSpinBox *>("spinBoxPort")->value(), int(m_port));
    // Back as it was, for the other tests.
    dialog->findChild<QGroupBox *>("groupBoxAllowRemote")->setChecked(remote);
    dialog->findChild<QPushButton *>("pushButtonSubmit")->click();
    QTRY_VERIFY(!window.findChild<ServerSettings *>());
    QVERIFY(window.boxes.isEmpty());
}

namespace {

// Returns the top-level row whose name column equals name, or -1 when none does.
int rowNamed(const ScheduleView *view, const QString &name)
{
    for (int row = 0; row < view->topLevelItemCount(); ++row) {
        if (view->topLevelItem(row)->text(ScheduleView::ColumnName) == name)
            return row;
    }
    return -1;
}

} // namespace

void TestClientService::jobMadeInTheEditorIsReplacedInPlace()
{
    QuietWindow window;
    window.passwordAccepted = true;
    window.password = QString::fromLatin1(kPassword);
    window.setUp();
    window.restoreSettings();
    const WindowWidgets ui(&window);
    ui.radioButtonTCP()->setChecked(true);
    ui.comboBoxServerHost()->setEditText(QStringLiteral("localhost"));
    ui.spinBoxServerPort()->setValue(m_port);
    window.startRefresh();
    window.on_pushButtonConnect_clicked();
    QTRY_VERIFY_WITH_TIMEOUT(window.isConnectedToServer(), 10000);
    // Past the password: what is sent before it is lost.
    QTRY_VERIFY_WITH_TIMEOUT(ui.listWidgetProc()->count() > 0, 10000);

    // A countdown of 30 minutes and a program, filled in as a user would.
    window.dialogRunner = [](QDialog *dialog) {
        if (auto *hours = dialog->findChild<QSpinBox *>(QStringLiteral("spinBoxHour")))
            hours->setValue(0);
        if (auto *minutes = dialog->findChild<QSpinBox *>(QStringLiteral("spinBoxMin")))
            minutes->setValue(30);
        if (auto *path = dialog->findChild<QLineEdit *>(QStringLiteral("lineEditRunProgPath")))
            path->setText(QStringLiteral("/bin/true"));
        return int(QDialog::Accepted);
    };
    JobEditorPage *editor = window.jobEditor();
    window.on_toolButtonCreateJob_clicked();
    // Page 1 of the main stack is the job editor; page 0 is the schedule.
    QCOMPARE(ui.find<QStackedWidget>("stackedWidgetMain")->currentIndex(), 1);
    ui.find<QLineEdit>("lineEditJobName")->setText(QStringLiteral("Made in the editor"));
    editor->on_buttonCreateTrigger_clicked();
    editor->on_buttonCreateTask_clicked();
    // The moment of submitting is the base for the expected next run.
    const QDateTime submitted = QDateTime::currentDateTime();
    editor->on_pushButtonSubmitJob_clicked();
    QCOMPARE(ui.find<QStackedWidget>("stackedWidgetMain")->currentIndex(), 0);

    ScheduleView *view = ui.scheduleView();
    QTRY_VERIFY_WITH_TIMEOUT(rowNamed(view, QStringLiteral("Made in the editor")) >= 0, 10000);
    const int row = rowNamed(view, QStringLiteral("Made in the editor"));
    const int jobs = view->topLevelItemCount();
    QCOMPARE(view->topLevelItem(row)->childCount(), 1);
    const QLocale locale = QLocale::system();
    QStringList expected;
    // Accepts 29 to 31 minutes after submitting, to absorb rounding to the minute and the delay
    // before the service computes the time. Example: submitting at 10:00:59 gives 10:30 here,
    // while a service computing from 10:01:00 shows 10:31.
    for (int minutes = 29; minutes <= 31; ++minutes)
        expected << locale.toString(submitted.addSecs(minutes * 60), QLocale::ShortFormat);
    QTRY_VERIFY_WITH_TIMEOUT(expected.contains(view->topLevelItem(row)->text(ScheduleView::ColumnNextRun)), 5000);

    // Edited and renamed, it keeps its place.
    view->setCurrentItem(view->topLevelItem(row), ScheduleView::ColumnName);
    window.on_toolButtonEdit_clicked();
    // Waits because the editor switches to editing only after the job has been loaded.
    QTRY_COMPARE_WITH_TIMEOUT(editor->editMode(), int(JobEditorPage::Editing), 5000);
    QCOMPARE(ui.find<QLineEdit>("lineEditJobName")->text(), QStringLiteral("Made in the editor"));
    ui.find<QLineEdit>("lineEditJobName")->setText(QStringLiteral("Renamed in the editor"));
    editor->on_pushButtonSubmitJob_clicked();
    QTRY_COMPARE_WITH_TIMEOUT(view->topLevelItem(row)->text(ScheduleView::ColumnName),
                              QStringLiteral("Renamed in the editor"), 10000);
    // The same number of jobs and no row under the old name show the job was replaced, not added.
    QCOMPARE(view->topLevelItemCount(), jobs);
    QCOMPARE(rowNamed(view, QStringLiteral("Made in the editor")), -1);
    QVERIFY(window.boxes.isEmpty());
}

void TestClientService::hiddenClientLeavesTheServiceToOthers()
{
    QuietWindow window;
    // With a tray reported as available, startInTray can hide the window.
    window.tray = true;
    window.setUp();
    window.restoreSettings();
    const WindowWidgets ui(&window);
    ui.radioButtonLNP()->setChecked(true);
    ui.comboBoxServerHost()->setEditText(QStringLiteral("localhost"));
    SessionKeeper *keeper = window.sessionKeeper();
    FakeSessionClock clock;
    // The fake clock is installed before connecting, so the look-in below happens only when the
    // test moves it.
    keeper->setClock(&clock);
    window.startRefresh();
    window.show();
    window.on_pushButtonConnect_clicked();
    QTRY_COMPARE_WITH_TIMEOUT(keeper->plan().phase(), ReconnectPlan::Phase::Up, 10000);
    QCOMPARE(m_rig.ctl({"status"}).code, 4); // occupied

    // Hidden in the tray, the client lets the one connection go: the command line gets it.
    window.startInTray();
    // Once hidden, the window drops its connection, and the command line can then take the
    // service.
    QVERIFY(!window.isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!window.isConnectedToServer(), 5000);
    const QString job = m_rig.path(QStringLiteral("failing.xml"));
    QVERIFY(m_rig.writeFile(QStringLiteral("failing.xml"), kFailingJob));
    ServiceRig::Result result = m_rig.ctl({"create", job});
    QVERIFY2(result.code == 0, qPrintable(result.err));
    // Retried until the service accepts the start, for up to 5 s.
    QTRY_VERIFY_WITH_TIMEOUT(m_rig.ctl({"start", "Backup"}).code == 0, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(m_rig.ctl({"status"}).out.contains(QStringLiteral("failed, exit 3")), 10000);

    // A minute later it looks in, tells of the failure and lets go again.
    QSignalSpy notices(keeper, &SessionKeeper::failureNoticed);
    QSignalSpy connection(window.session(), &ServerSession::connectionChanged);
    // Moving time by one look-in interval makes the keeper reconnect, notice the failure and let
    // go.
    clock.now += ReconnectPlan::LookInIntervalMs;
    QTRY_COMPARE_WITH_TIMEOUT(notices.count(), 1, 10000);
    QCOMPARE(notices.first().at(0).toString(), QStringLiteral("Backup failed (exit 3)"));
    QTRY_VERIFY_WITH_TIMEOUT(!window.isConnectedToServer(), 5000);
    // A true report in the spy proves the keeper really connected in between.
    QVERIFY(connection.contains(QVariantList{true}));
    // Status 0 shows the service is free again after the keeper let go.
    QTRY_VERIFY_WITH_TIMEOUT(m_rig.ctl({"status"}).code == 0, 5000);

    // Shown again, it connects again; after the service restarts it comes back by itself.
    auto *icon = window.findChild<QSystemTrayIcon *>(QStringLiteral("trayIcon"));
    QVERIFY(icon);
    // Activating the tray icon shows the window, which connects again.
    emit icon->activated(QSystemTrayIcon::Trigger);
    QTRY_COMPARE_WITH_TIMEOUT(keeper->plan().phase(), ReconnectPlan::Phase::Up, 10000);
    // The fake clock is detached before the restart, whose reconnect is then awaited for up to 30
    // s without moving it.
    keeper->setClock(nullptr);
    QVERIFY(m_rig.terminate());
    QVERIFY2(m_rig.start(), qPrintable(m_rig.serviceOutput()));
    // First waits for the connection loss caused by the restart, so the next wait sees a new
    // connection, not the old one.
    QTRY_VERIFY_WITH_TIMEOUT(keeper->plan().phase() != ReconnectPlan::Phase::Up, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(keeper->plan().phase(), ReconnectPlan::Phase::Up, 30000);
    QVERIFY(window.isConnectedToServer());
    QCOMPARE(m_rig.ctl({"status"}).code, 4);
    QVERIFY(window.boxes.isEmpty());
    window.on_pushButtonDisconnect_clicked();
}

void TestClientService::historyTabShowsWhatRealUsesWrote()
{
    // One client at a time: the command line makes the first use before the window connects.
    QVERIFY(m_rig.writeFile(QStringLiteral("chatty.xml"), kChattyJob));
    // Made through the command line while no window holds the service.
    ServiceRig::Result result = m_rig.ctl({"create", m_rig.path(QStringLiteral("chatty.xml"))});
    QVERIFY2(result.code == 0, qPrintable(result.err));
    // Started once: a retrying wait would start it again.
    result = m_rig.ctl({"start", "Chatty"});
    QVERIFY2(result.code == 0, qPrintable(result.err));
    // Waits until the command-line use has ended and been recorded as failed.
    QTRY_VERIFY_WITH_TIMEOUT(m_rig.ctl({"history", "Chatty"}).out.contains(QStringLiteral("FAILED")), 10000);

    QuietWindow window;
    window.setUp();
    window.restoreSettings();
    const WindowWidgets ui(&window);
    ui.radioButtonLNP()->setChecked(true);
    ui.comboBoxServerHost()->setEditText(QStringLiteral("localhost"));
    window.startRefresh();
    window.show();
    window.on_pushButtonConnect_clicked();
    QTRY_VERIFY_WITH_TIMEOUT(window.isConnectedToServer(), 10000);
    ScheduleView *view = ui.scheduleView();
    QTRY_VERIFY_WITH_TIMEOUT(rowNamed(view, QStringLiteral("Chatty")) >= 0, 10000);
    view->setCurrentItem(view->topLevelItem(rowNamed(view, QStringLiteral("Chatty"))), ScheduleView::ColumnName);

    // Opens the history tab for the job in the editor page.
    window.showJobHistory(QStringLiteral("Chatty"));
    HistoryTab *tab = window.jobEditor()->historyTab();
    QTRY_COMPARE_WITH_TIMEOUT(tab->model()->rowCount(), 1, 10000);
    QVERIFY(tab->isVisible());
    // Reads the text of one cell of the history model.
    const auto cell = [tab](int row, int column) { return tab->model()->index(row, column).data().toString(); };
    QCOMPARE(cell(0, UseTableModel::ColumnResult), QStringLiteral("failed"));
    QCOMPARE(cell(0, UseTableModel::ColumnCode), QStringLiteral("3"));
    QCOMPARE(cell(0, UseTableModel::ColumnOutput), QStringLiteral("hello from the job"));
    QVERIFY2(cell(0, UseTableModel::ColumnCause).startsWith(QStringLiteral("Start by ")),
             qPrintable(cell(0, UseTableModel::ColumnCause)));
    // The viewer shows both streams: "trouble" was written to standard error and the greeting to
    // standard output.
    QTRY_VERIFY_WITH_TIMEOUT(tab->viewer()->textView()->toPlainText().contains(QStringLiteral("trouble")), 10000);
    QVERIFY(tab->viewer()->textView()->toPlainText().contains(QStringLiteral("hello from the job")));

    // Started from the window, the new use shows on top once it has ended (by itself where the
    // job list tells of its newest use, else on Refresh).
    window.on_toolButtonStart_clicked();
    auto *refresh = tab->findChild<QPushButton *>(QStringLiteral("pushButtonRefreshHistory"));
    // Refresh is clicked on every retry, so the new use appears whether or not the job list
    // announces it.
    QTRY_VERIFY_WITH_TIMEOUT((refresh->click(), tab->model()->rowCount() == 2), 15000);
    // The newer use is listed first, shown by its larger id.
    QVERIFY(tab->model()->uses().at(0).id > tab->model()->uses().at(1).id);
    QVERIFY(window.boxes.isEmpty());
    // Disconnecting frees the service for whatever runs next.
    window.on_pushButtonDisconnect_clicked();
}

QTEST_MAIN(TestClientService)
#include "TestClientService.moc"
