#include "core/Core.h"

#include "base/AtomicFile.h"
#include "base/Clock.h"
#include "base/EventLog.h"
#include "base/SafeFile.h"
#include "core/ConnectionServer.h"
#include "core/DataPaths.h"
#include "core/FailureWatch.h"
#include "core/FolderCheck.h"
#include "core/OnFailureRunner.h"
#include "core/RequestHandler.h"
#include "history/UseHistory.h"
#include "jobs/JobRegistry.h"
#include "jobs/JobServer.h"
#include "metrics/MetricsExporter.h"
#include "monitor/UsageMonitor.h"
#include "platform/ProcessSnapshot.h"
#include "platform/SleepWatch.h"
#include "platform/WallClockWatch.h"
#include "protocol/JobStatus.h"
#include "tasks/TaskRunProgram.h"
#include "triggers/EvaluationContext.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <cstring>
#include <malloc.h>
#include <unistd.h>

namespace {

constexpr qint64 kMaxSettingsFileSize = 1024 * 1024;
constexpr int EndProgramsMarginMs = 2000;

} // namespace

Core::Core(QObject *parent)
    : QObject(parent), m_dataFolder(DataPaths::dataFolder()), m_runtimeFolder(DataPaths::runtimeFolder()),
      m_history(std::make_unique<UseHistory>()), m_failureWatch(std::make_unique<FailureWatch>()),
      m_registry(std::make_unique<JobRegistry>()), m_onFailure(std::make_unique<OnFailureRunner>(*m_registry)),
      m_metrics(std::make_unique<MetricsExporter>(*m_registry, m_history.get())),
      m_processes(std::make_unique<ProcessSnapshot>()),
      m_handler(std::make_unique<RequestHandler>(*m_registry, m_config)),
      m_server(std::make_unique<ConnectionServer>(m_config))
{
    RequestHandler *handler = m_handler.get();
    handler->setHistory(m_history.get());
    connect(m_failureWatch.get(), &FailureWatch::useFailed, m_onFailure.get(), &OnFailureRunner::onUseFailed);
    connect(m_failureWatch.get(), &FailureWatch::useFinished, m_metrics.get(), &MetricsExporter::useEnded);
    m_server->setRequestHandler(
        [handler](const Request &request, ClientIdentity &client) { return handler->handle(request, client); });
    connect(handler, &RequestHandler::settingsChanged, this, &Core::onSettingsChanged);
    ConnectionServer *server = m_server.get();
    m_metrics->setServiceFigures([server] {
        return MetricsSnapshot::Service{server->isClientConnected() ? 1 : 0, server->failedLogins()};
    });
    handler->setPortChange([server](int port, QString *error) {
        const bool moved = server->listenTcp(port);
        *error = server->tcpError();
        return moved;
    });
    // One shot at a time, each planned by the pass before; precise, because a sleep until
    // a firing window must not end after the window has closed.
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(HeartbeatMs);
    connect(&m_timer, &QTimer::timeout, this, &Core::onTimeOut);
    connect(m_server.get(), &ConnectionServer::clientConnectedChanged, this, &Core::onClientConnectedChanged);
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(SaveDelayMs);
    connect(&m_saveTimer, &QTimer::timeout, this, &Core::onSaveTimer);
    m_retryTimer.setSingleShot(true);
    m_retryTimer.setInterval(SaveRetryMs);
    connect(&m_retryTimer, &QTimer::timeout, this, &Core::onSaveTimer);
}

Core::~Core()
{
    m_timer.stop();
    m_saveTimer.stop();
    m_retryTimer.stop();
    disconnect(m_server.get(), nullptr, this, nullptr);
    if (!m_started)
        return;
    EventLog &log = EventLog::instance();
    // Nothing asks for work any more: no client, no pass, no timed save.
    m_server->closeListeners();
    const MetricsSnapshot::Service lastFigures{0, m_server->failedLogins()};
    m_metrics->setServiceFigures([lastFigures] { return lastFigures; });
    m_server.reset();
    m_handler.reset();
    disconnect(m_registry.get(), nullptr, this, nullptr);
    disconnect(&log, nullptr, this, nullptr);
    // The programs end before the save, so that what is saved is how they ended.
    endPrograms();
    log.addLine(QStringLiteral("Server Shutdown ++"));
    m_settingsDirty = m_jobsDirty = m_logDirty = true;
    saveNow();
    m_metrics->writeStopped();
    m_metrics.reset();
    m_onFailure.reset();
    m_registry.reset();
    if (UseRecorder::installed() == m_failureWatch.get())
        UseRecorder::install(nullptr);
    m_history->close();
    if (m_folderUsable)
        log.saveCurrentDay();
}

void Core::endPrograms()
{
    // What a use cut off by the stop would start is never started.
    m_onFailure->interrupt();
    m_registry->interruptPrograms();
    // A program that ignores SIGTERM gets SIGKILL after the grace; one stuck in the
    // kernel even then must not keep the service from saving.
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.start(TaskRunProgram::killDelayMs() + EndProgramsMarginMs);
    // The programs report their ends through the event loop, and so does the ending of
    // what they started: nothing of theirs may outlive the service's exit. Not a loop of
    // its own: a second signal quits loops, and must not cut the wait short.
    while ((m_registry->hasRunningTasks() || m_registry->hasProcessesLeft() || m_onFailure->hasProcessesLeft()) &&
           deadline.isActive())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

bool Core::startUp()
{
    m_started = false;
    // Before anything is read: files that others could have planted are never trusted.
    m_error = checkFolders();
    if (!m_error.isEmpty())
        return false;
    if (!m_dataFolder.isEmpty() && SafeFile::makeFolder(m_dataFolder)) {
        // Job files run programs as this service's user and the settings hold the password
        // hash: nobody else may read or change them.
        QFile::setPermissions(m_dataFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // The lock comes before anything is read or written, so two services can never
        // save over each other's files.
        if (!m_lock.acquire(DataPaths::lockFile(m_dataFolder))) {
            m_error = m_lock.isHeldElsewhere()
                          ? QStringLiteral("Data folder %1 is in use: %2").arg(m_dataFolder, m_lock.errorString())
                          : QStringLiteral("Data folder %1 cannot be used: %2").arg(m_dataFolder, m_lock.errorString());
            return false;
        }
        // Nothing could be saved: say so now rather than lose every change later.
        if (::access(QFile::encodeName(m_dataFolder).constData(), W_OK) != 0) {
            m_error = QStringLiteral("Data folder %1 cannot be used: %2")
                          .arg(m_dataFolder, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        m_folderUsable = true;
    }

    UsageMonitor &monitor = UsageMonitor::instance();
    monitor.initialise();
    if (m_primeMonitor) {
        // Rates need earlier samples; the detected bandwidth is needed by the settings.
        for (int i = 0; i < 4; ++i) {
            QThread::msleep(50);
            monitor.sample();
        }
    }

    EventLog &log = EventLog::instance();
    log.setLogsFolder(DataPaths::logsFolder(m_dataFolder));
    log.setCurrentDate(Clock::current().now().date());
    log.loadCurrentDay();
    // A crash before the end of a day left that day in its journal; the day's own file gets it.
    if (m_folderUsable)
        log.mergeLeftoverJournals();
    log.addLine(QStringLiteral("Server Start up ++"));
    log.resetPending();

    // Outside the data folder, which only the service may enter, when the runtime folder is
    // the service's and checked: a program for a failure may run as another account.
    m_onFailure->setOutputFolder(m_listen && !m_runtimeFolder.isEmpty() ? m_runtimeFolder + QLatin1String("/on-failure")
                                 : m_dataFolder.isEmpty()               ? QString()
                                                                        : m_dataFolder + QLatin1String("/on-failure"));
    if (m_folderUsable) {
        loadSettingsAndJobs();
        releaseFreedMemory();
        log.setKeepDays(m_config.keepLogDays);
        removeExpiredLogs();
        openHistory();
        seedRecentUses();
    } else
        log.addLine(QStringLiteral("Server could not create data folder: ") + m_dataFolder);
    // Failures are told of whether or not the history keeps the uses.
    UseRecorder::install(m_failureWatch.get());
    reportInterruptedUses();

    connect(m_registry.get(), &JobRegistry::modified, this, &Core::onJobsModified);
    connect(&log, &EventLog::changed, this, &Core::onLogChanged);
    if (m_wallClockWatch)
        connect(m_wallClockWatch, &WallClockWatch::wallClockSet, this, &Core::passNow);
    if (m_sleepWatch)
        connect(m_sleepWatch, &SleepWatch::resumed, this, &Core::passNow);
    // The primed figures are as good as a first sample; without priming, the first pass
    // that needs them starts the rates.
    m_samplingUsage = m_primeMonitor;
    m_started = true;
    m_metrics->setPath(m_config.metricsFile);
    m_timer.start();
    if (m_listen) {
        m_server->listenTcp(m_config.portTcp);
        m_server->listenLocal(m_runtimeFolder);
    }
    scheduleSave();
    m_logDirty = true;
    return true;
}

void Core::loadSettingsAndJobs()
{
    UsageMonitor &monitor = UsageMonitor::instance();
    const QString settingsFile = DataPaths::settingsFile(m_dataFolder);
    const SafeFile::Content settings = SafeFile::read(settingsFile, kMaxSettingsFileSize);
    if (settings.status == SafeFile::Status::Missing) {
        monitor.setAdjustedBandwidthKbit(monitor.detectedBandwidthKbit());
    } else if (settings.ok() && m_config.parse(settings.bytes)) {
        const quint64 kbit = m_config.bandwidthAdjustmentKbit;
        monitor.setAdjustedBandwidthKbit(kbit > 0 ? qint64(kbit) : monitor.detectedBandwidthKbit());
    } else {
        // Unreadable settings get defaults; keep the file for the user before it is overwritten.
        // What is no regular file (a link, a FIFO) is moved aside without being opened.
        const QString kept = settingsFile + QLatin1String(".rejected");
        if (settings.ok())
            AtomicFile::write(kept, settings.bytes);
        else if (SafeFile::removeTree(kept))
            ::rename(QFile::encodeName(settingsFile).constData(), QFile::encodeName(kept).constData());
        EventLog::instance().addLine(QStringLiteral("Settings file unreadable, defaults in use; kept as ") + kept);
    }

    m_store = std::make_unique<JobStore>(DataPaths::jobsFolder(m_dataFolder));
    const QList<JobStore::Entry> entries = m_store->load();
    for (const JobStore::Entry &entry : entries) {
        if (!entry.readable || !m_registry->create(entry.text)) {
            m_store->keepRejected(entry.fileName);
            EventLog::instance().addLine(QStringLiteral("Job file rejected: %1, kept in %2")
                                             .arg(entry.fileName, m_store->rejectedFolder()));
        }
    }
    EventLog::instance().addLine(QStringLiteral("Jobs found: %1").arg(entries.size()));
}

void Core::seedRecentUses()
{
    if (!m_history->isOpen())
        return;
    for (int i = 0; i < m_registry->count(); ++i) {
        JobServer *job = m_registry->job(i);
        const UseHistory::RecentUses recent = m_history->recentUses(job->name(), int(JobStatus::MaxRecentResults));
        job->setRecentUses(recent.results, recent.lastUseId);
    }
}

void Core::openHistory()
{
    UseHistory &history = *m_history;
    history.setLimits(m_config.historyUsesPerJob, m_config.historyDays, m_config.historyMegabytes);
    // Without a history the jobs run all the same, unrecorded.
    if (history.open(DataPaths::historyFolder(m_dataFolder))) {
        m_failureWatch->setHistory(&history);
        m_onFailure->setHistory(&history);
    } else {
        EventLog::instance().addLine(QStringLiteral("Run history cannot be kept in ") +
                                     DataPaths::historyFolder(m_dataFolder));
    }
}

void Core::reportInterruptedUses()
{
    for (const UseRecord &use : m_history->takeInterrupted()) {
        FailedUse failed;
        failed.job = use.job;
        failed.task = use.task;
        failed.taskKind = use.taskKind;
        failed.account = use.account;
        failed.reason = use.reason;
        failed.use = use.id;
        failed.startMs = use.startMs;
        failed.endMs = use.endMs.value_or(use.startMs);
        m_failureWatch->report(failed);
    }
}

QString Core::checkFolders() const
{
    if (m_dataFolder.isEmpty())
        return QString();
    const uid_t account = ::geteuid();
    const QList<std::pair<QString, QString>> folders{
        {QStringLiteral("Data folder"), m_dataFolder},
        {QStringLiteral("Jobs folder"), DataPaths::jobsFolder(m_dataFolder)},
        {QStringLiteral("Logs folder"), DataPaths::logsFolder(m_dataFolder)},
        {QStringLiteral("History folder"), DataPaths::historyFolder(m_dataFolder)},
        {QStringLiteral("Runtime folder"), m_listen ? m_runtimeFolder : QString()},
    };
    for (const auto &[label, path] : folders) {
        const QString problem = path.isEmpty() ? QString() : FolderCheck::problem(label, path, account);
        if (!problem.isEmpty())
            return problem;
    }
    return QString();
}

ServerConfig &Core::mutableConfig()
{
    onSettingsChanged();
    return m_config;
}

void Core::onSettingsChanged()
{
    m_settingsDirty = true;
    scheduleSave();
    // A shorter keep applies now, not at the next day.
    EventLog &log = EventLog::instance();
    if (m_started && m_folderUsable && log.keepDays() != m_config.keepLogDays) {
        log.setKeepDays(m_config.keepLogDays);
        removeExpiredLogs();
    }
    UseHistory &history = *m_history;
    if (history.usesPerJob() != m_config.historyUsesPerJob || history.days() != m_config.historyDays ||
        history.megabytes() != m_config.historyMegabytes) {
        history.setLimits(m_config.historyUsesPerJob, m_config.historyDays, m_config.historyMegabytes);
        history.pruneEveryJob();
        history.prune();
    }
    if (m_started)
        m_metrics->setPath(m_config.metricsFile);
}

void Core::removeExpiredLogs()
{
    m_logsKeptFrom = Clock::current().now().date();
    // Uses age out by the day as well, even when no use ends to make room.
    m_history->prune();
    m_onFailure->removeExpiredOutput();
    const int removed = EventLog::instance().removeExpiredDays();
    if (removed > 0)
        qDebug().noquote() << QStringLiteral("Removed %1 event log files older than %2 days")
                                  .arg(removed)
                                  .arg(EventLog::instance().keepDays());
}

void Core::onTimeOut()
{
    // Nobody reads the figures between a client's visits unless a usage trigger does;
    // /proc and /sys are read only then.
    const bool sampleUsage = m_clientConnected || m_plan.needsUsage;
    UsageMonitor &monitor = UsageMonitor::instance();
    if (sampleUsage && !m_samplingUsage) {
        monitor.restartRates();
        monitor.sample();
    } else if (sampleUsage) {
        // An answer may have sampled just now; a second sample right after it would be noise.
        monitor.sampleIfOlderThan(UsageMonitor::MinIntervalMs);
    }
    m_samplingUsage = sampleUsage;
    m_processes->reset();
    EvaluationContext context = EvaluationContext::fromClock();
    context.usage = &monitor;
    context.processes = m_processes.get();
    m_inPass = true;
    m_plan = m_registry->evaluate(context);
    m_inPass = false;
    // The pass at a day's end (there is one, however long the service sleeps) lets the
    // oldest day file go.
    if (m_folderUsable && context.today != m_logsKeptFrom)
        removeExpiredLogs();
    planNextPass(context);
}

void Core::planNextPass(const EvaluationContext &context)
{
    // A client or a watching trigger wants a pass every heartbeat; a time trigger due
    // sooner gets a pass at its moment all the same, not at the heartbeat after it.
    qint64 delay = std::min<qint64>(m_plan.msUntilDue, HeartbeatMs);
    if (!m_clientConnected && !m_plan.watchesMachine) {
        // Targets are planned per calendar day, and a change of zone moves them without
        // setting the clock: a pass at the day's end picks that up.
        const QDateTime midnight(context.today.addDays(1), QTime(0, 0));
        const qint64 toMidnight = midnight.isValid() ? midnight.toMSecsSinceEpoch() - context.nowMs : HeartbeatMs;
        delay = std::min(m_plan.msUntilDue, toMidnight);
    }
    // The plan counts from the pass's instant; a long pass has used some of it already.
    delay -= std::max<qint64>(0, Clock::current().monotonicMs() - context.monotonicMs);
    delay = std::clamp<qint64>(delay, 0, std::numeric_limits<int>::max());
    // A trigger that stays due after its check would otherwise keep the processor
    // busy; the heartbeat is the most it gets then.
    if (delay > 0)
        m_immediatePasses = 0;
    else if (++m_immediatePasses > MaxImmediatePasses)
        delay = HeartbeatMs;
    m_nextPassDelayMs = int(delay);
    // The clocks of the plan are read in whole milliseconds, cut short: a timer of exactly
    // the plan may end up to a millisecond before the moment, and the pass then finds it
    // not yet due and sleeps once more. Rounded up, the first pass is the one.
    if (m_started)
        m_timer.start(delay > 0 && delay < std::numeric_limits<int>::max() ? m_nextPassDelayMs + 1 : m_nextPassDelayMs);
}

void Core::passNow()
{
    // A pass under way plans when it ends, with whatever changed meanwhile.
    if (m_inPass || !m_started)
        return;
    m_nextPassDelayMs = 0;
    m_immediatePasses = 0;
    m_timer.start(0);
}

void Core::onClientConnectedChanged(bool connected)
{
    m_clientConnected = connected;
    // A client sees fresh figures and countdowns at once; a client leaving lets the
    // next pass plan a sleep, and the job list kept for its refreshes goes.
    if (connected)
        passNow();
    else
        m_registry->releaseJobListTexts();
}

void Core::onJobsModified()
{
    m_jobsDirty = true;
    scheduleSave();
    // A new or edited trigger may be due before the planned pass.
    if (!m_clientConnected && !m_plan.watchesMachine)
        passNow();
}

void Core::onLogChanged()
{
    m_logDirty = true;
    scheduleSave();
}

void Core::scheduleSave()
{
    // Not restarted by further changes: a steady stream of changes still saves every second.
    if (m_started && !m_saveTimer.isActive())
        m_saveTimer.start();
}

void Core::onSaveTimer()
{
    saveNow();
}

void Core::saveNow()
{
    m_saveTimer.stop();
    m_retryTimer.stop();
    if (!m_folderUsable)
        return;
    // What could not be written stays to be written: nothing accepted is dropped because
    // the disk was full for a moment.
    bool settingsSaved = true;
    bool jobsSaved = true;
    bool logSaved = true;
    if (m_settingsDirty) {
        settingsSaved = saveSettings();
        m_settingsDirty = !settingsSaved;
    }
    if (m_jobsDirty && m_registry && m_store) {
        QStringList documents;
        documents.reserve(m_registry->count());
        for (int i = 0; i < m_registry->count(); ++i)
            documents.append(m_registry->jobDocument(i));
        jobsSaved = m_store->save(documents);
        m_jobsDirty = !jobsSaved;
        documents.clear();
        releaseFreedMemory();
    }
    if (m_logDirty) {
        // New lines are appended; the day file is written whole at shutdown and day change.
        logSaved = EventLog::instance().flush();
        m_logDirty = !logSaved;
    }
    reportSave(QStringLiteral("the settings"), settingsSaved, m_settingsSaveFailing);
    reportSave(QStringLiteral("the jobs"), jobsSaved, m_jobsSaveFailing);
    reportSave(QStringLiteral("the event log"), logSaved, m_logSaveFailing);
    if (m_started && (m_settingsDirty || m_jobsDirty || m_logDirty))
        m_retryTimer.start();
}

void Core::reportSave(const QString &what, bool saved, bool &failing)
{
    if (saved == !failing)
        return;
    failing = !saved;
    // The line reaches the connected client even while the disk refuses it.
    if (failing)
        EventLog::instance().addLine(QStringLiteral("Could not save %1 in %2, trying again").arg(what, m_dataFolder));
    else
        EventLog::instance().addLine(QStringLiteral("Saved %1 again").arg(what));
}

void Core::releaseFreedMemory()
{
    // Loading and saving build every document as text once; hand that memory back
    // instead of keeping the peak for the life of the service.
    ::malloc_trim(0);
}

bool Core::saveSettings()
{
    const qint64 adjusted = UsageMonitor::instance().adjustedBandwidthKbit();
    return AtomicFile::write(DataPaths::settingsFile(m_dataFolder), m_config.toXml(quint64(qMax<qint64>(adjusted, 0))));
}
