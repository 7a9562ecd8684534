#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>

class JobEditorPage;
class ScheduleView;
class ServerSession;

// Carries the job view's questions about run history to the service and its answers back,
// tells the History tab when the job's newest use changes, and opens a job's history on
// request: at once when the job is open, else through the job's "Edit" once the overview
// shows the job (after the window comes back from the tray, that may take a reconnect).
class HistoryLink : public QObject
{
    Q_OBJECT

public:
    // How long a job asked for by open() is waited for.
    static constexpr qint64 PendingMs = 60000;

    HistoryLink(ServerSession *session, JobEditorPage *editor, ScheduleView *overview, QObject *parent);

    // False when the job cannot be opened now and will not be waited for (no session).
    bool open(const QString &jobName);

private:
    void onJobList();
    // The overview's newest use of the job the tab shows, when the overview shows that job.
    void tellLastUse();
    void onEditorOpened();
    // Sends the job's "Edit" once it shows in the overview; true when sent.
    bool askForJob();

    ServerSession *m_session = nullptr;
    JobEditorPage *m_editor = nullptr;
    ScheduleView *m_overview = nullptr;
    // The job whose history is to open once the editor opens it.
    QString m_pending;
    bool m_editAsked = false;
    QElapsedTimer m_pendingSince;
};
