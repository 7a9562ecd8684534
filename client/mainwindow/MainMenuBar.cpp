/*
 * Builds the window's menu bar and keeps its entries' enabled state and texts in step with the
 * window. The constructor creates the menus and puts the job and server menus in front of the
 * existing first menu and the rest at the end. Each action is wired either to a handler or to the
 * click of the dock button it mirrors. refresh works out enabled flags and the job entries' texts
 * from the session's connection, the main stack's page and the overview's menu row. It runs on
 * session signals, widget changes, each menu's aboutToShow and enabled changes of the watched
 * buttons. retranslate sets titles and tips and then calls refresh, because the job entries' texts
 * come from refresh alone.
 */
#include "mainwindow/MainMenuBar.h"

#include "net/ServerSession.h"

#include <QEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QWhatsThis>

MainMenuBar::MainMenuBar(QMainWindow *window, Ui::MainWindow &ui, ServerSession *session, Handlers handlers)
    : QObject(window), m_window(window), m_ui(ui), m_session(session), m_handlers(std::move(handlers))
{
    // The window's View menu is there already; the job and server menus go in front of it.
    QMenuBar *bar = window->menuBar();
    // value(0) is null when the bar has no actions yet; insertMenu with a null "before" appends,
    // so the job and server menus then land at the end, still in that order.
    QAction *first = bar->actions().value(0);
    m_jobMenu = addMenu("menuJob");
    m_serverMenu = addMenu("menuServer");
    for (QMenu *menu : {m_jobMenu, m_serverMenu})
        bar->insertMenu(first, menu);
    m_windowMenu = addMenu("menuWindow");
    m_settingsMenu = addMenu("menuSettings");
    m_helpMenu = addMenu("menuHelp");
    for (QMenu *menu : {m_windowMenu, m_settingsMenu, m_helpMenu})
        bar->addMenu(menu);

    // m_jobActions is indexed by the entry's value, one slot per value up to Create. refresh and
    // retranslate loop over every slot, so each slot must be filled by a job(...) call below, or
    // at(kind) gives a null action.
    m_jobActions.resize(OverviewMenu::Create + 1);
    // Creates the entry in the Job menu and stores it in its kind's slot. When triggered, it
    // refreshes first and calls the handler only if the entry is still enabled, so the shortcut of
    // an entry that has just become invalid does nothing.
    const auto job = [this](OverviewMenu::Entry kind, const char *name, const QKeySequence &keys = {}) {
        QAction *action = addAction(m_jobMenu, name, keys);
        connect(action, &QAction::triggered, this, [this, kind] {
            // A shortcut may come between a change and the refresh it causes.
            refresh();
            // This reads the state that refresh has just set, not the state from when the menu was
            // last shown.
            if (m_jobActions.at(kind)->isEnabled())
                m_handlers.jobEntry(kind);
        });
        m_jobActions[kind] = action;
    };
    job(OverviewMenu::Create, "actionNewJob", QKeySequence(Qt::CTRL | Qt::Key_N));
    m_jobMenu->addSeparator();
    job(OverviewMenu::RunNow, "actionRunNow", QKeySequence(Qt::CTRL | Qt::Key_R));
    job(OverviewMenu::Stop, "actionStop", QKeySequence(Qt::CTRL | Qt::Key_Period));
    job(OverviewMenu::Edit, "actionEditJob", QKeySequence(Qt::CTRL | Qt::Key_E));
    job(OverviewMenu::Toggle, "actionToggleJob");
    job(OverviewMenu::Duplicate, "actionDuplicateJob", QKeySequence(Qt::CTRL | Qt::Key_D));
    m_jobMenu->addSeparator();
    // Delete is the overview's own key: bound here, it would also reach the overview while
    // the focus is in the editor's lists, whose Delete removes a trigger or a task.
    job(OverviewMenu::Delete, "actionDeleteJob");
    m_jobMenu->addSeparator();
    // Not QKeySequence::Quit: some desktops' key schemes have none.
    m_quit = addAction(m_jobMenu, "actionQuit", QKeySequence(Qt::CTRL | Qt::Key_Q));
    // The menu role lets Qt move the entry to the platform's application menu where there is one;
    // PreferencesRole and AboutRole below work the same way.
    m_quit->setMenuRole(QAction::QuitRole);
    connect(m_quit, &QAction::triggered, this, [this] { m_handlers.quit(); });

    // The dock's buttons do the work, so that the menu acts exactly as they do.
    m_connect = addAction(m_serverMenu, "actionConnect");
    // QPushButton::click does nothing while the button is disabled, so the entry cannot go round
    // the dock button's own state.
    connect(m_connect, &QAction::triggered, m_ui.pushButtonConnect, &QPushButton::click);
    m_disconnect = addAction(m_serverMenu, "actionDisconnect");
    connect(m_disconnect, &QAction::triggered, m_ui.pushButtonDisconnect, &QPushButton::click);
    m_serverMenu->addSeparator();
    m_serverSettings = addAction(m_serverMenu, "actionServerSettings");
    connect(m_serverSettings, &QAction::triggered, m_ui.pushButtonServerSettings, &QPushButton::click);

    m_overview = addAction(m_windowMenu, "actionShowOverview", QKeySequence(Qt::CTRL | Qt::Key_1));
    // The view is the connection's context, so the connection ends when the view is destroyed.
    connect(m_overview, &QAction::triggered, m_ui.scheduleView,
            [this] { m_ui.scheduleView->setFocus(Qt::ShortcutFocusReason); });
    m_eventLog = addAction(m_windowMenu, "actionShowEventLog", QKeySequence(Qt::CTRL | Qt::Key_2));
    // The index must be that of the dock tab holding the widget that gets the focus: 0 with the
    // log table, 1 with the process list.
    connect(m_eventLog, &QAction::triggered, this, [this] { showDockTab(0, m_ui.tableWidgetLog); });
    m_activity = addAction(m_windowMenu, "actionShowActivity", QKeySequence(Qt::CTRL | Qt::Key_3));
    connect(m_activity, &QAction::triggered, this, [this] { showDockTab(1, m_ui.listWidgetProc); });
    m_windowMenu->addSeparator();
    m_serverControl = addAction(m_windowMenu, "actionShowServerControl", QKeySequence(Qt::Key_F9));
    // The check mark only reflects the dock's visibility, set in refresh; triggering forwards to
    // actionServer, which toggles the dock.
    m_serverControl->setCheckable(true);
    connect(m_serverControl, &QAction::triggered, m_ui.actionServer, &QAction::trigger);

    m_clientSettings = addAction(m_settingsMenu, "actionClientSettings");
    m_clientSettings->setMenuRole(QAction::PreferencesRole);
    connect(m_clientSettings, &QAction::triggered, m_ui.actionSettings, &QAction::trigger);

    // The What's This action is created by Qt; only its name is set here, and retranslate gives it
    // its texts like the others.
    m_whatsThis = QWhatsThis::createAction(m_helpMenu);
    m_whatsThis->setObjectName(QStringLiteral("actionWhatsThis"));
    m_helpMenu->addAction(m_whatsThis);
    m_about = addAction(m_helpMenu, "actionAbout");
    m_about->setMenuRole(QAction::AboutRole);
    connect(m_about, &QAction::triggered, this, [this] { m_handlers.about(); });

    // What switches the entries on and off.
    connect(session, &ServerSession::connectionChanged, this, &MainMenuBar::refresh);
    connect(session, &ServerSession::jobListChanged, this, &MainMenuBar::refresh);
    connect(m_ui.scheduleView, &QTreeWidget::currentItemChanged, this, &MainMenuBar::refresh);
    connect(m_ui.scheduleView, &QTreeWidget::itemSelectionChanged, this, &MainMenuBar::refresh);
    connect(m_ui.stackedWidgetMain, &QStackedWidget::currentChanged, this, &MainMenuBar::refresh);
    connect(m_ui.dockWidgetServer, &QDockWidget::visibilityChanged, this, &MainMenuBar::refresh);
    connect(m_ui.stackedWidgetServer, &QStackedWidget::currentChanged, this, &MainMenuBar::refresh);

    // The buttons whose state the entries copy.
    for (QWidget *button :
         {static_cast<QWidget *>(m_ui.toolButtonCreateJob), static_cast<QWidget *>(m_ui.pushButtonConnect),
          static_cast<QWidget *>(m_ui.pushButtonDisconnect)})
        button->installEventFilter(this);
    // The job menu is watched for LanguageChange; it and the three buttons are also watched for
    // EnabledChange, so the entries follow the buttons at once.
    m_jobMenu->installEventFilter(this);
    // Every widget refresh reads; refresh stops as soon as any of these pointers has gone null.
    m_uses = {m_ui.scheduleView,         m_ui.stackedWidgetMain,        m_ui.stackedWidgetServer,
              m_ui.dockWidgetServer,     m_ui.toolButtonCreateJob,      m_ui.pushButtonConnect,
              m_ui.pushButtonDisconnect, m_ui.pushButtonServerSettings, m_ui.tabWidgetServer};
    // retranslate ends with refresh, which sets the enabled states and the job entries' texts for
    // the first time.
    retranslate();
}

QMenu *MainMenuBar::addMenu(const char *name)
{
    auto *menu = new QMenu(m_window);
    menu->setObjectName(QLatin1String(name));
    menu->setToolTipsVisible(true);
    // Every menu refreshes as it opens, so its entries are current even when no watched signal has
    // fired.
    connect(menu, &QMenu::aboutToShow, this, &MainMenuBar::refresh);
    return menu;
}

QAction *MainMenuBar::addAction(QMenu *menu, const char *name, const QKeySequence &keys)
{
    // Created without text; retranslate or refresh fill it in.
    QAction *action = menu->addAction(QString());
    action->setObjectName(QLatin1String(name));
    // The default empty sequence leaves the entry without a shortcut.
    action->setShortcut(keys);
    return action;
}

void MainMenuBar::showDockTab(int tab, QWidget *focus)
{
    // Showing and raising first brings a hidden or tabified dock to the front before the tab is
    // switched.
    m_ui.dockWidgetServer->show();
    m_ui.dockWidgetServer->raise();
    m_ui.tabWidgetServer->setCurrentIndex(tab);
    focus->setFocus(Qt::ShortcutFocusReason);
}

void MainMenuBar::refresh()
{
    if (!m_session || std::any_of(m_uses.cbegin(), m_uses.cend(), [](const QPointer<QObject> &used) { return !used; }))
        return;
    const bool connected = m_session->isConnected();
    // Page 0 of the main stack is the overview; the job editor's opened signal switches it to page
    // 1.
    const bool overviewShown = m_ui.stackedWidgetMain->currentIndex() == 0;
    // The row actions act on the overview's current row, which is out of sight while
    // the editor is open.
    const OverviewMenu::Row row = m_ui.scheduleView->menuRow();
    for (int kind = 0; kind < m_jobActions.size(); ++kind) {
        const auto entry = OverviewMenu::Entry(kind);
        QAction *action = m_jobActions.at(kind);
        // Job texts depend on the row, so they are set here rather than in retranslate. After a
        // tab, Qt shows the text as the shortcut column, so Delete displays its key while the
        // overview alone handles it.
        action->setText(OverviewMenu::text(entry, row) +
                        (entry == OverviewMenu::Delete ? QStringLiteral("\tDel") : QString()));
        // Create follows the tool button, which MainWindow enables only while connected. The
        // others need a connection, the overview in front, and canAct for that row.
        const bool enabled = entry == OverviewMenu::Create
                                 ? m_ui.toolButtonCreateJob->isEnabled()
                                 : connected && overviewShown && OverviewMenu::canAct(entry, row);
        action->setEnabled(enabled);
    }
    // The connect button is disabled while a connection attempt is under way, so Connect is off
    // then as well.
    m_connect->setEnabled(!connected && m_ui.pushButtonConnect->isEnabled());
    // MainWindow disables the disconnect button while the job editor is open, so this entry is off
    // then too.
    m_disconnect->setEnabled(connected && m_ui.pushButtonDisconnect->isEnabled());
    m_serverSettings->setEnabled(connected);
    m_overview->setEnabled(overviewShown);
    // The log and the activity are the dock's page while connected.
    m_eventLog->setEnabled(connected);
    m_activity->setEnabled(connected);
    // Copies the dock's visibility into the check mark; refresh also runs on visibilityChanged.
    m_serverControl->setChecked(m_ui.dockWidgetServer->isVisible());
}

void MainMenuBar::retranslate()
{
    // Tooltip and status tip get the same text.
    const auto set = [](QAction *action, const QString &text, const QString &tip) {
        action->setText(text);
        action->setToolTip(tip);
        action->setStatusTip(tip);
    };
    m_jobMenu->setTitle(tr("&Job"));
    m_serverMenu->setTitle(tr("&Server"));
    m_windowMenu->setTitle(tr("&Window"));
    m_settingsMenu->setTitle(tr("Se&ttings"));
    m_helpMenu->setTitle(tr("&Help"));
    // tips[kind] is read for every slot of m_jobActions, so this needs one text per slot, in the
    // order of the entries' values.
    const QString tips[] = {tr("Run the selected job or task now"),
                            tr("Stop the selected job or task"),
                            tr("Open the selected job in the editor"),
                            tr("Switch the selected job or task on or off"),
                            tr("Make a copy of the selected job"),
                            tr("Remove the selected job or task from the server"),
                            tr("Create a new job")};
    // Only tips are set here; refresh, called at the end, writes the job entries' texts in the new
    // language.
    for (int kind = 0; kind < m_jobActions.size(); ++kind) {
        m_jobActions.at(kind)->setToolTip(tips[kind]);
        m_jobActions.at(kind)->setStatusTip(tips[kind]);
    }
    set(m_quit, tr("&Quit"), tr("Save the window's settings and end the program"));
    set(m_connect, tr("&Connect"), tr("Connect to the service chosen under Server Control"));
    set(m_disconnect, tr("&Disconnect"), tr("End the connection to the service"));
    set(m_serverSettings, tr("Server &Settings..."), tr("Show and change the service's settings"));
    set(m_overview, tr("&Overview"), tr("Put the keyboard focus on the job overview"));
    set(m_eventLog, tr("&Event log"), tr("Show the service's event log and put the focus on it"));
    set(m_activity, tr("&Activity and processes"),
        tr("Show the service computer's activity and running processes and put the focus on them"));
    set(m_serverControl, tr("Server &Control"), tr("Show or hide the Server Control panel"));
    set(m_clientSettings, tr("&Client Settings..."), tr("Change this program's own options"));
    set(m_whatsThis, tr("What's &This?"), tr("Click on a control to read what it does"));
    set(m_about, tr("&About Vestrel Pro"), tr("Show the program's version and its folders"));
    refresh();
}

bool MainMenuBar::eventFilter(QObject *watched, QEvent *event)
{
    // Every menu gets LanguageChange, but only the job menu's triggers retranslate, so it runs
    // once per change. EnabledChange from any watched object only refreshes.
    if (watched == m_jobMenu && event->type() == QEvent::LanguageChange)
        retranslate();
    else if (event->type() == QEvent::EnabledChange)
        refresh();
    return QObject::eventFilter(watched, event);
}
