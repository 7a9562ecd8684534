#pragma once

#include <QMutex>
#include <QObject>
#include <QStringList>

#include <memory>
#include <vector>

#include "jobs/PassPlan.h"

class TaskBase;

class JobServer;
struct EvaluationContext;

// The service's jobs in memory, addressed by position. Never touches the disk: it
// announces with modified() that what the job files hold has changed, and the owner
// saves. Positions outside the list are ignored by every operation.
class JobRegistry : public QObject
{
    Q_OBJECT

public:
    explicit JobRegistry(QObject *parent = nullptr);
    ~JobRegistry() override;

    // Builds a job from a job document and appends it, its name made unique. False
    // when the document was rejected (not well-formed, or its root is not Job).
    bool create(const QString &text);
    // Replaces the first job named by the document's OldName attribute, at its
    // position, which goes to position when given. False when the document was rejected
    // or no job bears that name.
    bool replace(const QString &text, int *position = nullptr);

    // Empty text for a position outside the list.
    QString jobDocument(int position) const;
    QString jobListText() const;
    // The jobs keep their part of the list between two lists; this lets go of it.
    void releaseJobListTexts() const;

    // startedBy: who asked, for the record of the uses.
    void start(int position, int taskPosition, const QString &startedBy = QString());
    void stop(int position, int taskPosition);
    void toggle(int position, int taskPosition);
    void remove(int position, int taskPosition);
    // The service is stopping: every job ends its programs and starts nothing more.
    void interruptPrograms();
    bool hasRunningTasks() const;
    bool hasProcessesLeft() const;

    QStringList names() const;
    int count() const { return int(m_jobs.size()); }
    JobServer *job(int position) const;

    // One pass over the triggers of every enabled job, all with the same instant; says
    // when the next pass is needed.
    PassPlan evaluate(const EvaluationContext &context);

    // While the list holds candidate, appends "#" to it.
    QString uniqueName(QString candidate) const;

signals:
    void modified();

private:
    std::unique_ptr<JobServer> makeJob() const;
    PassPlan evaluateRest(const EvaluationContext &context, quint64 firstNewSerial, PassPlan plan);
    void adopt(JobServer *job);
    // A wake-up alarm goes with the task that set it; the log says so when it does.
    static void logCancelledWakeAlarm(const TaskBase &task, const QString &jobName);
    static void logCancelledWakeAlarms(const JobServer &job);

    std::vector<std::unique_ptr<JobServer>> m_jobs;
    // Changes whenever a job joins or leaves the list, so a pass notices a firing that did that.
    quint64 m_listGeneration = 0;
    quint64 m_nextSerial = 1;
    quint64 m_passes = 0;
    QMutex m_lock;
};
