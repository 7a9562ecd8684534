#pragma once

#include "jobs/PassPlan.h"
#include "protocol/JobDocument.h"
#include "tasks/UseRecorder.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class TaskBase;
class TriggerBase;
struct EvaluationContext;

// One job: its name and switches, the triggers that decide when it runs and the
// tasks that a run starts, all at once or one after another. Owns its triggers and
// tasks. Every change to what its job document holds is announced by modified().
class JobServer : public QObject
{
    Q_OBJECT

public:
    explicit JobServer(QObject *parent = nullptr);
    ~JobServer() override;

    // Reads a job document. False (and the job unchanged) when the text is not
    // well-formed or its root is not Job; kinds nobody knows are skipped.
    bool fromXml(const QString &text);
    // Takes an already parsed document; always succeeds.
    void fromDocument(const JobDocument &document);
    // The job document of the current state.
    QString toXml();

    // Appends the job's status element (with its tasks) and a line break, as the job list
    // shows it. The text is kept and written again only when something in it changed.
    void appendStatus(QString &out) const;
    // Lets go of the kept text (nobody asks for the list for a while).
    void releaseStatusText() const;

    const QString &name() const { return m_name; }
    void setName(const QString &name)
    {
        m_name = name;
        ++m_statusRevision;
    }
    bool isEnabled() const { return m_enabled; }
    bool runTasksInOrder() const { return m_runTasksInOrder; }
    // What happens when a use of one of the job's tasks fails: whether a connected client
    // tells its user (on unless the document says otherwise), and the program to run with
    // its arguments (as a RunProgram task's Path and Args; empty: none).
    bool notifyOnFailure() const;
    QString onFailure() const { return m_failureFields.value(QStringLiteral("OnFailure")); }
    QString onFailureArgs() const { return m_failureFields.value(QStringLiteral("OnFailureArgs")); }
    int failedCount() const { return m_failedCount; }
    int finishedCount() const { return m_finishedCount; }
    QDateTime lastRun() const { return m_lastRun; }
    // Bit 1: some trigger is enabled; bit 2: some trigger is a usage or process trigger.
    unsigned triggerState() const;
    // The earliest next run of the enabled triggers that have one; invalid when the job
    // is disabled or none has one.
    QDateTime nextRun() const;

    // How the job's last recorded uses ended, oldest first ('1' a success, '0' a failure; at
    // most JobStatus::MaxRecentResults), and the recorder's id of the one that ended last.
    // Kept for the job list; the service seeds them from its history when it starts.
    const QString &recentResults() const { return m_recentResults; }
    qint64 lastUseId() const { return m_lastUseId; }
    void setRecentUses(const QString &results, qint64 lastUseId);

    // Bookkeeping of the registry: when the job joined the list, and the last pass that
    // reached it.
    quint64 registrySerial() const { return m_registrySerial; }
    void setRegistrySerial(quint64 serial) { m_registrySerial = serial; }
    quint64 lastPass() const { return m_lastPass; }
    void setLastPass(quint64 pass) { m_lastPass = pass; }

    int triggerCount() const { return int(m_triggers.size()); }
    TriggerBase *trigger(int position) const;
    int taskCount() const { return int(m_tasks.size()); }
    TaskBase *task(int position) const;

    // Negative taskPosition: the job's enabled flag flips (its triggers keep their
    // state). Otherwise the task at taskPosition is toggled, when there is one.
    void toggle(int taskPosition);
    // Removes and destroys the task at taskPosition; false when there is none.
    bool removeTask(int taskPosition);
    // Removes the task at taskPosition from the job, cut off from it, and hands it
    // over; nullptr when there is none. Announcing the change is left to the caller.
    std::unique_ptr<TaskBase> takeTask(int taskPosition);

    // Negative taskPosition: a run, whatever the job's enabled state, without the
    // trigger line. Otherwise the task at taskPosition starts alone. startedBy: who asked,
    // for the record of the uses.
    void start(int taskPosition, const QString &startedBy = QString());
    // Negative taskPosition: stops every task; otherwise the task at taskPosition.
    void stop(int taskPosition);
    void run();
    // The service is stopping: every program the job runs is ended and recorded as cut
    // off, and nothing starts any more, neither by a run nor as the next task in order.
    void interrupt();
    bool hasRunningTasks() const;
    // Whether a task's program, or anything it started, is still being ended.
    bool hasProcessesLeft() const;

    // Checks every trigger once, in list order, when the job is enabled, and says when
    // its triggers need the next check.
    PassPlan evaluate(const EvaluationContext &context);

public slots:
    // For a trigger() or finished(int) of one of the job's own triggers or tasks; the
    // job's own connections pass the source directly.
    void onTrigger();
    void onTaskFinished(int exitCode);

signals:
    void modified();

private:
    void handleTrigger(TriggerBase *source);
    void handleTaskFinished(TaskBase *source);
    bool isOwn(const TriggerBase *trigger) const;
    bool isOwn(const TaskBase *task) const;
    void clearTriggersAndTasks();
    void forEachTask(void (TaskBase::*action)());
    // Starts the first enabled task at or after position, one at a time; a task that
    // finishes inside its start only asks for the next, so a long in-order run of
    // synchronous tasks is a loop, not a recursion as deep as the list.
    void advanceInOrder(int position);
    int firstEnabledTask(int from) const;
    bool nextRunMs(qint64 *earliest) const;
    QString nextRunText() const;
    void writeStatus(QString &out) const;
    // A use of one of its tasks ended: its result joins the recent ones when it was recorded.
    void noteRecentUse(const TaskBase &task);
    // Tells the task what its coming use is of and why it happens, then starts it.
    void startTask(TaskBase &task, int position, bool alone, const UseRecorder::Origin &cause);

    QString m_name = JobDocument::defaultName();
    bool m_enabled = true;
    bool m_runTasksInOrder = false;
    // NotifyOnFailure, OnFailure and OnFailureArgs as the document gave them: a field it
    // left out stays out of what is written back.
    AttributeMap m_failureFields;
    int m_failedCount = 0;
    int m_finishedCount = 0;
    QDateTime m_lastRun;
    std::vector<std::unique_ptr<TriggerBase>> m_triggers;
    std::vector<std::unique_ptr<TaskBase>> m_tasks;
    // The task an in-order run started last; -1 when no in-order run is under way.
    int m_runPosition = -1;
    // Why the current run happens: a trigger, or a Start request.
    UseRecorder::Origin m_runCause;
    bool m_advancing = false;
    bool m_interrupted = false;
    bool m_advancePending = false;
    int m_advanceFrom = 0;
    mutable bool m_nextRunTextValid = false;
    mutable qint64 m_nextRunTextSecond = 0;
    mutable QString m_nextRunText;
    // Changes with everything of the job's own that its status element shows; what its
    // triggers and tasks show is part of the key beside it.
    quint64 m_statusRevision = 0;
    quint64 m_registrySerial = 0;
    quint64 m_lastPass = 0;
    mutable QString m_statusText;
    mutable std::vector<quint64> m_statusKey;
    mutable std::vector<quint64> m_statusKeyNow;
    QString m_recentResults;
    qint64 m_lastUseId = 0;
    // Changes whenever the trigger list is rebuilt, so a pass over it notices.
    quint64 m_triggerGeneration = 0;
    // Set by the destructor while a pass runs, so the pass learns that a firing ended the
    // job without a guarded pointer made for every job on every pass.
    bool *m_destroyedFlag = nullptr;
};
