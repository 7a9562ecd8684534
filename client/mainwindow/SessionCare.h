#pragma once

#include <QCoreApplication>

class MainWindow;
class SessionKeeper;
class TrayIcon;

// What keeps the connection and the editor's unsaved changes safe while the window comes
// and goes: the keeper of the connection with its status bar word and its tray messages,
// and the question before the tray's Quit throws away unsaved changes.
class SessionCare
{
    Q_DECLARE_TR_FUNCTIONS(SessionCare)

public:
    // The keeper, a child of the window; the tray's Quit ends the program through the window.
    static SessionKeeper *attach(MainWindow *window, TrayIcon *tray);
};
