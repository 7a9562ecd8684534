#pragma once

#include "protocol/HistoryMessages.h"
#include "protocol/JobStatus.h"

#include <QHash>
#include <QSet>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class SessionClock;

// What the user is told about one failed use of a job (or a burst of them).
struct FailureNotice
{
    QString job;
    QString summary;
    // Plain text: whoever shows it escapes it for its own markup.
    QString body;
};

// Decides, from the job lists a connection brings, which jobs had a use fail since the list
// before, asks for the reasons in the run history, and turns them into notices. A job's
// LastUse grows with every use that ends, and its Recent marks tell whether the new ones
// include a failure; the history then tells which uses failed and why.
//
// The first list of a connection is only taken note of: failures that happened before the
// client looked are not news. A connection to the server it knew last goes on from what it
// knew, so nothing is told twice. A job that is gone from the list is forgotten; a job it
// did not know (a new name too) starts as what it is now. A job the list calls Quiet asked
// for no notices and gets none.
//
// No widgets and no connection: it asks through historyWanted() and hears through
// historyArrived(); the time comes from a SessionClock.
class FailureNotices : public QObject
{
    Q_OBJECT

public:
    // At most this many notices per job within BurstWindowMs; the rest are told as one.
    static constexpr int BurstLimit = 3;
    static constexpr qint64 BurstWindowMs = 60000;
    // The failed uses asked for at a time: more than a burst ever shows.
    static constexpr int HistoryLimit = 20;
    // How many told uses a job remembers; more than one answer can hold.
    static constexpr int MaxHandled = 1000;

    explicit FailureNotices(QObject *parent = nullptr);

    // Not owned; nullptr brings back the system's.
    void setClock(const SessionClock *clock);
    // Whether the user wants to hear about the job now (the client's switch, and the job's own
    // choice where the list does not carry it); every job when not set.
    void setWanted(std::function<bool(const QString &job)> wanted) { m_wanted = std::move(wanted); }
    // The name shown for a task kind ("RunProgram"); the kind's key when not set.
    void setKindNames(std::function<QString(const QString &kind)> names) { m_kindNames = std::move(names); }

    // A connection came up to server (any text that tells servers apart). Another server than
    // the last one starts from nothing.
    void connected(const QString &server);
    // A list only to take note of, without telling anything.
    void remember(const QList<JobStatus> &jobs);
    void jobList(const QList<JobStatus> &jobs);
    // The same from the text of a job list; a list that is not whole is passed over.
    void rememberText(const QString &text);
    void jobListText(const QString &text);

    // Whether a list from this server said of any job that it wants no notices: a service
    // that does not say so cannot be told from one where every job wants them.
    bool speaksQuiet() const { return m_speaksQuiet; }
    // Whether a use of the job is waiting for its reasons.
    bool isWaiting(const QString &job) const { return m_waiting.contains(job); }
    // The query historyWanted() stands for.
    static HistoryQuery query(const QString &job);

public slots:
    // A History answer; answers about jobs nothing was asked for are passed over.
    void historyArrived(const HistoryMessages::Answer &answer);
    // Tells the failures a burst held back, once the job's window has room again.
    void tick();

signals:
    // The failed uses of job newer than afterUseId are wanted (see query()).
    void historyWanted(const QString &job, qint64 afterUseId);
    void noticeReady(const FailureNotice &notice);

private:
    struct Known
    {
        qint64 lastUseId = 0;
        QString recent;
    };
    struct Burst
    {
        QList<qint64> shownAt;
        int held = 0;
        UseRecord newestHeld;
        // The failed uses already told or held, so that an answer that reaches back
        // further than the newest known use tells none twice.
        QSet<qint64> handled;
    };

    static bool hasNewFailure(const Known &before, const JobStatus &now);
    void take(const QList<JobStatus> &jobs, bool tell);
    qint64 now() const;
    // Room left in the job's window now.
    int room(Burst &burst);
    void tell(const QString &job, const UseRecord &use, int more);

    const SessionClock *m_clock = nullptr;
    std::function<bool(const QString &)> m_wanted;
    std::function<QString(const QString &)> m_kindNames;
    QString m_server;
    bool m_hasList = false;
    bool m_speaksQuiet = false;
    QHash<QString, Known> m_known;
    struct Waiting
    {
        // Uses up to this one were told or were known before.
        qint64 afterUseId = 0;
        int asked = 0;
    };
    QHash<QString, Waiting> m_waiting;
    QHash<QString, Burst> m_bursts;
};

Q_DECLARE_METATYPE(FailureNotice)
