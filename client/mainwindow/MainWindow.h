#pragma once

#include "mainwindow/JobListCache.h"
#include "net/Client.h"
#include "net/JobAction.h"

#include <QMainWindow>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>

#include <memory>

class QAction;
class QDomElement;
class QLabel;
class QMenu;
class QProgressBar;

namespace Ui {
class MainWindow;
}

// The control client's window: the connection panel, the job overview, the event log,
// activity and process panes, the tray icon and the window options. It talks to the
// service only through its Client: requests go out through sendRequest(), every answer
// comes back to onHandleResponse().
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    static constexpr int RefreshIntervalMs = 250;

    explicit MainWindow(QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    ~MainWindow() override;

    // Start-up, in this order: set-up, restore, show, then startRefresh().
    void setUp();
    void restoreSettings();
    void startRefresh();
    // What the user's minimize does: to the tray when so chosen and a tray exists.
    void minimizeWindow();

    Client *client() const { return m_client; }
    bool isConnectedToServer() const { return m_connected; }
    bool isAdministrator() const { return m_administrator; }
    void setAdministrator(bool administrator);
    QTimer *refreshTimer() { return &m_refreshTimer; }

signals:
    void sendRequest(const QString &request);

public slots:
    void onConnected(bool state);
    void onHandleResponse(const QString &message);
    void onTimeout();
    void onScheduleViewDoubleClicked();
    void restoreWindow();
    void trayiconActivated(QSystemTrayIcon::ActivationReason reason);

    void on_pushButtonConnect_clicked();
    void on_pushButtonDisconnect_clicked();
    void on_toolButtonClearHost_clicked();
    void on_actionServer_triggered();
    void on_toolButtonStart_clicked();
    void on_toolButtonStop_clicked();
    void on_toolButtonEdit_clicked();
    void on_toolButtonRemove_clicked();
    void on_scheduleView_itemSelectionChanged();
    void on_toolButtonClearLog_clicked();
    void on_toolButtonRefreshProcList_clicked();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void changeEvent(QEvent *event) override;

    // The boxes the window shows; tests answer them without a user.
    virtual void showInformation(const QString &title, const QString &text);
    virtual void showWarning(const QString &title, const QString &text);
    // The password for the service; ok is false when the user cancels.
    virtual QString askPassword(bool *ok);
    // Whether the desktop shows tray icons; without one the window is never hidden there.
    virtual bool trayAvailable() const;

private:
    void setIcons();
    void retranslate();
    void createTrayIcon();
    void hideToTray();
    void applyFlags(Qt::WindowFlags flags);
    void setUsage(QProgressBar *bar, int value);
    // Acts on one response; with jobListKnown only on a "Refresh" whose job list is shown already.
    bool dispatch(const QString &message, bool jobListKnown);
    void handleRefresh(const QDomElement &response);
    void handleProcessList(const QString &list);
    void askForAuthorization();
    void disconnectLater();
    // Sends the action for the job or task of the current row, if there is one.
    void actOnCurrentRow(JobAction action);
    void restoreConnectionSettings();
    void saveConnectionSettings();
    void saveClientOptions();
    void saveSettings();
    void updateConnectionLabel();

    std::unique_ptr<Ui::MainWindow> m_ui;
    QPointer<Client> m_client;
    bool m_isSetUp = false;
    bool m_connected = false;
    bool m_administrator = false;
    bool m_wasMaximized = false;
    QTimer m_refreshTimer;
    JobListCache m_jobListCache;
    QPointer<QSystemTrayIcon> m_trayIcon;
    std::unique_ptr<QMenu> m_trayMenu;
    QAction *m_trayRestore = nullptr;
    QAction *m_trayQuit = nullptr;
    QLabel *m_productLabel = nullptr;
};
