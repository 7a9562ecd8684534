#pragma once

#include "net/JobAction.h"
#include "net/ServerSession.h"

#include <QMainWindow>
#include <QPointer>

#include <memory>
#include <optional>

class EmptyOverviewHint;
class HistoryLink;
class JobEditorPage;
class QDialog;
class QLabel;
class QProgressBar;
class ServerSettings;
class SessionKeeper;
class VersionCheck;
class TrayIcon;

namespace Ui {
class MainWindow;
}

// The control client's window: the connection panel, the job overview, the event log,
// activity and process panes. What the service says reaches it through its
// ServerSession; the tray icon and the window's options menu are parts of their own.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    ~MainWindow() override;

    // Start-up, in this order: set-up, restore, show, then startRefresh().
    void setUp();
    void restoreSettings();
    void startRefresh();
    // What the user's minimize does: to the tray when so chosen and a tray exists.
    void minimizeWindow();
    // Hidden in the tray when there is one, else minimized.
    void startInTray();

    ServerSession *session() const { return m_session; }
    VersionCheck *versionCheck() const { return m_versionCheck; }
    SessionKeeper *sessionKeeper() const { return m_keeper; }
    TrayIcon *trayIcon() const { return m_tray; }
    JobEditorPage *jobEditor() const { return m_jobEditor; }
    bool isConnectedToServer() const;
    bool isAdministrator() const { return m_administrator; }
    void setAdministrator(bool administrator);

public slots:
    void onConnected(bool state);
    void onScheduleViewDoubleClicked();

    void on_pushButtonConnect_clicked();
    void on_pushButtonDisconnect_clicked();
    void on_toolButtonClearHost_clicked();
    void on_actionServer_triggered();
    void on_toolButtonStart_clicked();
    void on_toolButtonStop_clicked();
    void on_toolButtonEdit_clicked();
    void on_toolButtonCreateJob_clicked();
    // An "Edit" answer: the job opens in the editor, unless it is gone.
    void beginEditJob(const EditResponse &answer);
    void on_toolButtonRemove_clicked();
    void on_scheduleView_itemSelectionChanged();
    void on_toolButtonClearLog_clicked();
    void on_toolButtonRefreshProcList_clicked();
    void on_pushButtonServerSettings_clicked();
    void on_actionSettings_triggered();
    // Saves the settings and ends the program, also while the window is hidden.
    void quit();
    // Writes the window's layout and the client's settings now.
    void saveSettings();
    // Brings the window forward with the job of this name open on its History tab; when the
    // job is not open, once the overview shows it (a hidden window connects again first).
    void showJobHistory(const QString &jobName);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

    // The boxes the window shows; tests answer them without a user.
    virtual void showInformation(const QString &title, const QString &text);
    virtual void showWarning(const QString &title, const QString &text);
    // The password for the service; ok is false when the user cancels.
    virtual QString askPassword(bool *ok);
    // A yes-or-no question; true for yes.
    virtual bool askQuestion(const QString &title, const QString &text);
    // Runs a dialog of the job editor modally.
    virtual int runDialog(QDialog *dialog);
    void closeEvent(QCloseEvent *event) override;
    // Whether the desktop shows tray icons; without one the window is never hidden there.
    virtual bool trayAvailable() const;

private:
    void connectSession();
    // The client's own settings; infoPage: opened on the page about the program.
    void openClientSettings(bool infoPage);
    void showUsage(int cpu, int ram, int hdd, int net);
    void showProcessList(const QStringList &names);
    void askForAuthorization();
    void openServerSettings(const SettingsResponse &settings);
    void refuseUnreadableSettings();
    // Sends the action for the job or task of the current row, if there is one.
    void actOnCurrentRow(JobAction action);
    void showOverviewMenu(const QPoint &globalPos, bool onRow);
    void onOverviewMenuEntry(int entry);
    void restoreConnectionSettings();
    void saveConnectionSettings();
    void updateConnectionLabel();
    void setUpJobEditor();
    // The server the window is connected to, as the editor remembers it.
    QString serverName() const;

    std::unique_ptr<Ui::MainWindow> m_ui;
    QPointer<ServerSession> m_session;
    TrayIcon *m_tray = nullptr;
    SessionKeeper *m_keeper = nullptr;
    JobEditorPage *m_jobEditor = nullptr;
    bool m_isSetUp = false;
    bool m_administrator = false;
    QLabel *m_productLabel = nullptr;
    QPointer<ServerSettings> m_serverSettings;
    // The TCP port just asked of the service, until its "Settings" answer shows whether it took.
    std::optional<int> m_portAsked;
    VersionCheck *m_versionCheck = nullptr;
    EmptyOverviewHint *m_emptyHint = nullptr;
    HistoryLink *m_historyLink = nullptr;
    // A Duplicate asked for the job's document; its "Edit" answer makes the copy.
    bool m_copyAsked = false;
};
