#include "jobs/JobRegistry.h"

#include "base/EventLog.h"
#include "protocol/JobListWriter.h"
#include "jobs/JobServer.h"
#include "protocol/JobDocument.h"
#include "tasks/TaskBase.h"
#include "triggers/EvaluationContext.h"

#include <QPointer>

#include <algorithm>

JobRegistry::JobRegistry(QObject *parent) : QObject(parent) {}

JobRegistry::~JobRegistry()
{
    // Jobs go first, while the list they are in still exists.
    while (!m_jobs.empty())
        m_jobs.pop_back();
}

std::unique_ptr<JobServer> JobRegistry::makeJob() const
{
    return std::make_unique<JobServer>();
}

void JobRegistry::adopt(JobServer *job)
{
    job->setRegistrySerial(m_nextSerial++);
    connect(job, &JobServer::modified, this, &JobRegistry::modified);
}

QString JobRegistry::uniqueName(QString candidate) const
{
    const QStringList taken = names();
    while (taken.contains(candidate, Qt::CaseSensitive))
        candidate += QLatin1Char('#');
    return candidate;
}

bool JobRegistry::create(const QString &text)
{
    std::unique_ptr<JobServer> job = makeJob();
    if (!job->fromXml(text))
        return false;
    job->setName(uniqueName(job->name()));
    adopt(job.get());
    m_jobs.push_back(std::move(job));
    ++m_listGeneration;
    emit modified();
    return true;
}

bool JobRegistry::replace(const QString &text, int *position)
{
    const std::optional<JobDocument> document = JobDocument::parse(text);
    if (!document)
        return false;
    const QString oldName = document->oldName;

    auto old = m_jobs.begin();
    while (old != m_jobs.end() && (*old)->name() != oldName)
        ++old;
    if (old == m_jobs.end())
        return false;

    std::unique_ptr<JobServer> job = makeJob();
    job->fromDocument(*document);
    if (job->name() != oldName)
        job->setName(uniqueName(job->name()));
    adopt(job.get());
    // The job's history stays attached through an edit or a rename; so does what it shows of it.
    job->setRecentUses((*old)->recentResults(), (*old)->lastUseId());
    // An edit must not silently cancel an alarm that is to wake the machine: a wake-up task
    // of the new job that would set the same alarm takes it over.
    JobServer &previous = **old;
    for (int i = 0; i < previous.taskCount(); ++i) {
        TaskBase *oldTask = previous.task(i);
        if (!oldTask->wakeAlarm().isValid())
            continue;
        for (int j = 0; j < job->taskCount(); ++j) {
            if (job->task(j)->takeOverWakeAlarm(*oldTask))
                break;
        }
    }
    logCancelledWakeAlarms(previous);
    // The old job (and a program one of its tasks runs) ends after the new one holds its place.
    if (position)
        *position = int(old - m_jobs.begin());
    std::unique_ptr<JobServer> replaced = std::exchange(*old, std::move(job));
    ++m_listGeneration;
    replaced.reset();
    emit modified();
    return true;
}

QString JobRegistry::jobDocument(int position) const
{
    JobServer *target = job(position);
    return target ? target->toXml() : QString();
}

QString JobRegistry::jobListText() const
{
    QString out;
    qsizetype taskCount = 0;
    for (const auto &job : m_jobs)
        taskCount += job->taskCount();
    out.reserve(32 + qsizetype(m_jobs.size()) * 160 + taskCount * 110);
    JobListWriter::beginList(out);
    for (const auto &job : m_jobs)
        job->appendStatus(out);
    JobListWriter::endList(out);
    return out;
}

void JobRegistry::releaseJobListTexts() const
{
    for (const auto &job : m_jobs)
        job->releaseStatusText();
}

void JobRegistry::start(int position, int taskPosition, const QString &startedBy)
{
    if (JobServer *target = job(position))
        target->start(taskPosition, startedBy);
}

void JobRegistry::interruptPrograms()
{
    for (const auto &job : m_jobs)
        job->interrupt();
}

bool JobRegistry::hasRunningTasks() const
{
    return std::any_of(m_jobs.cbegin(), m_jobs.cend(), [](const auto &job) { return job->hasRunningTasks(); });
}

bool JobRegistry::hasProcessesLeft() const
{
    return std::any_of(m_jobs.cbegin(), m_jobs.cend(), [](const auto &job) { return job->hasProcessesLeft(); });
}

void JobRegistry::stop(int position, int taskPosition)
{
    if (JobServer *target = job(position))
        target->stop(taskPosition);
}

void JobRegistry::toggle(int position, int taskPosition)
{
    if (JobServer *target = job(position))
        target->toggle(taskPosition);
}

void JobRegistry::logCancelledWakeAlarm(const TaskBase &task, const QString &jobName)
{
    const QDateTime alarm = task.wakeAlarm();
    if (alarm.isValid())
        EventLog::instance().addLine(QStringLiteral("Wake-up alarm of %1 cancelled in \u00b4%2\u00b4")
                                         .arg(alarm.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), jobName));
}

void JobRegistry::logCancelledWakeAlarms(const JobServer &job)
{
    for (int i = 0; i < job.taskCount(); ++i)
        logCancelledWakeAlarm(*job.task(i), job.name());
}

void JobRegistry::remove(int position, int taskPosition)
{
    // Whatever is removed is destroyed once the lock is gone: ending a running program
    // takes a moment, and nothing it sets off may find the lock held.
    std::unique_ptr<JobServer> removedJob;
    std::unique_ptr<TaskBase> removedTask;
    {
        QMutexLocker locker(&m_lock);
        if (position < 0 || position >= count())
            return;
        if (taskPosition < 0) {
            const auto it = m_jobs.begin() + position;
            removedJob = std::move(*it);
            m_jobs.erase(it);
            ++m_listGeneration;
            removedJob->disconnect(this);
        } else {
            removedTask = m_jobs[size_t(position)]->takeTask(taskPosition);
        }
    }
    const bool changed = removedJob || removedTask;
    if (removedJob)
        logCancelledWakeAlarms(*removedJob);
    if (removedTask)
        logCancelledWakeAlarm(*removedTask, m_jobs[size_t(position)]->name());
    removedJob.reset();
    removedTask.reset();
    if (changed)
        emit modified();
}

QStringList JobRegistry::names() const
{
    QStringList result;
    result.reserve(count());
    for (const auto &job : m_jobs)
        result.append(job->name());
    return result;
}

JobServer *JobRegistry::job(int position) const
{
    return position >= 0 && position < count() ? m_jobs[size_t(position)].get() : nullptr;
}

PassPlan JobRegistry::evaluate(const EvaluationContext &context)
{
    PassPlan plan;
    const quint64 generation = m_listGeneration;
    const quint64 firstNewSerial = m_nextSerial;
    ++m_passes;
    for (size_t i = 0; i < m_jobs.size(); ++i) {
        JobServer &job = *m_jobs[i];
        job.setLastPass(m_passes);
        if (!job.isEnabled())
            continue;
        const PassPlan jobPlan = job.evaluate(context);
        plan.msUntilDue = std::min(plan.msUntilDue, jobPlan.msUntilDue);
        plan.watchesMachine = plan.watchesMachine || jobPlan.watchesMachine;
        plan.needsUsage = plan.needsUsage || jobPlan.needsUsage;
        if (generation != m_listGeneration)
            return evaluateRest(context, firstNewSerial, plan);
    }
    return plan;
}

PassPlan JobRegistry::evaluateRest(const EvaluationContext &context, quint64 firstNewSerial, PassPlan plan)
{
    // A firing added, replaced or removed jobs: rare, so this path may take its time. The
    // jobs of the list as the pass found it that it has not reached yet get their turn; a
    // job that has gone does not, and one that came meanwhile waits for the next pass,
    // which the change asks for and which plans with the list as it now is.
    std::vector<QPointer<JobServer>> rest;
    for (const auto &job : m_jobs) {
        if (job->registrySerial() < firstNewSerial && job->lastPass() != m_passes)
            rest.emplace_back(job.get());
    }
    for (const QPointer<JobServer> &job : rest) {
        if (!job || job->lastPass() == m_passes)
            continue;
        job->setLastPass(m_passes);
        if (job->isEnabled())
            job->evaluate(context);
    }
    plan.msUntilDue = 0;
    return plan;
}
