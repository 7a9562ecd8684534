/*
 * Parses a client's request into a Request. The root's attributes are read for every type, and the
 * body is walked only for Apply, Create and Replace. The whole document must still parse to its
 * end before anything is returned. UpdateSettings then takes a second pass: readSettings works on
 * the raw text with its Request tags stripped, so Data becomes the root of a separate parse. Any
 * failed check yields nothing, never a partial request.
 */
#include "protocol/Request.h"

#include "common/ValueEncoding.h"
#include "protocol/HistoryMessages.h"
#include "protocol/MessageType.h"
#include "protocol/XmlElementCopy.h"
#include "protocol/XmlElementText.h"
#include "protocol/XmlLimits.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

namespace {

// Drains the reader so that a well-formedness error after the part already read still rejects the
// message; a request with an unclosed element fails here even though its attributes were taken.
bool readToEnd(QXmlStreamReader &xml)
{
    while (!xml.atEnd())
        xml.readNext();
    return !xml.hasError();
}

} // namespace

std::optional<Request> Request::read(const QString &message)
{
    if (message.isNull() || !XmlLimits::withinLimits(message))
        return std::nullopt;
    QXmlStreamReader xml(message);
    // With namespace processing off, qualifiedName is the literal tag, so a prefixed x:Request
    // never counts as Request.
    xml.setNamespaceProcessing(false);
    if (!xml.readNextStartElement() || xml.qualifiedName() != u"Request")
        return std::nullopt;
    const QXmlStreamAttributes attributes = xml.attributes();
    // Type is the only attribute whose absence rejects the message; the others read as empty text
    // when missing.
    if (!attributes.hasAttribute(QLatin1String("Type")))
        return std::nullopt;

    Request request;
    request.type = attributes.value(QLatin1String("Type")).toString();
    request.top = ValueEncoding::readInt(attributes.value(QLatin1String("Top")).toString());
    request.sub = ValueEncoding::readInt(attributes.value(QLatin1String("Sub")).toString());
    request.user = attributes.value(QLatin1String("User")).toString();
    request.host = attributes.value(QLatin1String("Host")).toString();
    request.program = attributes.value(QLatin1String("Program")).toString();
    request.hash = attributes.value(QLatin1String("Hash")).toString();
    request.program = attributes.value(QLatin1String("Program")).toString();
    // qMax keeps the window from going negative: Window='-500' is stored as 0, the same as no
    // window at all.
    request.windowMs = qMax(0, ValueEncoding::readInt(attributes.value(QLatin1String("Window")).toString()));
    if (request.type == MessageType::History)
        request.history = HistoryMessages::readQuery(attributes);

    // For other types the children are left to readToEnd, which passes over them but still
    // requires them to be well-formed.
    if (request.type == MessageType::Apply) {
        request.apply = ApplyMessages::readRequest(xml);
    } else if (request.type == MessageType::Create || request.type == MessageType::Replace) {
        bool found = false;
        while (xml.readNextStartElement()) {
            // Only the first Job child is kept; with <Job/><Job/> the second and any other element
            // are skipped whole.
            if (!found && xml.qualifiedName() == u"Job") {
                request.jobText = XmlElementCopy::compact(xml);
                found = true;
            } else {
                xml.skipCurrentElement();
            }
        }
    }
    if (!readToEnd(xml))
        return std::nullopt;
    // This runs only after the whole message proved well-formed, because readSettings parses the
    // text again rather than continuing from xml.
    if (request.type == MessageType::UpdateSettings)
        request.settings = readSettings(message);
    return request;
}

std::optional<SettingsChange> Request::readSettings(const QString &message)
{
    // Matches every Request start, end or empty tag with its attributes, so <Request
    // Type='UpdateSettings'><Data>…</Data></Request> leaves <Data>…</Data>.
    static const QRegularExpression requestTags(QStringLiteral("<\\/?Request[^>]*>"));
    QString data = message;
    data.remove(requestTags);
    // Cutting the tags out can end a CDATA section early and bring what it held to light.
    if (!XmlLimits::withinLimits(data))
        return std::nullopt;
    QXmlStreamReader xml(data);
    xml.setNamespaceProcessing(false);
    if (!xml.readNextStartElement() || xml.qualifiedName() != u"Data")
        return std::nullopt;

    SettingsChange change;
    // Fills a field from the first element of its name; once the field holds a value, later
    // elements of that name are skipped unread.
    const auto take = [&xml](auto &field, auto read) {
        if (field) {
            xml.skipCurrentElement();
            return;
        }
        field = read(XmlElementText::withoutBlankRuns(xml));
    };
    const auto number = [](const QString &text) { return qint64(ValueEncoding::readInt(text)); };
    const auto truth = [](const QString &text) { return ValueEncoding::readBool(text); };
    // Accepts only text that is an int after trimming: ' 8080 ' gives 8080, while '80a' or ''
    // gives nothing.
    const auto whole = [](const QString &text) -> std::optional<int> {
        bool ok = false;
        const int value = text.trimmed().toInt(&ok);
        return ok ? std::optional<int>(value) : std::nullopt;
    };
    const auto asIs = [](const QString &text) { return text; };
    // These flags are needed because a field read by whole can stay empty; without them a second
    // element could fill what the first left empty.
    bool portSeen = false;
    bool keepSeen = false;
    bool usesSeen = false;
    bool daysSeen = false;
    bool megabytesSeen = false;
    // Only the first of each counts, even when it is no number.
    const auto first = [&xml, &whole](std::optional<int> &field, bool &seen) {
        // The name is marked seen before reading, so an unparsable first element still blocks any
        // later one.
        seen = true;
        field = whole(XmlElementText::withoutBlankRuns(xml));
    };
    while (xml.readNextStartElement()) {
        const QStringView name = xml.qualifiedName();
        if (name == u"Bandwidth") {
            take(change.bandwidthKbit, number);
        } else if (name == u"Debug") {
            take(change.debug, truth);
        } else if (name == u"AllowRemoteAccess") {
            take(change.allowRemoteAccess, truth);
        } else if (name == u"PortTCP" && !portSeen) {
            // Only the first PortTCP counts, even when it is no number.
            portSeen = true;
            change.portTcp = whole(XmlElementText::withoutBlankRuns(xml));
        } else if (name == u"AccessHash") {
            take(change.accessHash, asIs);
        } else if (name == u"ClearLogFile") {
            take(change.clearLogFile, truth);
        } else if (name == u"KeepLogDays" && !keepSeen) {
            keepSeen = true;
            change.keepLogDays = whole(XmlElementText::withoutBlankRuns(xml));
        } else if (name == u"HistoryUsesPerJob" && !usesSeen) {
            first(change.historyUsesPerJob, usesSeen);
        } else if (name == u"HistoryDays" && !daysSeen) {
            first(change.historyDays, daysSeen);
        } else if (name == u"HistoryMegabytes" && !megabytesSeen) {
            first(change.historyMegabytes, megabytesSeen);
        } else if (name == u"MetricsFile") {
            // Every character counts in a path, blanks included.
            if (change.metricsFile)
                xml.skipCurrentElement();
            else
                change.metricsFile = XmlElementText::all(xml);
        } else {
            // Unknown elements are skipped with all their children, so a Bandwidth nested inside
            // one is never read.
            xml.skipCurrentElement();
        }
    }
    // An error anywhere after Data drops the whole change rather than keeping the fields already
    // read.
    if (!readToEnd(xml))
        return std::nullopt;
    return change;
}
