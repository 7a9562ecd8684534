/*
 * Builds each client request as one string with a Request root and a Type attribute. Every
 * free-text value goes through XmlEscape before it is placed in a single-quoted attribute or an
 * element. Position requests share jobAction. Create and Replace share withJob, which embeds a
 * copy of the job in compact layout. updateSettings writes a Data block holding only the fields
 * the change sets. The shapes match what Request::read looks for: a Job child for Create and
 * Replace, and a Data block for UpdateSettings.
 */
#include "protocol/RequestBuilder.h"

#include "common/XmlEscape.h"
#include "protocol/JobDocument.h"
#include "protocol/MessageType.h"

namespace {

// Requests carry booleans as the words true and false, while the service's Settings answer uses 1
// and 0.
QString truth(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Only the value is escaped; the name is written as given, and callers pass only fixed element
// names.
void appendElement(QString &out, QLatin1String name, const QString &value)
{
    out += QLatin1Char('<') + name + QLatin1Char('>') + XmlEscape::escape(value) + QLatin1String("</") + name +
           QLatin1Char('>');
}

} // namespace

QString RequestBuilder::authorization(const QString &hash)
{
    return QLatin1String("<Request Type='") + MessageType::Authorization + QLatin1String("' Hash='") +
           XmlEscape::escape(hash) + QLatin1String("'/>");
}

QString RequestBuilder::refresh(int rateMs, int windowMs)
{
    // Window is added only when positive, so refresh(1000) and refresh(1000, 0) both give <Request
    // Type='Refresh' Rate='1000'/>.
    const QString window =
        windowMs > 0 ? QLatin1String(" Window='") + QString::number(windowMs) + QLatin1Char('\'') : QString();
    return QLatin1String("<Request Type='") + MessageType::Refresh + QLatin1String("' Rate='") +
           QString::number(rateMs) + QLatin1Char('\'') + window + QLatin1String("/>");
}

QString RequestBuilder::create(const JobDocument &job)
{
    // Works on a copy so the caller's document is untouched; clearing hasOldName keeps a Create
    // from naming a job to replace.
    JobDocument document = job;
    document.hasOldName = false;
    return withJob(MessageType::Create, document);
}

QString RequestBuilder::replace(const JobDocument &job, const QString &oldName)
{
    // OldName is set on the copy only; the caller's job keeps whatever OldName state it had.
    JobDocument document = job;
    document.hasOldName = true;
    document.oldName = oldName;
    return withJob(MessageType::Replace, document);
}

QString RequestBuilder::edit(int top, int sub)
{
    // The job actions differ only in Type; edit(2, -1) gives <Request Type='Edit' Top='2'
    // Sub='-1'/>.
    return jobAction(MessageType::Edit, top, sub);
}

QString RequestBuilder::start(int top, int sub)
{
    return jobAction(MessageType::Start, top, sub);
}

QString RequestBuilder::stop(int top, int sub)
{
    return jobAction(MessageType::Stop, top, sub);
}

QString RequestBuilder::toggleStatus(int top, int sub)
{
    return jobAction(MessageType::ToggleStatus, top, sub);
}

QString RequestBuilder::remove(int top, int sub)
{
    return jobAction(MessageType::Remove, top, sub);
}

QString RequestBuilder::clientInfo(const QString &user, const QString &host, const QString &program)
{
    // An empty program leaves the attribute out, so the request reads like one from a client that
    // sends no Program; user and host are always written, even when empty.
    const QString programAttribute =
        program.isEmpty() ? QString() : QLatin1String(" Program='") + XmlEscape::escape(program) + QLatin1Char('\'');
    return QLatin1String("<Request Type='") + MessageType::ClientInfo + QLatin1String("' User='") +
           XmlEscape::escape(user) + QLatin1String("' Host='") + XmlEscape::escape(host) + QLatin1Char('\'') +
           programAttribute + QLatin1String("/>");
}

QString RequestBuilder::refreshProcList()
{
    return QLatin1String("<Request Type='") + MessageType::RefreshProcList + QLatin1String("'/>");
}

QString RequestBuilder::settings()
{
    return QLatin1String("<Request Type='") + MessageType::Settings + QLatin1String("'/>");
}

QString RequestBuilder::updateSettings(const SettingsChange &change)
{
    // Each field is appended only when the change holds it; an empty change gives <Request
    // Type='UpdateSettings'><Data></Data></Request>. Request::readSettings takes the elements in
    // any order.
    QString data;
    if (change.bandwidthKbit)
        appendElement(data, QLatin1String("Bandwidth"), QString::number(*change.bandwidthKbit));
    if (change.debug)
        appendElement(data, QLatin1String("Debug"), truth(*change.debug));
    if (change.allowRemoteAccess)
        appendElement(data, QLatin1String("AllowRemoteAccess"), truth(*change.allowRemoteAccess));
    if (change.portTcp)
        appendElement(data, QLatin1String("PortTCP"), QString::number(*change.portTcp));
    // The access hash and the metrics path are free text, so escaping in appendElement is what
    // keeps a quote or angle bracket in them from breaking the message.
    if (change.accessHash)
        appendElement(data, QLatin1String("AccessHash"), *change.accessHash);
    if (change.clearLogFile)
        appendElement(data, QLatin1String("ClearLogFile"), truth(*change.clearLogFile));
    if (change.keepLogDays)
        appendElement(data, QLatin1String("KeepLogDays"), QString::number(*change.keepLogDays));
    if (change.historyUsesPerJob)
        appendElement(data, QLatin1String("HistoryUsesPerJob"), QString::number(*change.historyUsesPerJob));
    if (change.historyDays)
        appendElement(data, QLatin1String("HistoryDays"), QString::number(*change.historyDays));
    if (change.historyMegabytes)
        appendElement(data, QLatin1String("HistoryMegabytes"), QString::number(*change.historyMegabytes));
    if (change.metricsFile)
        appendElement(data, QLatin1String("MetricsFile"), *change.metricsFile);
    return QLatin1String("<Request Type='") + MessageType::UpdateSettings + QLatin1String("'><Data>") + data +
           QLatin1String("</Data></Request>");
}

QString RequestBuilder::jobAction(QLatin1String type, int top, int sub)
{
    return QLatin1String("<Request Type='") + type + QLatin1String("' Top='") + QString::number(top) +
           QLatin1String("' Sub='") + QString::number(sub) + QLatin1String("'/>");
}

QString RequestBuilder::withJob(QLatin1String type, const JobDocument &job)
{
    // The Job element sits directly inside Request, which is where Request::read looks for its
    // first Job child.
    return QLatin1String("<Request Type='") + type + QLatin1String("'>") + job.toXml(JobDocument::Layout::Compact) +
           QLatin1String("</Request>");
}
