/*
 * Parses the answers a client receives, each in its own pass over the whole message. openResponse
 * places the reader on a Response root of the wanted Type, and readToEnd then requires the rest to
 * be well-formed. Any reader therefore returns nothing for a wrong root, a wrong Type or broken
 * XML. One-attribute answers go through rootAttribute. Refresh, Edit and Settings walk their
 * children, keeping the first element of each name. Within an accepted answer, a missing or
 * non-numeric value mostly becomes a default such as -1, 0 or nothing.
 */
#include "protocol/ResponseReader.h"

#include "common/ValueEncoding.h"
#include "protocol/JobListReader.h"
#include "protocol/MessageType.h"
#include "protocol/XmlElementText.h"

#include <QXmlStreamReader>

namespace {

// Stands the reader on the root start tag. False unless it is a Response with a Type, and,
// when type is given, that type.
bool openResponse(QXmlStreamReader &xml, QLatin1String type = QLatin1String())
{
    // With namespace processing off, qualifiedName is the literal tag, so a prefixed name never
    // matches.
    xml.setNamespaceProcessing(false);
    if (!xml.readNextStartElement() || xml.qualifiedName() != u"Response")
        return false;
    const QXmlStreamAttributes attributes = xml.attributes();
    if (!attributes.hasAttribute(QLatin1String("Type")))
        return false;
    // Only the default, null type accepts any Type; an empty but non-null type would demand
    // Type='' instead.
    return type.isNull() || attributes.value(QLatin1String("Type")) == type;
}

bool readToEnd(QXmlStreamReader &xml)
{
    while (!xml.atEnd())
        xml.readNext();
    return !xml.hasError();
}

// An answer that says everything in one attribute of its root.
std::optional<QString> rootAttribute(const QString &message, QLatin1String type, QLatin1String name)
{
    QXmlStreamReader xml(message);
    if (!openResponse(xml, type))
        return std::nullopt;
    // The value is copied before readToEnd, while the reader still stands on the root; afterwards
    // attributes() no longer refers to it.
    const QString value = xml.attributes().value(name).toString();
    if (!readToEnd(xml))
        return std::nullopt;
    return value;
}

// Value='x' or a missing Value gives -1. Window and At are taken only for a Window that is an int
// of 0 or more; otherwise the figure keeps UsageFigure's own windowMs and at.
UsageFigure figure(const QXmlStreamReader &xml)
{
    const QXmlStreamAttributes attributes = xml.attributes();
    UsageFigure figure;
    bool ok = false;
    const int value = attributes.value(QLatin1String("Value")).toInt(&ok);
    figure.value = ok ? value : -1;
    const int window = attributes.value(QLatin1String("Window")).toInt(&ok);
    if (ok && window >= 0) {
        figure.windowMs = window;
        figure.at = attributes.value(QLatin1String("At")).toString();
    }
    return figure;
}

} // namespace

std::optional<QString> ResponseReader::type(const QString &message)
{
    QXmlStreamReader xml(message);
    if (!openResponse(xml))
        return std::nullopt;
    const QString type = xml.attributes().value(QLatin1String("Type")).toString();
    if (!readToEnd(xml))
        return std::nullopt;
    return type;
}

std::optional<RefreshResponse> ResponseReader::refresh(const QString &message)
{
    QXmlStreamReader xml(message);
    if (!openResponse(xml, MessageType::Refresh))
        return std::nullopt;
    RefreshResponse response;
    bool cpu = false;
    bool memory = false;
    bool disk = false;
    bool network = false;
    // Each figure, and the list, from the first element of its name.
    const auto take = [&xml](bool &seen, int &value, UsageFigure &measured) {
        if (!seen) {
            measured = figure(xml);
            value = measured.value;
        }
        seen = true;
        xml.skipCurrentElement();
    };
    while (xml.readNextStartElement()) {
        const QStringView name = xml.qualifiedName();
        if (name == u"Cpu") {
            take(cpu, response.cpu, response.figures[UsageFigure::Cpu]);
        } else if (name == u"Ram") {
            take(memory, response.memory, response.figures[UsageFigure::Memory]);
        } else if (name == u"Hdd") {
            take(disk, response.disk, response.figures[UsageFigure::Disk]);
        } else if (name == u"Net") {
            take(network, response.network, response.figures[UsageFigure::Network]);
        } else if (name == u"JobList" && !response.hasJobList) {
            std::optional<QList<JobStatus>> jobs = JobListReader::readAll(xml);
            if (!jobs)
                return std::nullopt;
            response.hasJobList = true;
            response.jobs = std::move(*jobs);
        } else {
            xml.skipCurrentElement();
        }
    }
    if (!readToEnd(xml))
        return std::nullopt;
    return response;
}

std::optional<QString> ResponseReader::logLine(const QString &message)
{
    return rootAttribute(message, MessageType::Log, QLatin1String("Info"));
}

std::optional<QString> ResponseReader::occupiedBy(const QString &message)
{
    return rootAttribute(message, MessageType::Occupied, QLatin1String("Info"));
}

std::optional<OccupiedResponse> ResponseReader::occupied(const QString &message)
{
    QXmlStreamReader xml(message);
    if (!openResponse(xml, MessageType::Occupied))
        return std::nullopt;
    const QXmlStreamAttributes attributes = xml.attributes();
    OccupiedResponse response;
    response.info = attributes.value(QLatin1String("Info")).toString();
    response.program = attributes.value(QLatin1String("Program")).toString();
    response.peer = attributes.value(QLatin1String("Peer")).toString();
    response.since = attributes.value(QLatin1String("Since")).toString();
    if (!readToEnd(xml))
        return std::nullopt;
    return response;
}

std::optional<QString> ResponseReader::refusalReason(const QString &message)
{
    // The type is read first to choose which of the two refusals to expect; rootAttribute then
    // parses again with that Type, so any other answer gives nothing.
    const std::optional<QString> type = ResponseReader::type(message);
    if (!type || (*type != MessageType::RemoteAccessDisabled && *type != MessageType::NotAllowed))
        return std::nullopt;
    const QLatin1String kind =
        *type == MessageType::NotAllowed ? MessageType::NotAllowed : MessageType::RemoteAccessDisabled;
    return rootAttribute(message, kind, QLatin1String("Reason"));
}

std::optional<int> ResponseReader::retryAfterSeconds(const QString &message)
{
    const std::optional<QString> text =
        rootAttribute(message, MessageType::TooManyAttempts, QLatin1String("RetryAfter"));
    if (!text)
        return std::nullopt;
    bool ok = false;
    const int seconds = text->trimmed().toInt(&ok);
    // Nothing comes back only for another answer or broken XML. A RetryAfter that is missing,
    // non-numeric or not above 0 gives 0; ' 12 ' gives 12 and '-4' gives 0.
    return ok && seconds > 0 ? seconds : 0;
}

std::optional<QStringList> ResponseReader::processList(const QString &message)
{
    // SkipEmptyParts drops the empty piece after the trailing comma: 'sh,vim,' gives sh and vim,
    // and an empty List gives an empty list.
    const std::optional<QString> list = rootAttribute(message, MessageType::ProcessList, QLatin1String("List"));
    if (!list)
        return std::nullopt;
    // Every name is followed by a comma.
    return list->split(QLatin1Char(','), Qt::SkipEmptyParts);
}

std::optional<EditResponse> ResponseReader::edit(const QString &message)
{
    QXmlStreamReader xml(message);
    if (!openResponse(xml, MessageType::Edit))
        return std::nullopt;
    EditResponse response;
    response.task = ValueEncoding::readInt(xml.attributes().value(QLatin1String("Task")).toString());
    while (xml.readNextStartElement()) {
        // Only the first Job child is read; without one, job stays empty, which is how an Edit for
        // an empty position arrives.
        if (!response.job && xml.qualifiedName() == u"Job")
            response.job = JobDocument::readElement(xml);
        else
            xml.skipCurrentElement();
    }
    if (!readToEnd(xml))
        return std::nullopt;
    return response;
}

std::optional<SettingsResponse> ResponseReader::settings(const QString &message)
{
    QXmlStreamReader xml(message);
    if (!openResponse(xml, MessageType::Settings))
        return std::nullopt;
    bool haveData = false;
    // The text of the first element of each name, trimmed.
    std::optional<QString> bandwidth;
    std::optional<QString> remoteAccess;
    std::optional<QString> port;
    std::optional<QString> passwordSet;
    std::optional<QString> keepLogDays;
    std::optional<QString> historyUses;
    std::optional<QString> historyDays;
    std::optional<QString> historyMegabytes;
    std::optional<QString> metricsFile;
    while (xml.readNextStartElement()) {
        // Only the first Data block is read; its siblings and any later Data are skipped.
        if (haveData || xml.qualifiedName() != u"Data") {
            xml.skipCurrentElement();
            continue;
        }
        haveData = true;
        while (xml.readNextStartElement()) {
            const QStringView name = xml.qualifiedName();
            // Maps a name to its slot, or to nullptr for MetricsFile and unknown names; when the
            // slot is already filled, the duplicate falls through and is skipped.
            std::optional<QString> *text = name == u"Bandwidth"           ? &bandwidth
                                           : name == u"AllowRemoteAccess" ? &remoteAccess
                                           : name == u"PortTCP"           ? &port
                                           : name == u"PasswordSet"       ? &passwordSet
                                           : name == u"KeepLogDays"       ? &keepLogDays
                                           : name == u"HistoryUsesPerJob" ? &historyUses
                                           : name == u"HistoryDays"       ? &historyDays
                                           : name == u"HistoryMegabytes"  ? &historyMegabytes
                                                                          : nullptr;
            // Numbers and flags are trimmed, while MetricsFile keeps every character, blanks
            // included.
            if (text && !*text)
                *text = XmlElementText::withoutBlankRuns(xml).trimmed();
            else if (name == u"MetricsFile" && !metricsFile)
                metricsFile = XmlElementText::all(xml);
            else
                xml.skipCurrentElement();
        }
    }
    // A well-formed Settings answer without Data is still rejected.
    if (!readToEnd(xml) || !haveData)
        return std::nullopt;

    SettingsResponse settings;
    bool ok = false;
    // An absent or non-numeric Bandwidth gives -1: value_or supplies an empty string, and
    // toLongLong on it fails.
    const qint64 kbit = bandwidth.value_or(QString()).toLongLong(&ok);
    settings.bandwidthKbit = ok ? kbit : -1;
    // An empty optional compares unequal, so only the exact text 1 turns a flag on; 'true' reads
    // as false.
    settings.allowRemoteAccess = remoteAccess == QLatin1String("1");
    // PortTCP is read without a check, so a missing or non-numeric port becomes 0.
    settings.portTcp = port.value_or(QString()).toInt();
    settings.passwordSet = passwordSet == QLatin1String("1");
    // KeepLogDays stays unset unless its text is an int.
    if (keepLogDays) {
        const int days = keepLogDays->toInt(&ok);
        if (ok)
            settings.keepLogDays = days;
    }
    // A missing element leaves ok false and gives nothing, just like text that is no int.
    const auto number = [](const std::optional<QString> &text) -> std::optional<int> {
        bool ok = false;
        const int value = text ? text->toInt(&ok) : 0;
        return ok ? std::optional<int>(value) : std::nullopt;
    };
    settings.historyUsesPerJob = number(historyUses);
    settings.historyDays = number(historyDays);
    settings.historyMegabytes = number(historyMegabytes);
    settings.metricsFile = metricsFile;
    return settings;
}
