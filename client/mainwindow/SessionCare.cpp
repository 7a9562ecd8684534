/*
 * Wires a connection keeper into the main window and the tray. The keeper follows the window's
 * hiding and showing through the tray's signals, reports failures as tray messages and gets a
 * reconnect bar in the status bar. The tray's Quit first passes a check on the job editor's
 * unsaved changes.
 */
#include "mainwindow/SessionCare.h"

#include "mainwindow/JobEditorPage.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/ReconnectBar.h"
#include "mainwindow/TrayIcon.h"
#include "net/SessionKeeper.h"

#include <QStatusBar>

SessionKeeper *SessionCare::attach(MainWindow *window, TrayIcon *tray)
{
    JobEditorPage *editor = window->jobEditor();
    auto *keeper = new SessionKeeper(window->session(), window);
    // An editor with changes keeps the connection it will submit them on.
    keeper->setLetGoCheck([editor] { return !editor->isModified(); });
    QObject::connect(tray, &TrayIcon::windowHidden, keeper, &SessionKeeper::windowHidden);
    QObject::connect(tray, &TrayIcon::windowShown, keeper, &SessionKeeper::windowShown);
    QObject::connect(keeper, &SessionKeeper::failureNoticed, tray, &TrayIcon::notify);
    window->statusBar()->addPermanentWidget(new ReconnectBar(keeper, window));
    // Without changes Quit goes on at once; otherwise the editor's answer decides.
    tray->setQuitCheck([tray, editor] {
        if (!editor->isModified())
            return true;
        // The question is about the editor: show it first.
        tray->restoreWindow();
        return editor->confirmDiscard(tr("The open job has changes that were not submitted. Quit and discard them?"));
    });
    QObject::connect(tray, &TrayIcon::quitRequested, window, &MainWindow::quit);
    return keeper;
}
