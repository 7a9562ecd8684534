#include "jobs/JobServer.h"

#include "base/Clock.h"
#include "base/EventLog.h"
#include "common/ValueEncoding.h"
#include "protocol/JobListWriter.h"
#include "protocol/JobStatus.h"
#include "tasks/TaskBase.h"
#include "tasks/TaskFactory.h"
#include "triggers/EvaluationContext.h"
#include "triggers/TriggerBase.h"
#include "triggers/TriggerFactory.h"

#include <QPointer>
#include <QVarLengthArray>

#include <algorithm>
#include <limits>
#include <utility>

namespace {

// Lower-case hexadecimal; a negative code as a minus sign and the digits of its magnitude.
// The Main fields of what happens when a use fails; kept as written.
const char *const FailureFields[] = {"NotifyOnFailure", "OnFailure", "OnFailureArgs"};

QString exitCodeHex(int code)
{
    const qint64 value = code;
    return value < 0 ? QLatin1Char('-') + QString::number(-value, 16) : QString::number(value, 16);
}

} // namespace

JobServer::JobServer(QObject *parent) : QObject(parent) {}

JobServer::~JobServer()
{
    if (m_destroyedFlag)
        *m_destroyedFlag = true;
    clearTriggersAndTasks();
}

void JobServer::clearTriggersAndTasks()
{
    // A task that is destroyed while its program runs may still report; nothing of that
    // may reach a job that is going away or being rebuilt.
    for (const auto &trigger : m_triggers)
        trigger->disconnect(this);
    for (const auto &task : m_tasks)
        task->disconnect(this);
    ++m_triggerGeneration;
    ++m_statusRevision;
    m_triggers.clear();
    m_tasks.clear();
    m_runPosition = -1;
    m_advancePending = false;
}

bool JobServer::fromXml(const QString &text)
{
    const std::optional<JobDocument> document = JobDocument::parse(text);
    if (!document)
        return false;
    fromDocument(*document);
    return true;
}

void JobServer::fromDocument(const JobDocument &document)
{
    clearTriggersAndTasks();

    m_name = document.name;
    m_enabled = ValueEncoding::readBool(document.main.value(QStringLiteral("Enabled")));
    m_runTasksInOrder = ValueEncoding::readBool(document.main.value(QStringLiteral("RunTasksInOrder")));
    m_failureFields.clear();
    for (const char *name : FailureFields) {
        const auto found = document.main.constFind(QLatin1String(name));
        if (found != document.main.cend())
            m_failureFields.insert(found.key(), found.value());
    }
    m_lastRun = ValueEncoding::readDateTime(document.lastRun);
    // Only the failures of the last run were kept, not how many tasks finished.
    m_failedCount = std::max(0, ValueEncoding::readInt(document.lastResult));
    m_finishedCount = 0;

    // One instant arms every trigger of the job.
    const EvaluationContext context = EvaluationContext::fromClock();
    m_triggers.reserve(document.triggers.size());
    for (const JobDocument::Item &item : document.triggers) {
        std::unique_ptr<TriggerBase> trigger = TriggerFactory::create(item.type);
        if (!trigger)
            continue;
        // The source travels with the connection: sender() costs a walk over every
        // connection into this job, which for a job of thousands of tasks adds up.
        TriggerBase *source = trigger.get();
        connect(source, &TriggerBase::trigger, this, [this, source] { handleTrigger(source); });
        connect(trigger.get(), &TriggerBase::modified, this, &JobServer::modified);
        trigger->setAttributes(item.fields);
        trigger->arm(context);
        m_triggers.push_back(std::move(trigger));
    }

    m_tasks.reserve(document.tasks.size());
    for (const JobDocument::Item &item : document.tasks) {
        std::unique_ptr<TaskBase> task = TaskFactory::create(item.type);
        if (!task)
            continue;
        task->setAttributes(item.fields);
        TaskBase *source = task.get();
        connect(source, &TaskBase::finished, this, [this, source] { handleTaskFinished(source); });
        connect(task.get(), &TaskBase::modified, this, &JobServer::modified);
        m_tasks.push_back(std::move(task));
    }
}

QString JobServer::toXml()
{
    JobDocument document;
    document.name = m_name;
    document.main.insert(QStringLiteral("Enabled"), ValueEncoding::writeBool(m_enabled));
    document.main.insert(QStringLiteral("RunTasksInOrder"), ValueEncoding::writeBool(m_runTasksInOrder));
    for (auto it = m_failureFields.cbegin(); it != m_failureFields.cend(); ++it)
        document.main.insert(it.key(), it.value());
    document.lastRun = ValueEncoding::writeDateTime(m_lastRun);
    document.triggers.reserve(qsizetype(m_triggers.size()));
    for (const auto &trigger : m_triggers)
        document.triggers.append({trigger->typeKey(), trigger->attributes()});
    document.tasks.reserve(qsizetype(m_tasks.size()));
    for (const auto &task : m_tasks)
        document.tasks.append({task->typeKey(), task->attributes()});
    return document.toXml();
}

bool JobServer::notifyOnFailure() const
{
    const auto found = m_failureFields.constFind(QStringLiteral("NotifyOnFailure"));
    return found == m_failureFields.cend() || found.value().trimmed().isEmpty() || ValueEncoding::readBool(*found);
}

unsigned JobServer::triggerState() const
{
    unsigned state = 0;
    for (const auto &trigger : m_triggers) {
        if (trigger->isEnabled())
            state |= 1u;
        if (trigger->isConditionTrigger())
            state |= 2u;
        if (trigger->isUsedUp())
            state |= 4u;
    }
    return state;
}

bool JobServer::nextRunMs(qint64 *earliest) const
{
    if (!m_enabled)
        return false;
    bool found = false;
    *earliest = std::numeric_limits<qint64>::max();
    for (const auto &trigger : m_triggers) {
        if (trigger->isEnabled() && trigger->hasNextRun() && trigger->nextRunMs() < *earliest) {
            *earliest = trigger->nextRunMs();
            found = true;
        }
    }
    return found;
}

QDateTime JobServer::nextRun() const
{
    qint64 earliest = 0;
    return nextRunMs(&earliest) ? QDateTime::fromMSecsSinceEpoch(earliest) : QDateTime();
}

QString JobServer::nextRunText() const
{
    qint64 earliest = 0;
    if (!nextRunMs(&earliest))
        return QString();
    // The list is asked for four times a second and the text has whole seconds; turning
    // an instant into local time is the expensive part, so the last one is kept.
    const qint64 second = earliest >= 0 ? earliest / 1000 : (earliest - 999) / 1000;
    if (!m_nextRunTextValid || second != m_nextRunTextSecond) {
        m_nextRunText = ValueEncoding::writeDateTime(QDateTime::fromMSecsSinceEpoch(second * 1000));
        m_nextRunTextSecond = second;
        m_nextRunTextValid = true;
    }
    return m_nextRunText;
}

void JobServer::appendStatus(QString &out) const
{
    // The key holds everything the element shows that may change between two lists;
    // building it costs no conversion of dates and no text.
    qint64 earliest = 0;
    const qint64 nextRunSecond = nextRunMs(&earliest) ? (earliest >= 0 ? earliest / 1000 : (earliest - 999) / 1000)
                                                      : std::numeric_limits<qint64>::min();
    m_statusKeyNow.clear();
    m_statusKeyNow.push_back(m_statusRevision);
    m_statusKeyNow.push_back(triggerState());
    m_statusKeyNow.push_back(quint64(nextRunSecond));
    m_statusKeyNow.push_back(m_tasks.size());
    for (const auto &task : m_tasks)
        m_statusKeyNow.push_back(task->statusRevision());
    if (m_statusText.isEmpty() || m_statusKeyNow != m_statusKey) {
        m_statusText.clear();
        writeStatus(m_statusText);
        m_statusKey.swap(m_statusKeyNow);
    }
    out += m_statusText;
}

void JobServer::releaseStatusText() const
{
    m_statusText = QString();
    m_statusKey = {};
    m_statusKeyNow = {};
}

void JobServer::writeStatus(QString &out) const
{
    // A failure count restored from a document comes without the count of finished
    // tasks; the share of successes never reads below nothing.
    const int succeeded = std::max(0, m_finishedCount - m_failedCount);
    const QString nextRun = nextRunText();
    const bool hasTasks = !m_tasks.empty();
    JobListWriter::Job job{m_name, m_enabled, triggerState(), nextRun, m_lastRun, succeeded, m_finishedCount};
    QString fields[4];
    for (const auto &trigger : m_triggers) {
        if (!trigger->isEnabled() || !trigger->isConditionTrigger())
            continue;
        job.waitsFor = trigger->typeKey();
        const char *names[] = {"ThresholdMark", "ThresholdSide", "Process", "Condition"};
        for (int i = 0; i < 4; ++i)
            fields[i] = trigger->storedField(QLatin1String(names[i]));
        job.thresholdMark = fields[0];
        job.thresholdSide = fields[1];
        job.process = fields[2];
        job.condition = fields[3];
        break;
    }
    job.recentResults = m_recentResults;
    job.lastUseId = m_lastUseId;
    job.quiet = !notifyOnFailure();
    JobListWriter::beginJob(out, job, hasTasks);
    for (const auto &task : m_tasks) {
        const QString path = task->storedField(QStringLiteral("Path"));
        const QString args = task->storedField(QStringLiteral("Args"));
        const QString processName = task->storedField(QStringLiteral("ProcessName"));
        JobListWriter::appendTask(out, {task->typeKey(), task->isEnabled(), task->isUsed(), task->lastExitCode(),
                                        task->isRunning(), task->lastUse(), task->lastUseSuccess(), task->isUsedUp(),
                                        path, args, processName});
    }
    JobListWriter::endJob(out, hasTasks);
}

TriggerBase *JobServer::trigger(int position) const
{
    return position >= 0 && position < triggerCount() ? m_triggers[size_t(position)].get() : nullptr;
}

TaskBase *JobServer::task(int position) const
{
    return position >= 0 && position < taskCount() ? m_tasks[size_t(position)].get() : nullptr;
}

void JobServer::toggle(int taskPosition)
{
    if (taskPosition < 0) {
        m_enabled = !m_enabled;
        ++m_statusRevision;
        emit modified();
        return;
    }
    if (TaskBase *target = task(taskPosition)) {
        target->toggle();
        emit modified();
    }
}

bool JobServer::removeTask(int taskPosition)
{
    if (!takeTask(taskPosition))
        return false;
    emit modified();
    return true;
}

std::unique_ptr<TaskBase> JobServer::takeTask(int taskPosition)
{
    if (!task(taskPosition))
        return nullptr;
    const auto it = m_tasks.begin() + taskPosition;
    std::unique_ptr<TaskBase> removed = std::move(*it);
    m_tasks.erase(it);
    ++m_statusRevision;
    removed->disconnect(this);
    // An in-order run keeps following the task it started; without it, the run is over.
    if (m_runPosition == taskPosition)
        m_runPosition = -1;
    else if (m_runPosition > taskPosition)
        --m_runPosition;
    return removed;
}

void JobServer::start(int taskPosition, const QString &startedBy)
{
    if (m_interrupted)
        return;
    UseRecorder::Origin cause;
    cause.startedBy = startedBy;
    if (taskPosition < 0) {
        m_runCause = cause;
        run();
        return;
    }
    if (TaskBase *target = task(taskPosition))
        startTask(*target, taskPosition, true, cause);
}

void JobServer::startTask(TaskBase &task, int position, bool alone, const UseRecorder::Origin &cause)
{
    UseRecorder::Origin origin = cause;
    origin.job = m_name;
    origin.task = position;
    task.setUseOrigin(origin);
    task.start(alone);
}

void JobServer::stop(int taskPosition)
{
    if (taskPosition >= 0) {
        if (TaskBase *target = task(taskPosition))
            target->stop();
        return;
    }
    forEachTask(&TaskBase::stop);
}

void JobServer::interrupt()
{
    m_interrupted = true;
    forEachTask(&TaskBase::interrupt);
}

void JobServer::forEachTask(void (TaskBase::*action)())
{
    // Over a snapshot: what one task does may remove another.
    QVarLengthArray<QPointer<TaskBase>, 16> snapshot;
    for (const auto &task : m_tasks)
        snapshot.append(task.get());
    for (const QPointer<TaskBase> &task : snapshot) {
        if (task)
            (task.data()->*action)();
    }
}

bool JobServer::hasRunningTasks() const
{
    return std::any_of(m_tasks.cbegin(), m_tasks.cend(), [](const auto &task) { return task->isRunning(); });
}

bool JobServer::hasProcessesLeft() const
{
    return std::any_of(m_tasks.cbegin(), m_tasks.cend(), [](const auto &task) { return task->hasProcessesLeft(); });
}

void JobServer::run()
{
    if (m_interrupted)
        return;
    m_failedCount = 0;
    m_finishedCount = 0;
    m_lastRun = Clock::current().now();
    ++m_statusRevision;
    // A task of an earlier run that ends from here on no longer leads anywhere, unless
    // this run starts it again.
    m_runPosition = -1;
    emit modified();

    if (m_runTasksInOrder) {
        advanceInOrder(0);
        return;
    }

    QPointer<JobServer> self(this);
    const UseRecorder::Origin cause = m_runCause;
    QVarLengthArray<QPointer<TaskBase>, 16> snapshot;
    for (const auto &task : m_tasks)
        snapshot.append(task.get());
    for (const QPointer<TaskBase> &task : snapshot) {
        if (!self)
            return;
        if (task && task->isEnabled()) {
            // Earlier tasks may have removed some: the position is the task's own now.
            const auto own = std::find_if(m_tasks.cbegin(), m_tasks.cend(),
                                          [&task](const auto &candidate) { return candidate.get() == task.data(); });
            startTask(*task, int(own - m_tasks.cbegin()), false, cause);
        }
    }
}

int JobServer::firstEnabledTask(int from) const
{
    for (int i = std::max(0, from); i < taskCount(); ++i) {
        if (m_tasks[size_t(i)]->isEnabled())
            return i;
    }
    return -1;
}

void JobServer::advanceInOrder(int position)
{
    m_advanceFrom = position;
    m_advancePending = true;
    if (m_advancing)
        return; // the loop below is on the stack and takes it from here

    m_advancing = true;
    QPointer<JobServer> self(this);
    while (m_advancePending) {
        m_advancePending = false;
        const int next = firstEnabledTask(m_advanceFrom);
        m_runPosition = next;
        if (next < 0)
            break;
        // A synchronous task finishes inside start(); onTaskFinished then asks for the next one.
        startTask(*m_tasks[size_t(next)], next, false, m_runCause);
        if (!self)
            return;
    }
    m_advancing = false;
}

PassPlan JobServer::evaluate(const EvaluationContext &context)
{
    PassPlan plan;
    if (!m_enabled)
        return plan;
    // A firing runs tasks and writes log lines inside check(); the trigger list itself
    // only changes when the job is rebuilt, which the generation shows. Whatever a firing
    // changes announces itself, and the next pass plans anew.
    bool destroyed = false;
    bool *const outerFlag = std::exchange(m_destroyedFlag, &destroyed);
    const quint64 generation = m_triggerGeneration;
    const size_t count = m_triggers.size();
    for (size_t i = 0; i < count; ++i) {
        TriggerBase &trigger = *m_triggers[i];
        trigger.check(context);
        if (destroyed) {
            if (outerFlag)
                *outerFlag = true;
            return plan;
        }
        if (generation != m_triggerGeneration)
            break;
        plan.add(trigger, context);
    }
    m_destroyedFlag = outerFlag;
    return plan;
}

void JobServer::onTrigger()
{
    if (auto *source = qobject_cast<TriggerBase *>(sender()); source && isOwn(source))
        handleTrigger(source);
}

void JobServer::onTaskFinished(int exitCode)
{
    Q_UNUSED(exitCode); // the task's own record is what counts
    if (auto *source = qobject_cast<TaskBase *>(sender()); source && isOwn(source))
        handleTaskFinished(source);
}

bool JobServer::isOwn(const TriggerBase *trigger) const
{
    return std::any_of(m_triggers.cbegin(), m_triggers.cend(),
                       [trigger](const auto &own) { return own.get() == trigger; });
}

bool JobServer::isOwn(const TaskBase *task) const
{
    return std::any_of(m_tasks.cbegin(), m_tasks.cend(), [task](const auto &own) { return own.get() == task; });
}

void JobServer::handleTrigger(TriggerBase *source)
{
    if (!m_enabled || !source->isEnabled())
        return;
    EventLog::instance().addLine(QStringLiteral("Trigger event \u00b4%1\u00b4 in \u00b4%2\u00b4")
                                     .arg(source->typeKey(), EventLog::oneLine(m_name)));
    m_runCause = UseRecorder::Origin();
    m_runCause.triggerKind = source->typeKey();
    const auto own = std::find_if(m_triggers.cbegin(), m_triggers.cend(),
                                  [source](const auto &trigger) { return trigger.get() == source; });
    m_runCause.triggerIndex = own == m_triggers.cend() ? -1 : int(own - m_triggers.cbegin());
    run();
}

void JobServer::handleTaskFinished(TaskBase *source)
{
    // A use fails when the task says so: a program that could not start fails although
    // it has no exit code, and a program that exits with its RetS code succeeds.
    if (!source->lastUseSuccess())
        ++m_failedCount;
    ++m_finishedCount;
    ++m_statusRevision;
    noteRecentUse(*source);
    EventLog &log = EventLog::instance();
    const TaskBase::Cutoff cutoff = source->cutoff();
    if (cutoff != TaskBase::Cutoff::None) {
        const QString how = cutoff == TaskBase::Cutoff::TimeLimit ? QStringLiteral("ended by its time limit")
                                                                  : QStringLiteral("ended because the service stopped");
        log.addLine(QStringLiteral("Task \u00b4%1\u00b4 in \u00b4%2\u00b4 %3").arg(source->typeKey(), m_name, how));
    }
    QString line = QStringLiteral("Task finished \u00b4%1\u00b4 in \u00b4%2\u00b4 [0x%3]")
                       .arg(source->typeKey(), m_name, exitCodeHex(source->lastExitCode()));
    const QString account = source->runAsAccount();
    if (!account.isEmpty())
        line += QStringLiteral(" as \u00b4%1\u00b4").arg(account);
    log.addLine(line);

    if (source->startedAlone() || m_interrupted)
        return;
    if (m_runTasksInOrder && m_runPosition >= 0 && m_runPosition < taskCount() &&
        m_tasks[size_t(m_runPosition)].get() == source)
        advanceInOrder(m_runPosition + 1);
}

void JobServer::setRecentUses(const QString &results, qint64 lastUseId)
{
    m_recentResults = results.right(JobStatus::MaxRecentResults);
    m_lastUseId = lastUseId;
    ++m_statusRevision;
}

void JobServer::noteRecentUse(const TaskBase &task)
{
    const quint64 record = task.endedRecord();
    if (!UseRecorder::isKept(record))
        return;
    if (m_recentResults.size() >= JobStatus::MaxRecentResults)
        m_recentResults.remove(0, m_recentResults.size() - JobStatus::MaxRecentResults + 1);
    m_recentResults += task.lastUseSuccess() ? QLatin1Char('1') : QLatin1Char('0');
    m_lastUseId = qint64(record);
}
