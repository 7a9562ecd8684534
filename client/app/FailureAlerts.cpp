#include "app/FailureAlerts.h"

#include "desktop/DesktopNotifier.h"
#include "desktop/GlobalSettings.h"
#include "items/JobData.h"
#include "items/TypeInfo.h"
#include "mainwindow/JobEditorPage.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/TrayIcon.h"
#include "net/ReconnectPlan.h"
#include "net/ServerSession.h"
#include "net/SessionKeeper.h"
#include "protocol/HistoryMessages.h"

FailureAlerts::FailureAlerts(MainWindow *window, DesktopNotifier *notifier)
    : QObject(window), m_window(window), m_notifier(notifier ? notifier : new DesktopNotifier(this))
{
    ServerSession *session = window->session();
    const QStringList quiet = GlobalSettings::instance().value(GlobalSettings::NotifyQuietJobs).toStringList();
    m_quiet = QSet<QString>(quiet.cbegin(), quiet.cend());
    m_notices.setWanted([this](const QString &job) { return wanted(job); });
    m_notices.setKindNames([](const QString &kind) {
        const QString name = TypeInfo().taskEntry(kind).name;
        return name.isEmpty() ? kind : name;
    });

    connect(session, &ServerSession::connectionChanged, this, [this, session](bool connected) {
        if (connected)
            m_notices.connected(serverKey(session));
    });
    connect(session, &ServerSession::jobListChanged, this, [this, window](const QString &text) {
        // A look from the tray tells its own way, in the tray, and lets the connection go
        // before any answer could come: the list is only taken note of.
        const ReconnectPlan::Phase phase = window->sessionKeeper()->plan().phase();
        if (phase == ReconnectPlan::Phase::LookingIn || phase == ReconnectPlan::Phase::Resting)
            m_notices.rememberText(text);
        else
            m_notices.jobListText(text);
    });
    connect(&session->refreshTimer(), &QTimer::timeout, &m_notices, &FailureNotices::tick);
    wireHistory(session);

    connect(session, &ServerSession::editReceived, this, [this](const EditResponse &answer) {
        if (answer.job)
            noteChoice(*answer.job);
    });
    JobEditorPage *editor = window->jobEditor();
    connect(editor, &JobEditorPage::createRequested, this, [this](const JobDocument &job) { noteChoice(job); });
    connect(editor, &JobEditorPage::replaceRequested, this, &FailureAlerts::noteChoice);

    connect(&m_notices, &FailureNotices::noticeReady, m_notifier,
            [this](const FailureNotice &notice) { m_notifier->show(notice.summary, notice.body, notice.job); });
    connect(m_notifier, &DesktopNotifier::notShown, this,
            [this](const QString &summary, const QString &body) {
                if (m_window)
                    m_window->trayIcon()->showNotice(summary, body);
            });
    connect(m_notifier, &DesktopNotifier::historyRequested, this, [this](const QString &job) {
        if (m_window && m_window->isHidden())
            m_window->trayIcon()->restoreWindow();
        emit historyRequested(job);
    });
}

QString FailureAlerts::serverKey(const ServerSession *session)
{
    const Client *client = session->client();
    if (!client)
        return QString();
    return QStringLiteral("%1|%2|%3").arg(client->protocol()).arg(client->host()).arg(client->port());
}

bool FailureAlerts::wanted(const QString &job) const
{
    // The job list carries each job's own choice, whoever made it; what this client saw in
    // Edit answers and its own submits only stands in for a service that does not send it.
    return GlobalSettings::instance().value(GlobalSettings::NotifyOnFailure, true).toBool() &&
           (m_notices.speaksQuiet() || !m_quiet.contains(quietKey(job)));
}

QString FailureAlerts::quietKey(const QString &job) const
{
    return m_window ? serverKey(m_window->session()) + QLatin1Char('\t') + job : job;
}

void FailureAlerts::noteChoice(const JobDocument &job, const QString &oldName)
{
    JobData data;
    data.fromDocument(job);
    const QSet<QString> before = m_quiet;
    if (!oldName.isEmpty())
        m_quiet.remove(quietKey(oldName));
    if (data.notifiesOnFailure())
        m_quiet.remove(quietKey(data.name()));
    else
        m_quiet.insert(quietKey(data.name()));
    if (m_quiet == before)
        return;
    QStringList stored(m_quiet.cbegin(), m_quiet.cend());
    stored.sort();
    GlobalSettings::instance().setValue(GlobalSettings::NotifyQuietJobs, stored);
}

void FailureAlerts::wireHistory(ServerSession *session)
{
    // Through the session's own queue of questions, so that the History tab's answers and
    // these are each matched to what asked for them.
    connect(&m_notices, &FailureNotices::historyWanted, session,
            [session](const QString &job) { session->askHistory(FailureNotices::query(job)); });
    connect(session, &ServerSession::historyReceived, this,
            [this](const HistoryQuery &asked, const HistoryMessages::Answer &answer) {
                // Only what was asked for the notices: the tab's lists may be cut to a
                // range that leaves a new failure out.
                const HistoryQuery own = FailureNotices::query(asked.job);
                if (asked.failedOnly == own.failedOnly && asked.limit == own.limit && asked.use == 0 &&
                    asked.sinceMs == 0 && asked.untilMs == 0)
                    m_notices.historyArrived(answer);
            });
}
