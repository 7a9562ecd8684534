#pragma once

#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QWidget;

// The window's icon in the system tray, shown exactly while the window is hidden there,
// with its menu to restore the window or quit.
class TrayIcon : public QObject
{
    Q_OBJECT

public:
    // trayAvailable tells whether the desktop shows tray icons at the moment.
    TrayIcon(QWidget *window, std::function<bool()> trayAvailable);
    ~TrayIcon() override;

    // Whether a minimized window goes to the tray: when the user chose so and a tray
    // exists to bring it back from.
    bool takesMinimizedWindow() const;
    // What the user's minimize does: to the tray or, failing that, as usual.
    void minimizeWindow();
    // Hides the window and shows the icon, with a hint the first time ever.
    void hideWindow();
    void retranslate();
    // Asked before "Quit" goes on; false keeps the program running.
    void setQuitCheck(std::function<bool()> check) { m_quitCheck = std::move(check); }
    // A message from the icon, for what happened while the window was hidden.
    void notify(const QString &text);
    // The same under a title of its own, for what the desktop's notifications could not show.
    void showNotice(const QString &title, const QString &text);

signals:
    // The user chose "Quit", and the quit check let it go on.
    void quitRequested();
    void windowHidden();
    void windowShown();

public slots:
    void restoreWindow();
    void trayiconActivated(QSystemTrayIcon::ActivationReason reason);
    // Quit from the tray's menu or the window's: asks the quit check first.
    void onQuit();

private:
    QWidget *m_window = nullptr;
    std::function<bool()> m_trayAvailable;
    std::function<bool()> m_quitCheck;
    QPointer<QSystemTrayIcon> m_icon;
    std::unique_ptr<QMenu> m_menu;
    QAction *m_restore = nullptr;
    QAction *m_quit = nullptr;
    bool m_wasMaximized = false;
};
