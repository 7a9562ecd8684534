/*
 * Ties the job editor's History tab to the server session and lets the window open a job's history
 * by name. open() either switches to the tab at once, or marks the job as pending and sends its
 * Edit once the overview lists it. Each new job list retries that wait, and the editor opening
 * ends it. m_pending, m_editAsked and the elapsed timer limit each wait to one Edit request, and
 * the wait lapses after PendingMs.
 */
#include "mainwindow/HistoryLink.h"

#include "mainwindow/JobEditorPage.h"
#include "mainwindow/ScheduleView.h"
#include "net/ServerSession.h"
#include "runhistory/HistoryTab.h"

HistoryLink::HistoryLink(ServerSession *session, JobEditorPage *editor, ScheduleView *overview, QObject *parent)
    : QObject(parent), m_session(session), m_editor(editor), m_overview(overview)
{
    HistoryTab *tab = editor->historyTab();
    connect(tab, &HistoryTab::historyWanted, session, &ServerSession::askHistory);
    connect(session, &ServerSession::historyReceived, tab, &HistoryTab::showAnswer);
    connect(session, &ServerSession::historyUnavailable, tab, &HistoryTab::showUnavailable);
    // After the overview has read the list: connected later than it.
    connect(session, &ServerSession::jobListChanged, this, &HistoryLink::onJobList);
    // Losing the connection clears the sent flag, so askForJob may send Edit again for the same
    // pending job after a reconnect.
    connect(session, &ServerSession::connectionChanged, this, [this](bool connected) {
        if (!connected)
            m_editAsked = false;
    });
    connect(editor, &JobEditorPage::opened, this, &HistoryLink::onEditorOpened);
}

bool HistoryLink::open(const QString &jobName)
{
    if (!m_session)
        return false;
    // The shortcut applies only when the editor already holds this job and opened it while
    // connected. A job opened with no server goes the long way.
    if (m_editor->editMode() == JobEditorPage::Editing && m_editor->editedJob().name() == jobName &&
        !m_editor->openedFrom().isEmpty()) {
        m_pending.clear();
        m_editor->showHistory();
        return true;
    }
    m_pending = jobName;
    m_editAsked = false;
    m_pendingSince.start();
    askForJob();
    return true;
}

bool HistoryLink::askForJob()
{
    if (m_pending.isEmpty() || m_editAsked || !m_session->isConnected())
        return false;
    // The timer started in open(). Once PendingMs has passed, the wait is dropped rather than the
    // job opening much later.
    if (m_pendingSince.hasExpired(PendingMs)) {
        m_pending.clear();
        return false;
    }
    // The overview's row is the job's address in the Edit request, so the job must be listed
    // first. Until it is, the next job list retries.
    const int row = m_overview->jobNames().indexOf(m_pending);
    if (row < 0)
        return false;
    m_editAsked = true;
    m_session->requestJobAction(JobAction::Edit, {row, -1});
    return true;
}

void HistoryLink::tellLastUse()
{
    HistoryTab *tab = m_editor->historyTab();
    // A negative lastUse means the overview does not list the job, and the tab is left as it was.
    if (const qint64 lastUse = m_overview->lastUseOf(tab->job()); !tab->job().isEmpty() && lastUse >= 0)
        tab->setLastUse(lastUse);
}

void HistoryLink::onJobList()
{
    tellLastUse();
    askForJob();
}

void HistoryLink::onEditorOpened()
{
    // The tab starts from the newest use the overview knows of, so that the next one asks.
    tellLastUse();
    if (m_pending.isEmpty())
        return;
    // Whatever the editor opened, the wait is over; it shows the history only of the job asked for.
    if (m_editor->editMode() == JobEditorPage::Editing && m_editor->editedJob().name() == m_pending)
        m_editor->showHistory();
    m_pending.clear();
    m_editAsked = false;
}
