#include "core/RequestHandler.h"

#include "base/EventLog.h"
#include "core/ServerConfig.h"
#include "jobs/JobRegistry.h"
#include "monitor/UsageMonitor.h"
#include "platform/ProcessSnapshot.h"
#include "common/FrameCodec.h"
#include "protocol/JobListWriter.h"
#include "protocol/MessageType.h"
#include "protocol/Request.h"
#include "protocol/ResponseBuilder.h"

RequestHandler::RequestHandler(JobRegistry &registry, ServerConfig &config, QObject *parent)
    : QObject(parent), m_registry(registry), m_config(config)
{
}

QStringList RequestHandler::handle(const Request &request, QString &clientId)
{
    JobRegistry &registry = m_registry;
    const QString &type = request.type;
    const auto top = [&] { return request.top; };
    const auto sub = [&] { return request.sub; };
    const auto isJob = [&](int position) { return position >= 0 && position < registry.count(); };

    if (type == MessageType::Refresh)
        return refresh(request.windowMs);
    // The requests that act on a job or one of its tasks by position.
    using JobAction = void (JobRegistry::*)(int, int);
    const JobAction action = type == MessageType::Start          ? &JobRegistry::start
                             : type == MessageType::Stop         ? &JobRegistry::stop
                             : type == MessageType::ToggleStatus ? &JobRegistry::toggle
                             : type == MessageType::Remove       ? &JobRegistry::remove
                                                                 : nullptr;
    if (action) {
        const int position = top();
        if (isJob(position))
            (registry.*action)(position, sub());
        return {};
    }
    if (type == MessageType::Create) {
        registry.create(request.jobText);
    } else if (type == MessageType::Replace) {
        registry.replace(request.jobText);
    } else if (type == MessageType::Edit) {
        const int position = top();
        const QString document = isJob(position) ? registry.jobDocument(position) : QString();
        return {ResponseBuilder::edit(sub(), document)};
    } else if (type == MessageType::ClientInfo) {
        // What a client says about itself goes into the log and into "Occupied" answers to
        // others: one short line each, whatever it sent.
        const auto part = [](const QString &text) { return EventLog::oneLine(text).left(MaxClientInfoLength); };
        clientId = part(request.user) + QLatin1Char('@') + part(request.host);
        EventLog::instance().addLine(clientId + QLatin1String(" has connected to the server"));
    } else if (type == MessageType::RefreshProcList) {
        return {ResponseBuilder::processList(ProcessSnapshot::runningProcessList())};
    } else if (type == MessageType::Settings) {
        return {settings()};
    } else if (type == MessageType::UpdateSettings) {
        updateSettings(request);
    }
    return {};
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
    constexpr qsizetype MaxJobListLength = FrameCodec::MaxMessageLength - RoomForFigures;
    QString sent = m_registry.jobListText();
    const bool cut = sent.size() > MaxJobListLength;
    if (cut) {
        qsizetype kept = 0;
        sent = JobListWriter::truncated(sent, MaxJobListLength, &kept);
        if (!m_jobListCut)
            EventLog::instance().addLine(QStringLiteral("Job list too long for one answer: the first %1 of %2 jobs are shown")
                                             .arg(kept)
                                             .arg(m_registry.count()));
    }
    m_jobListCut = cut;
    QStringList answers{ResponseBuilder::refresh(monitor.figures(windowMs), sent)};
    for (const QString &line : EventLog::instance().takePending())
        answers.append(ResponseBuilder::log(line));
    return answers;
}

QString RequestHandler::settings() const
{
    const ServerConfig &config = m_config;
    return ResponseBuilder::settings({UsageMonitor::instance().adjustedBandwidthKbit(), config.allowRemoteAccess,
                                      config.portTcp, !config.accessHash.isEmpty()});
}

void RequestHandler::updateSettings(const Request &request)
{
    if (!request.settings)
        return;
    const SettingsChange &change = *request.settings;
    // An element that is not there leaves its setting alone.
    if (change.bandwidthKbit)
        UsageMonitor::instance().setAdjustedBandwidthKbit(*change.bandwidthKbit);
    ServerConfig &config = m_config;
    if (change.allowRemoteAccess)
        config.allowRemoteAccess = *change.allowRemoteAccess;
    if (change.accessHash)
        config.accessHash = *change.accessHash;
    if (change.clearLogFile && *change.clearLogFile) {
        EventLog::instance().clear();
        EventLog::instance().saveCurrentDay();
    }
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
    emit settingsChanged();
}
