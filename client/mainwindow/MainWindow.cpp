/*
 * Main window: connection panel, job overview, dock with event log and activity, job editor page,
 * tray and settings. The constructor only makes the Ui object; setUp builds the widgets, the
 * ServerSession, the editor and the helpers, and must run before anything touches them. m_isSetUp
 * lets the destructor and changeEvent skip work otherwise. Session signals drive the overview,
 * log, process list, password prompt and settings dialog. Buttons, double click, context menu and
 * menu bar entries all end in requestJobAction on the overview's current row. Connection and
 * window settings are restored at start and saved on destruction and on quit.
 */
#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "common/AdminGroup.h"
#include "desktop/GlobalSettings.h"
#include "dialogs/ClientSettings.h"
#include "dialogs/ServerSettings.h"
#include "mainwindow/ConnectionRules.h"
#include "mainwindow/ConnectionSettings.h"
#include "mainwindow/EmptyOverviewHint.h"
#include "mainwindow/EventLogTable.h"
#include "mainwindow/HistoryLink.h"
#include "mainwindow/JobCopy.h"
#include "mainwindow/JobEditorPage.h"
#include "mainwindow/MainMenuBar.h"
#include "mainwindow/OpacityMenu.h"
#include "mainwindow/OverviewMenu.h"
#include "mainwindow/RefusalText.h"
#include "mainwindow/SessionCare.h"
#include "mainwindow/TrayIcon.h"
#include "mainwindow/WindowLook.h"
#include "mainwindow/WindowSettings.h"
#include "net/ServerSession.h"
#include "protocol/RequestBuilder.h"
#include "protocol/TcpPort.h"
#include "update/VersionCheck.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QHostInfo>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include <unistd.h>

MainWindow::MainWindow(QWidget *parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags), m_ui(std::make_unique<Ui::MainWindow>())
{
}

MainWindow::~MainWindow()
{
    // Stops the refresh and cuts the session's connections to this window first, so that no signal
    // reaches the window while it is being torn down; the session itself is a child and goes
    // later.
    if (m_session) {
        m_session->stopRefresh();
        m_session->disconnect(this);
    }
    // Without setUp there are no widgets, so there is nothing to save.
    if (m_isSetUp)
        saveSettings();
}

void MainWindow::setUp()
{
    m_ui->setupUi(this);
    // The range is set before the value, so the default is not clamped by the range from the form.
    m_ui->spinBoxServerPort->setRange(TcpPort::LowestSettable, TcpPort::Highest);
    m_ui->spinBoxServerPort->setValue(TcpPort::Default);
    m_isSetUp = true;
    WindowLook::apply(this, *m_ui);
    menuBar()->addMenu(new OpacityMenu(this));

    // The product name at the right end of the tool bar.
    auto *spacer = new QWidget(m_ui->toolBar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_ui->toolBar->addWidget(spacer);
    m_productLabel = new QLabel(QStringLiteral("Vestrel Pro"), m_ui->toolBar);
    m_productLabel->setStyleSheet(QStringLiteral("font-weight:bold;font-size:11pt;color:#aaa;margin-right:10px"));
    m_ui->toolBar->addWidget(m_productLabel);

    EventLogTable::prepare(m_ui->tableWidgetLog);
    // The TCP address fields are usable only while TCP is chosen; this sets their first state to
    // match the radio button.
    m_ui->widgetTCPAddress->setEnabled(m_ui->radioButtonTCP->isChecked());

    m_session = new ServerSession(this);
    // Must come before connectSession, which connects the editor's signals and so needs
    // m_jobEditor.
    setUpJobEditor();
    connectSession();
    // Needs both the session and the editor, so it comes after both.
    m_historyLink = new HistoryLink(m_session, m_jobEditor, m_ui->scheduleView, this);
    connect(m_ui->scheduleView, &ScheduleView::doubleClicked, this, &MainWindow::onScheduleViewDoubleClicked);
    connect(m_ui->scheduleView, &ScheduleView::menuRequested, this, &MainWindow::showOverviewMenu);
    m_emptyHint = new EmptyOverviewHint(m_ui->scheduleView, m_ui->pageOverview);
    m_ui->verticalLayoutOverview->insertWidget(1, m_emptyHint);
    connect(m_emptyHint, &EmptyOverviewHint::createRequested, this, &MainWindow::on_toolButtonCreateJob_clicked);

    m_tray = new TrayIcon(this, [this] { return trayAvailable(); });
    m_keeper = SessionCare::attach(this, m_tray);
    m_versionCheck = new VersionCheck(this);
    // The version check ticks on the session's refresh timer, so it only runs while startRefresh
    // has started that timer.
    connect(&m_session->refreshTimer(), &QTimer::timeout, m_versionCheck, &VersionCheck::onRefreshTick);
    const auto refusedLocally = [this] { showWarning(tr("Hint"), RefusalText::localAccessRefused()); };
    // Both the client and the session can report a refused local access; both show the same
    // warning.
    connect(m_session->client(), &Client::localAccessRefused, this, refusedLocally);
    connect(m_session, &ServerSession::localAccessRefused, this, refusedLocally);
    // Parented to the window through its QObject base, so no pointer is kept. The handlers: job
    // entries act like the context menu, Quit goes through the tray, and About opens the client
    // settings on their info page.
    new MainMenuBar(this, *m_ui, m_session,
                    {[this](OverviewMenu::Entry entry) { onOverviewMenuEntry(entry); }, [this] { m_tray->onQuit(); },
                     [this] { openClientSettings(true); }});
    // Puts every widget into the disconnected state, and tells the editor there is no server,
    // before any connection exists.
    onConnected(false);
    setAdministrator(AdminGroup::isAdministrator(::getuid()));
}

void MainWindow::connectSession()
{
    ServerSession *session = m_session;
    connect(session, &ServerSession::connectionChanged, this, &MainWindow::onConnected);
    connect(session, &ServerSession::usageReceived, this, &MainWindow::showUsage);
    connect(session, &ServerSession::jobListChanged, m_ui->scheduleView,
            qOverload<const QString &>(&ScheduleView::updateJobList));
    connect(session, &ServerSession::logLineReceived, this,
            [this](const QString &line) { EventLogTable::addLine(m_ui->tableWidgetLog, line); });
    connect(session, &ServerSession::processListReceived, this, &MainWindow::showProcessList);
    connect(session, &ServerSession::serverOccupied, this, [this](const QString &byWhom) {
        showInformation(tr("Info"), tr("Server is already used by: ") + QLatin1Char('\n') + byWhom);
    });
    connect(session, &ServerSession::authorizationRequired, this, &MainWindow::askForAuthorization);
    connect(session, &ServerSession::authorizationFailed, this,
            [this] { showInformation(tr("Info"), tr("Authorization failed. Please check your password.")); });
    connect(session, &ServerSession::tooManyAttempts, this, [this](int seconds) {
        showInformation(tr("Info"), seconds > 0 ? tr("Too many attempts, try again in %1 s.").arg(seconds)
                                                : tr("Too many attempts, try again later."));
    });
    connect(session, &ServerSession::remoteAccessDisabled, this,
            [this](const QString &reason) { showInformation(tr("Info"), RefusalText::remoteAccessDisabled(reason)); });
    connect(session, &ServerSession::settingsReceived, this, &MainWindow::openServerSettings);
    connect(session, &ServerSession::settingsUnreadable, this, &MainWindow::refuseUnreadableSettings);
    connect(session, &ServerSession::editReceived, this, &MainWindow::beginEditJob);
    // The process names also go to the editor for its dialogs.
    connect(session, &ServerSession::processListReceived, m_jobEditor, &JobEditorPage::setProcessNames);
    // The editor never talks to the session directly; its create and replace requests reach the
    // server only through these two connections.
    connect(m_jobEditor, &JobEditorPage::createRequested, session, &ServerSession::createJob);
    connect(m_jobEditor, &JobEditorPage::replaceRequested, session, &ServerSession::replaceJob);
}

void MainWindow::on_actionSettings_triggered()
{
    openClientSettings(false);
}

void MainWindow::openClientSettings(bool infoPage)
{
    ClientSettings dialog(this, m_versionCheck, QCoreApplication::applicationFilePath());
    if (infoPage)
        dialog.showInfoPage();
    // The dialog is modal and on the stack; settings are saved only when it is accepted.
    if (dialog.exec() == QDialog::Accepted)
        dialog.save();
}

void MainWindow::quit()
{
    // A window hidden in the tray gets no close event from the desktop: save here, as the
    // window would when destroyed, and leave the event loop.
    saveSettings();
    QCoreApplication::quit();
}

void MainWindow::on_pushButtonServerSettings_clicked()
{
    // Drops any pending port check, so the next settingsReceived opens the dialog instead of being
    // taken as the answer to a port change.
    m_portAsked.reset();
    if (isConnectedToServer())
        m_session->askSettings();
}

void MainWindow::refuseUnreadableSettings()
{
    showWarning(tr("Server Settings"), tr("The settings sent by the service cannot be read.") + QLatin1Char('\n') +
                                           tr("The dialog is not opened, so that nothing is overwritten."));
}

void MainWindow::openServerSettings(const SettingsResponse &settings)
{
    // The answer to a port change: the service keeps its old port when it cannot listen
    // on the new one.
    if (m_portAsked) {
        // exchange clears m_portAsked, so only one answer is used as the check. If 5000 was asked
        // and the answer still says 4000, the warning names both; either way no dialog opens.
        const int asked = *std::exchange(m_portAsked, std::nullopt);
        if (settings.portTcp != asked)
            showWarning(tr("Server Settings"), tr("The server could not listen on TCP port %1 and keeps port %2; its "
                                                  "event log says why.")
                                                   .arg(asked)
                                                   .arg(settings.portTcp));
        return;
    }
    // One dialog at a time: a second answer must not stack a second one.
    if (m_serverSettings)
        return;
    const int port = settings.portTcp;
    // The callback returns false while disconnected, so nothing is sent. port is the value from
    // when the dialog opened, and change is compared against it.
    auto *dialog = new ServerSettings(this, [this, port](const SettingsChange &change) {
        if (!isConnectedToServer())
            return false;
        emit m_session->sendRequest(RequestBuilder::updateSettings(change));
        if (change.clearLogFile.value_or(false))
            EventLogTable::clear(m_ui->tableWidgetLog);
        // A new port is remembered and the settings are asked for again; that answer is handled by
        // the check at the top of this method.
        if (change.portTcp && *change.portTcp != port) {
            m_portAsked = *change.portTcp;
            m_session->askSettings();
        }
        return true;
    });
    dialog->load(settings);
    m_serverSettings = dialog;
    dialog->show();
}

void MainWindow::setUpJobEditor()
{
    // Zero margins let the editor fill widgetJobControl.
    auto *layout = new QVBoxLayout(m_ui->widgetJobControl);
    layout->setContentsMargins(0, 0, 0, 0);
    m_jobEditor = new JobEditorPage(m_ui->widgetJobControl);
    layout->addWidget(m_jobEditor);
    m_jobEditor->setQuestion([this](const QString &title, const QString &text) { return askQuestion(title, text); });
    m_jobEditor->setDialogRunner([this](QDialog *dialog) { return runDialog(dialog); });
    m_jobEditor->setRunningCheck([this](const QString &name) { return m_ui->scheduleView->isJobRunning(name); });
    connect(m_jobEditor, &JobEditorPage::opened, this, [this] {
        // Disconnect stays off while the editor is open; the menu's Disconnect follows through its
        // EnabledChange filter.
        m_ui->stackedWidgetMain->setCurrentIndex(1);
        m_ui->pushButtonDisconnect->setEnabled(false);
    });
    connect(m_jobEditor, &JobEditorPage::closed, this, [this] {
        m_ui->stackedWidgetMain->setCurrentIndex(0);
        m_ui->pushButtonDisconnect->setEnabled(true);
    });
    connect(m_jobEditor, &JobEditorPage::statusMessage, this,
            [this](const QString &text, int timeoutMs) { statusBar()->showMessage(text, timeoutMs); });
    m_ui->toolButtonCreateJob->setToolTip(tr("Create a new job (Ctrl+N)"));
    m_ui->toolButtonCreateJob->setAccessibleName(tr("Create job"));
}

void MainWindow::showJobHistory(const QString &jobName)
{
    // A window hidden in the tray is brought back by the tray, a minimized one by clearing the
    // minimized flag; then it is raised and activated before the history opens.
    if (isHidden())
        m_tray->restoreWindow();
    else if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
    m_historyLink->open(jobName);
}

void MainWindow::on_toolButtonCreateJob_clicked()
{
    m_jobEditor->createJob();
}

void MainWindow::beginEditJob(const EditResponse &answer)
{
    // m_copyAsked is set by Duplicate, so this Edit answer becomes a new job built by JobCopy::of
    // against the current job names. exchange resets the flag, so the next answer opens the editor
    // as usual.
    if (std::exchange(m_copyAsked, false)) {
        if (answer.job)
            m_session->createJob(JobCopy::of(*answer.job, m_ui->scheduleView->jobNames()));
        else
            showInformation(tr("Info"), tr("The job no longer exists on the server."));
        return;
    }
    // A vanished job is reported here, and the editor is not touched.
    if (!answer.job) {
        showInformation(tr("Info"), tr("The job no longer exists on the server."));
        return;
    }
    m_jobEditor->beginEditJob(answer);
}

QString MainWindow::serverName() const
{
    // The name the editor compares with openedFrom: "LOCALHOST" for the local socket, else host
    // and port, e.g. host "build1" with port 4000 gives "build1:4000".
    if (m_ui->radioButtonLNP->isChecked())
        return QStringLiteral("LOCALHOST");
    return QStringLiteral("%1:%2")
        .arg(m_ui->comboBoxServerHost->currentText().trimmed())
        .arg(m_ui->spinBoxServerPort->value());
}

bool MainWindow::askQuestion(const QString &title, const QString &text)
{
    // QMessageBox::question offers Yes and No; only Yes counts as agreement.
    return QMessageBox::question(this, title, text) == QMessageBox::Yes;
}

int MainWindow::runDialog(QDialog *dialog)
{
    return dialog->exec();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // If the user keeps unsaved editor changes, the close event is ignored and the window stays
    // open.
    if (m_jobEditor &&
        !m_jobEditor->confirmDiscard(tr("The open job has changes that were not submitted. Discard them?"))) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void MainWindow::setAdministrator(bool administrator)
{
    m_administrator = administrator;
    // Administrators see no mark; everyone else sees the shield icon.
    if (administrator)
        m_ui->labelAdminRights->clear();
    else
        m_ui->labelAdminRights->setPixmap(QIcon(QStringLiteral(":/img/shield.svg")).pixmap(20, 20));
}

bool MainWindow::isConnectedToServer() const
{
    // m_session is null until setUp has run.
    return m_session && m_session->isConnected();
}

void MainWindow::startRefresh()
{
    m_session->startRefresh();
    if (m_ui->checkBoxAutoConnect->isChecked())
        QTimer::singleShot(100, this, &MainWindow::on_pushButtonConnect_clicked);
}

// ---- connection panel -------------------------------------------------------------

void MainWindow::on_pushButtonConnect_clicked()
{
    const bool local = m_ui->radioButtonLNP->isChecked();
    const QString text = m_ui->comboBoxServerHost->currentText().trimmed();
    // An empty host does nothing, and the button stays enabled.
    if (text.isEmpty())
        return;
    // Disabled until onConnected runs; onConnected(false) enables it again.
    m_ui->pushButtonConnect->setEnabled(false);
    m_session->connectToServer(local ? Client::LNP : Client::TCP,
                               ConnectionRules::connectHost(text, QHostInfo::localHostName()),
                               quint16(m_ui->spinBoxServerPort->value()));
}

void MainWindow::on_pushButtonDisconnect_clicked()
{
    m_session->disconnectFromServer();
    m_ui->scheduleView->clear();
}

void MainWindow::onConnected(bool state)
{
    // The editor sends a job only to the server it came from.
    m_jobEditor->setServer(state ? serverName() : QString());
    m_ui->toolButtonCreateJob->setEnabled(state);
    m_ui->scheduleView->setEnabled(state);
    m_emptyHint->setConnected(state);
    m_ui->pushButtonConnect->setEnabled(!state);
    // Page 1 of the server stack holds the log and activity shown while connected; page 0 the
    // connection fields.
    m_ui->stackedWidgetServer->setCurrentIndex(state ? 1 : 0);

    if (state) {
        EventLogTable::clear(m_ui->tableWidgetLog);
        QStringList entries;
        for (int i = 0; i < m_ui->comboBoxServerHost->count(); ++i)
            entries.append(m_ui->comboBoxServerHost->itemText(i));
        const QString current = m_ui->comboBoxServerHost->currentText();
        // The combo box is refilled from recentHosts and its first item selected.
        const QStringList hosts = ConnectionRules::recentHosts(current, entries);
        m_ui->comboBoxServerHost->clear();
        m_ui->comboBoxServerHost->addItems(hosts);
        m_ui->comboBoxServerHost->setCurrentIndex(0);
    } else {
        // The row buttons go off on disconnect; they come back only with a selection while
        // connected.
        m_ui->toolButtonRemove->setEnabled(false);
        m_ui->toolButtonEdit->setEnabled(false);
        m_ui->toolButtonStart->setEnabled(false);
        m_ui->toolButtonStop->setEnabled(false);
    }
    updateConnectionLabel();
}

void MainWindow::updateConnectionLabel()
{
    if (!isConnectedToServer()) {
        m_ui->labelConnection->setText(tr("Not connected"));
        return;
    }
    const QString where = m_ui->radioButtonLNP->isChecked() ? QStringLiteral("LOCALHOST")
                                                            : m_ui->comboBoxServerHost->currentText().toUpper();
    m_ui->labelConnection->setText(tr("Connected to") + QStringLiteral(": ") + where);
}

void MainWindow::on_toolButtonClearHost_clicked()
{
    m_ui->comboBoxServerHost->clear();
    // Leaves "localhost" as the only entry.
    m_ui->comboBoxServerHost->addItem(QStringLiteral("localhost"));
}

void MainWindow::askForAuthorization()
{
    bool ok = false;
    const QString password = askPassword(&ok);
    // Cancelling the password ends the connection instead of authorizing.
    if (ok)
        m_session->authorize(password);
    else
        m_session->disconnectLater();
}

QString MainWindow::askPassword(bool *ok)
{
    return WindowLook::askPassword(this, ok);
}

void MainWindow::showInformation(const QString &title, const QString &text)
{
    QMessageBox::information(this, title, text, QMessageBox::Ok);
}

void MainWindow::showWarning(const QString &title, const QString &text)
{
    QMessageBox::warning(this, title, text, QMessageBox::Ok);
}

// ---- job overview -----------------------------------------------------------------

void MainWindow::actOnCurrentRow(JobAction action)
{
    // With no current row nothing is sent.
    if (const std::optional<JobAddress> address = m_ui->scheduleView->currentAddress())
        m_session->requestJobAction(action, *address);
}

void MainWindow::on_toolButtonStart_clicked()
{
    actOnCurrentRow(JobAction::Start);
}

void MainWindow::on_toolButtonStop_clicked()
{
    actOnCurrentRow(JobAction::Stop);
}

void MainWindow::on_toolButtonEdit_clicked()
{
    actOnCurrentRow(JobAction::Edit);
}

void MainWindow::on_toolButtonRemove_clicked()
{
    const std::optional<JobAddress> address = m_ui->scheduleView->currentAddress();
    if (!address)
        return;
    const QTreeWidgetItem *row = m_ui->scheduleView->topLevelItem(address->top);
    const QString name = row ? row->text(ScheduleView::ColumnName) : QString();
    // sub below zero means a job row; tasks are numbered from 1, so sub 0 reads "task 1".
    const QString question = address->sub < 0 ? tr("Remove the job \"%1\"?").arg(name)
                                              : tr("Remove task %1 of the job \"%2\"?").arg(address->sub + 1).arg(name);
    if (askQuestion(tr("Remove"), question))
        m_session->requestJobAction(JobAction::Remove, *address);
}

void MainWindow::onScheduleViewDoubleClicked()
{
    // A double click can map to no action, and then nothing happens.
    if (const std::optional<JobAction> action = m_ui->scheduleView->doubleClickAction())
        actOnCurrentRow(*action);
}

void MainWindow::showOverviewMenu(const QPoint &globalPos, bool onRow)
{
    // No context menu while disconnected.
    if (!isConnectedToServer())
        return;
    // A click off any row gets an empty Row, so only the entries that need no row apply.
    OverviewMenu::Row row = onRow ? m_ui->scheduleView->menuRow() : OverviewMenu::Row{};
    OverviewMenu menu(
        row, [this](OverviewMenu::Entry entry) { onOverviewMenuEntry(entry); }, this);
    menu.exec(globalPos);
}

void MainWindow::onOverviewMenuEntry(int entry)
{
    // The entries do what the buttons and the double click do.
    switch (OverviewMenu::Entry(entry)) {
    case OverviewMenu::RunNow:
        return on_toolButtonStart_clicked();
    case OverviewMenu::Stop:
        return on_toolButtonStop_clicked();
    case OverviewMenu::Edit:
        return on_toolButtonEdit_clicked();
    case OverviewMenu::Toggle:
        return actOnCurrentRow(JobAction::ToggleStatus);
    case OverviewMenu::Delete:
        return on_toolButtonRemove_clicked();
    case OverviewMenu::Create:
        return on_toolButtonCreateJob_clicked();
    case OverviewMenu::Duplicate:
        if (const std::optional<JobAddress> address = m_ui->scheduleView->currentAddress()) {
            // Asks for the job row itself (sub -1) even when a task row is current; beginEditJob
            // sees the flag and turns the answer into a copy.
            m_copyAsked = true;
            m_session->requestJobAction(JobAction::Edit, {address->top, -1});
        }
    }
}

void MainWindow::on_scheduleView_itemSelectionChanged()
{
    // The row buttons need a connection and a current address.
    const bool valid = isConnectedToServer() && m_ui->scheduleView->currentAddress().has_value();
    m_ui->toolButtonRemove->setEnabled(valid);
    m_ui->toolButtonEdit->setEnabled(valid);
    m_ui->toolButtonStart->setEnabled(valid);
    m_ui->toolButtonStop->setEnabled(valid);
}

void MainWindow::keyPressEvent(QKeyEvent *event)
{
    // Delete on the overview is handled here and not as a menu shortcut, so Delete inside the
    // editor's lists keeps its own meaning.
    if (event->key() == Qt::Key_Delete && m_ui->scheduleView->hasFocus()) {
        on_toolButtonRemove_clicked();
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

// ---- log and activity -------------------------------------------------------------

void MainWindow::showUsage(int cpu, int ram, int hdd, int net)
{
    WindowLook::showUsage(m_ui->progressBarCpu, cpu);
    WindowLook::showUsage(m_ui->progressBarRam, ram);
    WindowLook::showUsage(m_ui->progressBarHdd, hdd);
    WindowLook::showUsage(m_ui->progressBarNet, net);
}

void MainWindow::showProcessList(const QStringList &names)
{
    m_ui->listWidgetProc->clear();
    m_ui->listWidgetProc->addItems(names);
}

void MainWindow::on_toolButtonClearLog_clicked()
{
    EventLogTable::clear(m_ui->tableWidgetLog);
}

void MainWindow::on_toolButtonRefreshProcList_clicked()
{
    m_session->refreshProcessList();
}

void MainWindow::on_actionServer_triggered()
{
    // Toggles the dock; the menu's Server Control check follows through visibilityChanged.
    m_ui->dockWidgetServer->setVisible(!m_ui->dockWidgetServer->isVisible());
}

// ---- tray, window options, language ----------------------------------------------

void MainWindow::minimizeWindow()
{
    m_tray->minimizeWindow();
}

void MainWindow::startInTray()
{
    // Without a tray the window is only minimized.
    if (trayAvailable())
        m_tray->hideWindow();
    else
        showMinimized();
}

bool MainWindow::trayAvailable() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void MainWindow::changeEvent(QEvent *event)
{
    // Guarded by m_isSetUp because retranslateUi and the tray need the widgets and helpers built
    // in setUp.
    if (event->type() == QEvent::LanguageChange && m_isSetUp) {
        // The overview writes its texts anew from the next job list.
        m_session->forgetJobList();
        m_ui->retranslateUi(this);
        WindowLook::retranslate(*m_ui);
        m_tray->retranslate();
        updateConnectionLabel();
    } else if (event->type() == QEvent::WindowStateChange && event->spontaneous() && isMinimized() && m_tray &&
               m_tray->takesMinimizedWindow()) {
        // Leave the state change first; hiding from inside it confuses some window managers.
        QTimer::singleShot(0, m_tray, &TrayIcon::hideWindow);
    }
    QMainWindow::changeEvent(event);
}

// ---- settings ---------------------------------------------------------------------

void MainWindow::restoreSettings()
{
    WindowSettings::restore(this);
    restoreConnectionSettings();
    WindowSettings::saveClientOptions();
}

void MainWindow::restoreConnectionSettings()
{
    const ConnectionSettings settings = ConnectionSettings::load();
    m_ui->comboBoxServerHost->clear();
    m_ui->comboBoxServerHost->addItems(settings.recentHosts);
    // Only the local choice is applied; otherwise the radio buttons keep the state from the form.
    if (settings.localSocket)
        m_ui->radioButtonLNP->setChecked(true);
    m_ui->checkBoxAutoConnect->setChecked(settings.connectOnStartup);
    // A stored port outside the spin box's range is clamped to its nearest end.
    m_ui->spinBoxServerPort->setValue(
        qBound(m_ui->spinBoxServerPort->minimum(), settings.serverPort, m_ui->spinBoxServerPort->maximum()));
}

void MainWindow::saveConnectionSettings()
{
    ConnectionSettings settings;
    for (int i = 0; i < m_ui->comboBoxServerHost->count(); ++i)
        settings.recentHosts.append(m_ui->comboBoxServerHost->itemText(i));
    settings.localSocket = m_ui->radioButtonLNP->isChecked();
    settings.connectOnStartup = m_ui->checkBoxAutoConnect->isChecked();
    settings.serverPort = m_ui->spinBoxServerPort->value();
    settings.save();
}

void MainWindow::saveSettings()
{
    WindowSettings::save(this);
    saveConnectionSettings();
    GlobalSettings::instance().sync();
}
