#include "core/RequestHandler.h"

#include "base/EventLog.h"
#include "common/ValueEncoding.h"
#include "common/XmlEscape.h"
#include "core/ServerConfig.h"
#include "jobs/JobRegistry.h"
#include "monitor/UsageMonitor.h"
#include "platform/ProcessSnapshot.h"
#include "protocol/XmlLimits.h"

#include <QDomDocument>
#include <QRegularExpression>
#include <QTextStream>

namespace {

int intAttribute(const QDomElement &element, const QString &name)
{
    return ValueEncoding::readInt(element.attribute(name));
}

// The request's Job element as unindented text; empty when there is none.
QString jobText(const QDomElement &request)
{
    const QDomElement job = request.firstChildElement(QStringLiteral("Job"));
    if (job.isNull())
        return {};
    QString text;
    QTextStream stream(&text);
    job.save(stream, -1);
    return text;
}

} // namespace

RequestHandler::RequestHandler(JobRegistry &registry, ServerConfig &config, QObject *parent)
    : QObject(parent), m_registry(registry), m_config(config)
{
}

QDomElement RequestHandler::parse(const QString &message, QDomDocument &document)
{
    if (message.isNull() || !XmlLimits::withinLimits(message) || !document.setContent(message))
        return {};
    const QDomElement request = document.documentElement();
    if (request.tagName() != QLatin1String("Request") || !request.hasAttribute(QStringLiteral("Type")))
        return {};
    return request;
}

QStringList RequestHandler::handle(const QString &type, const QDomElement &request, const QString &text,
                                   QString &clientId)
{
    JobRegistry &registry = m_registry;
    const auto top = [&] { return intAttribute(request, QStringLiteral("Top")); };
    const auto sub = [&] { return intAttribute(request, QStringLiteral("Sub")); };
    const auto isJob = [&](int position) { return position >= 0 && position < registry.count(); };

    if (type == QLatin1String("Refresh"))
        return refresh();
    // The requests that act on a job or one of its tasks by position.
    using JobAction = void (JobRegistry::*)(int, int);
    const JobAction action = type == QLatin1String("Start")          ? &JobRegistry::start
                             : type == QLatin1String("Stop")         ? &JobRegistry::stop
                             : type == QLatin1String("ToggleStatus") ? &JobRegistry::toggle
                             : type == QLatin1String("Remove")       ? &JobRegistry::remove
                                                                     : nullptr;
    if (action) {
        const int position = top();
        if (isJob(position))
            (registry.*action)(position, sub());
        return {};
    }
    if (type == QLatin1String("Create")) {
        registry.create(jobText(request));
    } else if (type == QLatin1String("Replace")) {
        registry.replace(jobText(request));
    } else if (type == QLatin1String("Edit")) {
        const int position = top();
        const QString document = isJob(position) ? registry.jobDocument(position) : QString();
        return {QStringLiteral("<Response Type='Edit' Task='%1'>%2</Response>").arg(sub()).arg(document)};
    } else if (type == QLatin1String("ClientInfo")) {
        // What a client says about itself goes into the log and into "Occupied" answers to
        // others: one short line each, whatever it sent.
        const auto part = [&](const QString &name) {
            return EventLog::oneLine(request.attribute(name)).left(MaxClientInfoLength);
        };
        clientId = part(QStringLiteral("User")) + QLatin1Char('@') + part(QStringLiteral("Host"));
        EventLog::instance().addLine(clientId + QLatin1String(" has connected to the server"));
    } else if (type == QLatin1String("RefreshProcList")) {
        return {QStringLiteral("<Response Type='ProcessList' List='%1'/>")
                    .arg(XmlEscape::escape(ProcessSnapshot::runningProcessList()))};
    } else if (type == QLatin1String("Settings")) {
        return {settings()};
    } else if (type == QLatin1String("UpdateSettings")) {
        updateSettings(text);
    }
    return {};
}

QStringList RequestHandler::refresh()
{
    const UsageMonitor &monitor = UsageMonitor::instance();
    QString answer = QStringLiteral("<Response Type='Refresh'><Cpu Value='%1'/><Ram Value='%2'/><Hdd Value='%3'/>"
                                    "<Net Value='%4'/>")
                         .arg(monitor.cpuValue())
                         .arg(monitor.memValue())
                         .arg(monitor.diskValue())
                         .arg(monitor.netValue());
    answer += m_registry.jobListText();
    answer += QLatin1String("</Response>");
    QStringList answers{answer};
    for (const QString &line : EventLog::instance().takePending())
        answers.append(QStringLiteral("<Response Type='Log' Info='%1'/>").arg(XmlEscape::escape(line)));
    return answers;
}

QString RequestHandler::settings() const
{
    const ServerConfig &config = m_config;
    return QStringLiteral("<Response Type='Settings'><Data><Bandwidth>%1</Bandwidth>"
                          "<AllowRemoteAccess>%2</AllowRemoteAccess><PortTCP>%3</PortTCP>"
                          "<PasswordSet>%4</PasswordSet></Data></Response>")
        .arg(UsageMonitor::instance().adjustedBandwidthKbit())
        .arg(config.allowRemoteAccess ? 1 : 0)
        .arg(config.portTcp)
        .arg(config.accessHash.isEmpty() ? 0 : 1);
}

void RequestHandler::updateSettings(const QString &text)
{
    static const QRegularExpression requestTags(QStringLiteral("<\\/?Request[^>]*>"));
    QString data = text;
    data.remove(requestTags);
    // Cutting the tags out can end a CDATA section early and bring what it held to light.
    QDomDocument doc;
    if (!XmlLimits::withinLimits(data) || !doc.setContent(data))
        return;
    const QDomElement root = doc.documentElement();
    if (root.tagName() != QLatin1String("Data"))
        return;

    // An element that is not there leaves its setting alone.
    const QDomElement bandwidth = root.firstChildElement(QStringLiteral("Bandwidth"));
    if (!bandwidth.isNull())
        UsageMonitor::instance().setAdjustedBandwidthKbit(ValueEncoding::readInt(bandwidth.text()));
    ServerConfig &config = m_config;
    const QDomElement remote = root.firstChildElement(QStringLiteral("AllowRemoteAccess"));
    if (!remote.isNull())
        config.allowRemoteAccess = ValueEncoding::readBool(remote.text());
    const QDomElement hash = root.firstChildElement(QStringLiteral("AccessHash"));
    if (!hash.isNull())
        config.accessHash = hash.text();
    const QDomElement clear = root.firstChildElement(QStringLiteral("ClearLogFile"));
    if (!clear.isNull() && ValueEncoding::readBool(clear.text())) {
        EventLog::instance().clear();
        EventLog::instance().saveCurrentDay();
    }
    const QDomElement port = root.firstChildElement(QStringLiteral("PortTCP"));
    if (!port.isNull()) {
        bool ok = false;
        const int value = port.text().trimmed().toInt(&ok);
        if (ok && ServerConfig::isValidPort(value) && value != config.portTcp) {
            config.portTcp = value;
            emit portChangeRequested(value);
        }
    }
    emit settingsChanged();
}
