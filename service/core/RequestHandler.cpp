/*
 * Turns one decoded client request into its effects on the job registry, the settings or the
 * history, and into the answer lines to send back (often none). handle() dispatches on the message
 * type. Job actions, creations, replacements and settings changes are logged through logChange
 * together with who made them. refresh() samples the usage figures and sends them with the job
 * list, cut to fit one frame, and the pending event log lines. A settings update takes each value
 * that is present and settable, tries a new TCP port through the port-change callback, logs only
 * what really changed and then emits settingsChanged.
 */
#include "core/RequestHandler.h"

#include "base/EventLog.h"
#include "core/ChangeSet.h"
#include "core/ClientIdentity.h"
#include "core/ServerConfig.h"
#include "history/UseHistory.h"
#include "jobs/JobRegistry.h"
#include "jobs/JobServer.h"
#include "monitor/UsageMonitor.h"
#include "platform/ProcessSnapshot.h"
#include "tasks/TaskBase.h"
#include "common/FrameCodec.h"
#include "protocol/HistoryMessages.h"
#include "protocol/JobListWriter.h"
#include "protocol/LogRetention.h"
#include "protocol/MetricsFilePath.h"
#include "protocol/MessageType.h"
#include "protocol/Request.h"
#include "protocol/ResponseBuilder.h"

#include <QDebug>

namespace {

QString quoted(const QString &name)
{
    return QStringLiteral("\u00b4%1\u00b4").arg(name);
}

} // namespace

RequestHandler::RequestHandler(JobRegistry &registry, ServerConfig &config, QObject *parent)
    : QObject(parent), m_registry(registry), m_config(config)
{
}

QStringList RequestHandler::handle(const Request &request, ClientIdentity &client)
{
    JobRegistry &registry = m_registry;
    const QString &type = request.type;
    const auto top = [&] { return request.top; };
    const auto sub = [&] { return request.sub; };
    const auto isJob = [&](int position) { return position >= 0 && position < registry.count(); };

    if (type == MessageType::Refresh)
        return refresh(request.windowMs);
    // Job actions never answer. One whose position lies outside the registry is dropped without a
    // log line.
    if (type == MessageType::Start || type == MessageType::Stop || type == MessageType::ToggleStatus ||
        type == MessageType::Remove) {
        if (isJob(top()))
            actOnJob(type, top(), sub(), client);
        return {};
    }
    if (type == MessageType::Create) {
        // A created job is appended, so its name is read from the last position.
        if (registry.create(request.jobText))
            logChange(QStringLiteral("Job %1 created").arg(quoted(registry.job(registry.count() - 1)->name())), client);
    } else if (type == MessageType::Replace) {
        // The names are taken before replacing, so the old name at the replaced position is still
        // known. A rename moves the job's history to the new name.
        const QStringList namesBefore = registry.names();
        int position = -1;
        if (registry.replace(request.jobText, &position)) {
            const QString oldName = namesBefore.value(position);
            const QString newName = registry.job(position)->name();
            if (m_history && newName != oldName)
                m_history->jobRenamed(oldName, newName);
            logChange(newName == oldName ? QStringLiteral("Job %1 replaced").arg(quoted(oldName))
                                         : QStringLiteral("Job %1 replaced with %2").arg(quoted(oldName), quoted(newName)),
                      client);
        }
    } else if (type == MessageType::Edit) {
        const int position = top();
        // An edit of an unknown position answers with an empty document rather than with nothing.
        const QString document = isJob(position) ? registry.jobDocument(position) : QString();
        return {ResponseBuilder::edit(sub(), document)};
    } else if (type == MessageType::ClientInfo) {
        // What a client says about itself goes into the log and into "Occupied" answers to
        // others: one short line each, whatever it sent.
        client.setClaim(request.user, request.host, request.program);
        // Every command-line call connects: the log would fill with it. It goes to the
        // service's own debug output, naming the account as the kernel tells it.
        if (client.isCommandLine())
            qDebug().noquote() << client.changedBy() + QLatin1String(" has connected to the server");
        else
            EventLog::instance().addLine(client.claimedId() + QLatin1String(" has connected to the server"));
    } else if (type == MessageType::RefreshProcList) {
        return {ResponseBuilder::processList(ProcessSnapshot::runningProcessList())};
    } else if (type == MessageType::Settings) {
        return {settings()};
    } else if (type == MessageType::UpdateSettings) {
        updateSettings(request, client);
    } else if (type == MessageType::History) {
        return {history(request)};
    } else if (type == MessageType::Apply) {
        // The change set is applied with the client named as its author, and its result is the
        // only answer.
        return {ApplyMessages::answer(ChangeSet(registry, m_history).apply(request.apply, client.changedBy()))};
    }
    return {};
}

void RequestHandler::actOnJob(const QString &type, int position, int sub, const ClientIdentity &client)
{
    // Callers have already checked the position; only sub is checked here.
    JobServer *job = m_registry.job(position);
    const QString jobName = quoted(job->name());
    // A task position that names no task is ignored, and so said nowhere.
    const TaskBase *task = sub >= 0 ? job->task(sub) : nullptr;
    if (sub >= 0 && !task)
        return;
    const QString taskKind = task ? quoted(task->typeKey()) : QString();
    QString what;
    if (type == MessageType::Remove) {
        what = task ? QStringLiteral("Task %1 removed from %2").arg(taskKind, jobName)
                    : QStringLiteral("Job %1 removed").arg(jobName);
        // The name is read before the registry removes the job. Only the removal of a whole job
        // drops its history; removing a task keeps it.
        const QString removedName = job->name();
        m_registry.remove(position, sub);
        if (!task && m_history)
            m_history->jobRemoved(removedName);
    } else if (type == MessageType::ToggleStatus) {
        m_registry.toggle(position, sub);
        // The state is read after toggling, so the log names the new state.
        const bool enabled = task ? task->isEnabled() : job->isEnabled();
        const QString state = enabled ? QStringLiteral("enabled") : QStringLiteral("disabled");
        what = task ? QStringLiteral("Task %1 in %2 %3").arg(taskKind, jobName, state)
                    : QStringLiteral("Job %1 %2").arg(jobName, state);
    } else {
        const bool start = type == MessageType::Start;
        // Only a start records who asked for it.
        if (start)
            m_registry.start(position, sub, client.changedBy());
        else
            m_registry.stop(position, sub);
        const QString how = start ? QStringLiteral("started") : QStringLiteral("stopped");
        what = task ? QStringLiteral("Task %1 in %2 %3").arg(taskKind, jobName, how)
                    : QStringLiteral("Job %1 %2").arg(jobName, how);
    }
    logChange(what, client);
}

QString RequestHandler::history(const Request &request) const
{
    HistoryMessages::Answer answer;
    answer.job = request.history.job;
    // known tells the history whether the job still exists, both for the answer and for the
    // history query.
    answer.known = m_registry.names().contains(answer.job);
    if (m_history)
        answer.uses = m_history->uses(request.history, answer.known);
    return HistoryMessages::answer(answer);
}

void RequestHandler::logChange(const QString &what, const ClientIdentity &client)
{
    EventLog::instance().addLine(what + QLatin1String(" by ") + client.changedBy());
}

QStringList RequestHandler::refresh(int windowMs)
{
    UsageMonitor &monitor = UsageMonitor::instance();
    // Figures sampled long ago (or never, when nobody watched) would pass for now's. A window
    // asked for ends now: its asker waited for it to open after its own start.
    monitor.sampleIfOlderThan(windowMs > 0 ? UsageMonitor::MinIntervalMs : UsageMonitor::StaleMs);
    // Clients take no frame beyond FrameCodec::MaxFrameLength: a job list that would not fit
    // goes out without its last jobs rather than not at all (positions stay right).
    constexpr qsizetype RoomForFigures = 512;
    // The largest message, less 512 bytes kept back for the figures and the rest of the answer.
    constexpr qsizetype MaxJobListLength = FrameCodec::MaxMessageLength - RoomForFigures;
    QString sent = m_registry.jobListText();
    const bool cut = sent.size() > MaxJobListLength;
    if (cut) {
        qsizetype kept = 0;
        sent = JobListWriter::truncated(sent, MaxJobListLength, &kept);
        // Logged only when the list first becomes too long, not on every refresh while it stays
        // so. m_jobListCut turns false again once the list fits.
        if (!m_jobListCut)
            EventLog::instance().addLine(QStringLiteral("Job list too long for one answer: the first %1 of %2 jobs are shown")
                                             .arg(kept)
                                             .arg(m_registry.count()));
    }
    m_jobListCut = cut;
    QStringList answers{ResponseBuilder::refresh(monitor.figures(windowMs), sent)};
    // Each pending log line goes out as an answer of its own, after the refresh answer.
    for (const QString &line : EventLog::instance().takePending())
        answers.append(ResponseBuilder::log(line));
    return answers;
}

QString RequestHandler::settings() const
{
    const ServerConfig &config = m_config;
    SettingsResponse response;
    // The bandwidth comes from the usage monitor, not from the configuration.
    response.bandwidthKbit = UsageMonitor::instance().adjustedBandwidthKbit();
    response.allowRemoteAccess = config.allowRemoteAccess;
    response.portTcp = config.portTcp;
    response.passwordSet = !config.accessHash.isEmpty();
    response.keepLogDays = config.keepLogDays;
    response.historyUsesPerJob = config.historyUsesPerJob;
    response.historyDays = config.historyDays;
    response.historyMegabytes = config.historyMegabytes;
    response.metricsFile = config.metricsFile;
    return ResponseBuilder::settings(response);
}

void RequestHandler::updateSettings(const Request &request, const ClientIdentity &client)
{
    if (!request.settings)
        return;
    const SettingsChange &change = *request.settings;
    // Snapshots of the configuration and the bandwidth, taken before any change, so that only real
    // differences are named below.
    const ServerConfig before = m_config;
    const qint64 bandwidthBefore = UsageMonitor::instance().adjustedBandwidthKbit();
    // An element that is not there leaves its setting alone.
    if (change.bandwidthKbit)
        UsageMonitor::instance().setAdjustedBandwidthKbit(*change.bandwidthKbit);
    ServerConfig &config = m_config;
    // A value outside the settable range is dropped without a log line, and the setting keeps its
    // old value.
    if (change.keepLogDays && LogRetention::isSettable(*change.keepLogDays))
        config.keepLogDays = *change.keepLogDays;
    if (change.historyUsesPerJob && HistoryLimits::isSettableUses(*change.historyUsesPerJob))
        config.historyUsesPerJob = *change.historyUsesPerJob;
    if (change.historyDays && HistoryLimits::isSettableDays(*change.historyDays))
        config.historyDays = *change.historyDays;
    if (change.historyMegabytes && HistoryLimits::isSettableMegabytes(*change.historyMegabytes))
        config.historyMegabytes = *change.historyMegabytes;
    if (change.metricsFile && MetricsFilePath::isSettable(*change.metricsFile))
        config.metricsFile = *change.metricsFile;
    if (change.allowRemoteAccess)
        config.allowRemoteAccess = *change.allowRemoteAccess;
    if (change.accessHash)
        config.accessHash = *change.accessHash;
    if (change.clearLogFile && *change.clearLogFile) {
        EventLog::instance().clear();
        EventLog::instance().saveCurrentDay();
    }
    // A new port is tried only when it is valid and differs from the current one. Without a
    // port-change callback it is taken as it is; when the callback fails, the old port stays.
    if (change.portTcp && ServerConfig::isValidPort(*change.portTcp) && *change.portTcp != config.portTcp) {
        const int value = *change.portTcp;
        QString error;
        if (!m_portChange || m_portChange(value, &error)) {
            config.portTcp = value;
        } else {
            // A remote administrator would be cut off for good by a port nothing listens on.
            EventLog::instance().addLine(QStringLiteral("Could not listen on TCP port %1: %2; keeping port %3")
                                             .arg(value)
                                             .arg(error, QString::number(config.portTcp)));
        }
    }

    // Only what really changed is named: the desktop client sends what it shows.
    QStringList changed;
    const qint64 bandwidth = UsageMonitor::instance().adjustedBandwidthKbit();
    if (bandwidth != bandwidthBefore)
        changed << QStringLiteral("bandwidth %1 kbit/s").arg(bandwidth);
    if (config.allowRemoteAccess != before.allowRemoteAccess)
        changed << (config.allowRemoteAccess ? QStringLiteral("remote access on") : QStringLiteral("remote access off"));
    if (config.portTcp != before.portTcp)
        changed << QStringLiteral("TCP port %1").arg(config.portTcp);
    // An empty hash after the change means removed, an empty hash before means set, and otherwise
    // changed.
    if (config.accessHash != before.accessHash)
        changed << (config.accessHash.isEmpty()       ? QStringLiteral("password removed")
                    : before.accessHash.isEmpty()     ? QStringLiteral("password set")
                                                      : QStringLiteral("password changed"));
    if (config.keepLogDays != before.keepLogDays)
        changed << (config.keepLogDays == LogRetention::Forever
                        ? QStringLiteral("log files kept forever")
                        : QStringLiteral("log files kept %1 days").arg(config.keepLogDays));
    if (config.historyUsesPerJob != before.historyUsesPerJob)
        changed << QStringLiteral("run history keeps %1 uses per job").arg(config.historyUsesPerJob);
    if (config.historyDays != before.historyDays)
        changed << QStringLiteral("run history keeps %1 days").arg(config.historyDays);
    if (config.historyMegabytes != before.historyMegabytes)
        changed << QStringLiteral("run history keeps %1 MB").arg(config.historyMegabytes);
    if (config.metricsFile != before.metricsFile)
        changed << (config.metricsFile.isEmpty() ? QStringLiteral("metrics off")
                                                 : QStringLiteral("metrics written to %1").arg(config.metricsFile));
    if (!changed.isEmpty())
        logChange(QStringLiteral("Settings changed (%1)").arg(changed.join(QLatin1String(", "))), client);
    // Emitted even when nothing changed.
    emit settingsChanged();
}
