/*
 * Builds each answer the service sends as one string with a Response root and a Type attribute.
 * Small helpers compose the shapes that recur: an empty root, a root with one escaped attribute,
 * figure elements, optional attributes that vanish when empty, and text elements for the settings
 * block. The two refresh forms differ only in whether each figure carries its window and time;
 * both append the job list as given. ResponseReader parses these shapes on the client side.
 */
#include "protocol/ResponseBuilder.h"

#include "common/XmlEscape.h"
#include "protocol/MessageType.h"

namespace {

QString withoutContent(QLatin1String type)
{
    return QLatin1String("<Response Type='") + type + QLatin1String("'/>");
}

// The attribute name is written as given and only the value goes through XmlEscape, so a log line
// or process name with quotes stays inside its attribute.
QString withInfo(QLatin1String type, QLatin1String attribute, const QString &value)
{
    return QLatin1String("<Response Type='") + type + QLatin1String("' ") + attribute + QLatin1String("='") +
           XmlEscape::escape(value) + QLatin1String("'/>");
}

void appendFigure(QString &out, QLatin1String name, int value)
{
    out += QLatin1Char('<');
    out += name;
    out += QLatin1String(" Value='");
    out += QString::number(value);
    out += QLatin1String("'/>");
}

// Empty values are left out rather than written empty, so a reader sees a missing and an empty
// field alike; ResponseReader reads both as empty text.
void appendAttribute(QString &out, QLatin1String name, const QString &value)
{
    if (value.isEmpty())
        return;
    out += QLatin1Char(' ');
    out += name;
    out += QLatin1String("='");
    out += XmlEscape::escape(value);
    out += QLatin1Char('\'');
}

// Window and At follow only for a window of 0 or more, and At only when non-empty. Value 42 with
// window -1 gives <Cpu Value='42'/>, the same as the older form.
void appendMeasuredFigure(QString &out, QLatin1String name, const UsageFigure &figure)
{
    out += QLatin1Char('<');
    out += name;
    out += QLatin1String(" Value='");
    out += QString::number(figure.value);
    out += QLatin1Char('\'');
    if (figure.windowMs >= 0) {
        appendAttribute(out, QLatin1String("Window"), QString::number(figure.windowMs));
        appendAttribute(out, QLatin1String("At"), figure.at);
    }
    out += QLatin1String("/>");
}

// Unlike appendAttribute, this writes the text unescaped; callers escape what needs it, as
// settings does for MetricsFile.
void appendElement(QString &out, QLatin1String name, const QString &text)
{
    out += QLatin1Char('<');
    out += name;
    out += QLatin1Char('>');
    out += text;
    out += QLatin1String("</");
    out += name;
    out += QLatin1Char('>');
}

// Settings answers carry booleans as 1 and 0, which is exactly what ResponseReader::settings
// compares against.
QString flag(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

QString ResponseBuilder::occupied(const QString &clientId)
{
    return withInfo(MessageType::Occupied, QLatin1String("Info"), clientId);
}

QString ResponseBuilder::occupied(const OccupiedResponse &occupant)
{
    // Info is written even when empty, since it is the field every client reads; Program, Peer and
    // Since follow only when non-empty.
    QString out = QLatin1String("<Response Type='") + MessageType::Occupied + QLatin1String("' Info='") +
                  XmlEscape::escape(occupant.info) + QLatin1Char('\'');
    appendAttribute(out, QLatin1String("Program"), occupant.program);
    appendAttribute(out, QLatin1String("Peer"), occupant.peer);
    appendAttribute(out, QLatin1String("Since"), occupant.since);
    return out + QLatin1String("/>");
}

QString ResponseBuilder::remoteAccessDisabled(QLatin1String reason)
{
    // An empty reason gives an answer with no Reason attribute, rather than Reason=''.
    if (reason.isEmpty())
        return withoutContent(MessageType::RemoteAccessDisabled);
    return withInfo(MessageType::RemoteAccessDisabled, QLatin1String("Reason"), reason);
}

QString ResponseBuilder::notAllowed(QLatin1String reason)
{
    return withInfo(MessageType::NotAllowed, QLatin1String("Reason"), reason);
}

QString ResponseBuilder::authorizationRequired()
{
    return withoutContent(MessageType::AuthorizationRequired);
}

QString ResponseBuilder::authorizationFailed()
{
    return withoutContent(MessageType::AuthorizationFailed);
}

QString ResponseBuilder::tooManyAttempts(int retryAfterSeconds)
{
    // A negative wait is clamped, so -3 goes out as RetryAfter='0'.
    return QLatin1String("<Response Type='") + MessageType::TooManyAttempts + QLatin1String("' RetryAfter='") +
           QString::number(qMax(retryAfterSeconds, 0)) + QLatin1String("'/>");
}

QString ResponseBuilder::refresh(int cpu, int ram, int hdd, int net, const QString &jobList)
{
    QString out;
    // Reserving only sizes the buffer ahead of the appends; the text is the same whatever is
    // reserved.
    out.reserve(jobList.size() + 128);
    out += QLatin1String("<Response Type='");
    out += MessageType::Refresh;
    out += QLatin1String("'>");
    appendFigure(out, QLatin1String("Cpu"), cpu);
    appendFigure(out, QLatin1String("Ram"), ram);
    appendFigure(out, QLatin1String("Hdd"), hdd);
    appendFigure(out, QLatin1String("Net"), net);
    // The job list is inserted verbatim, not escaped; if it is not well-formed, the client rejects
    // the whole answer.
    out += jobList;
    out += QLatin1String("</Response>");
    return out;
}

QString ResponseBuilder::refresh(const UsageFigures &figures, const QString &jobList)
{
    QString out;
    out.reserve(jobList.size() + 320);
    out += QLatin1String("<Response Type='");
    out += MessageType::Refresh;
    out += QLatin1String("'>");
    // The index names Memory, Disk and Network are written as Ram, Hdd and Net, the same element
    // names the plain form uses, so one reader handles both.
    appendMeasuredFigure(out, QLatin1String("Cpu"), figures[UsageFigure::Cpu]);
    appendMeasuredFigure(out, QLatin1String("Ram"), figures[UsageFigure::Memory]);
    appendMeasuredFigure(out, QLatin1String("Hdd"), figures[UsageFigure::Disk]);
    appendMeasuredFigure(out, QLatin1String("Net"), figures[UsageFigure::Network]);
    out += jobList;
    out += QLatin1String("</Response>");
    return out;
}

QString ResponseBuilder::log(const QString &line)
{
    return withInfo(MessageType::Log, QLatin1String("Info"), line);
}

QString ResponseBuilder::edit(int task, const QString &jobDocument)
{
    // The job document is inserted verbatim; an empty one yields an Edit answer with no Job child.
    return QLatin1String("<Response Type='") + MessageType::Edit + QLatin1String("' Task='") + QString::number(task) +
           QLatin1String("'>") + jobDocument + QLatin1String("</Response>");
}

QString ResponseBuilder::processList(const QString &names)
{
    // All names travel in one attribute value, so the commas in it are the only separators a
    // reader has.
    return withInfo(MessageType::ProcessList, QLatin1String("List"), names);
}

QString ResponseBuilder::settings(const SettingsResponse &settings)
{
    QString data;
    // These four are written on every Settings answer; the optional settings follow only when the
    // service has them.
    appendElement(data, QLatin1String("Bandwidth"), QString::number(settings.bandwidthKbit));
    appendElement(data, QLatin1String("AllowRemoteAccess"), flag(settings.allowRemoteAccess));
    appendElement(data, QLatin1String("PortTCP"), QString::number(settings.portTcp));
    appendElement(data, QLatin1String("PasswordSet"), flag(settings.passwordSet));
    if (settings.keepLogDays)
        appendElement(data, QLatin1String("KeepLogDays"), QString::number(*settings.keepLogDays));
    if (settings.historyUsesPerJob)
        appendElement(data, QLatin1String("HistoryUsesPerJob"), QString::number(*settings.historyUsesPerJob));
    if (settings.historyDays)
        appendElement(data, QLatin1String("HistoryDays"), QString::number(*settings.historyDays));
    if (settings.historyMegabytes)
        appendElement(data, QLatin1String("HistoryMegabytes"), QString::number(*settings.historyMegabytes));
    // The metrics path is escaped here because appendElement writes text as is; the other values
    // are numbers or flags.
    if (settings.metricsFile)
        appendElement(data, QLatin1String("MetricsFile"), XmlEscape::escape(*settings.metricsFile));
    return QLatin1String("<Response Type='") + MessageType::Settings + QLatin1String("'><Data>") + data +
           QLatin1String("</Data></Response>");
}
