#pragma once

#include "mainwindow/OverviewMenu.h"

#include <QObject>
#include <QPointer>

#include "ui_MainWindow.h"

#include <functional>

class QAction;
class QMainWindow;
class QMenu;
class ServerSession;

// The window's menus, so that every function has a way from the keyboard: the job actions
// of the overview with their shortcuts, the connection, the settings, the panels and Quit.
// The entries do what the window's buttons and the overview's context menu do, and are
// switched on and off with them: a shortcut of an entry that is off does nothing.
class MainMenuBar : public QObject
{
    Q_OBJECT

public:
    struct Handlers
    {
        // What the overview's context menu does for the current row.
        OverviewMenu::Handler jobEntry;
        std::function<void()> quit;
        std::function<void()> about;
    };

    MainMenuBar(QMainWindow *window, Ui::MainWindow &ui, ServerSession *session, Handlers handlers);

    // The entry of a job action.
    QAction *jobAction(OverviewMenu::Entry kind) const { return m_jobActions.at(kind); }

    // Sets every entry's state and words from the window as it is now.
    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QMenu *addMenu(const char *name);
    QAction *addAction(QMenu *menu, const char *name, const QKeySequence &keys = {});
    void retranslate();
    // Brings a tab of the dock in front and gives the focus to what it shows.
    void showDockTab(int tab, QWidget *focus);

    QMainWindow *m_window = nullptr;
    // The window's widgets; they outlive the window's own Ui, and not all of them are
    // there to the end of the window's destruction, which still moves the dock.
    Ui::MainWindow m_ui;
    QList<QPointer<QObject>> m_uses;
    QPointer<ServerSession> m_session;
    Handlers m_handlers;

    QMenu *m_jobMenu = nullptr;
    QMenu *m_serverMenu = nullptr;
    QMenu *m_windowMenu = nullptr;
    QMenu *m_settingsMenu = nullptr;
    QMenu *m_helpMenu = nullptr;
    QList<QAction *> m_jobActions;
    QAction *m_quit = nullptr;
    QAction *m_connect = nullptr;
    QAction *m_disconnect = nullptr;
    QAction *m_serverSettings = nullptr;
    QAction *m_overview = nullptr;
    QAction *m_eventLog = nullptr;
    QAction *m_activity = nullptr;
    QAction *m_serverControl = nullptr;
    QAction *m_clientSettings = nullptr;
    QAction *m_whatsThis = nullptr;
    QAction *m_about = nullptr;
};
