/*
 * Turns a "Settings" answer into a ServerSettings value, renders it as aligned console text or as
 * one compact JSON line, and builds the "UpdateSettings" request from a Change. fromResponse
 * copies what ResponseReader parsed; text and json only read the fields. updateRequest lays the
 * Change over the current values, so the current bandwidth and remote access are sent again when
 * the change leaves them out. Optional fields stay empty when the answer lacks them; text then
 * omits their line and json writes null.
 */
#include "ctl/ServerSettings.h"

#include "protocol/LogRetention.h"
#include "protocol/RequestBuilder.h"
#include "ctl/ConsoleText.h"
#include "protocol/ResponseReader.h"

#include <QJsonDocument>
#include <QJsonObject>

std::optional<ServerSettings> ServerSettings::fromResponse(const QString &message)
{
    // A message that does not parse ends here; otherwise every field is copied one for one.
    const std::optional<SettingsResponse> response = ResponseReader::settings(message);
    if (!response)
        return std::nullopt;
    ServerSettings settings;
    settings.bandwidthKbit = response->bandwidthKbit;
    settings.remoteAccess = response->allowRemoteAccess;
    settings.port = response->portTcp;
    settings.passwordSet = response->passwordSet;
    settings.keepLogDays = response->keepLogDays;
    settings.historyUses = response->historyUsesPerJob;
    settings.historyDays = response->historyDays;
    settings.historyMegabytes = response->historyMegabytes;
    settings.metricsFile = response->metricsFile;
    return settings;
}

QString ServerSettings::text() const
{
    // The -1 sentinel reads as "n/a"; a probed value such as 2000 reads as "2000 kbit/s".
    const QString bandwidth =
        bandwidthKbit < 0 ? QStringLiteral("n/a (no network probe)") : QStringLiteral("%1 kbit/s").arg(bandwidthKbit);
    QString text = QStringLiteral("TCP port:       %1\n"
                                  "Remote access:  %2\n"
                                  "Password:       %3\n"
                                  "Bandwidth:      %4\n")
                       .arg(QString::number(port), remoteAccess ? QStringLiteral("on") : QStringLiteral("off"),
                            passwordSet ? QStringLiteral("set") : QStringLiteral("not set"), bandwidth);
    // Each optional block is printed only when the service reported it.
    if (keepLogDays)
        text += QStringLiteral("Logs kept:      %1\n")
                    .arg(*keepLogDays == LogRetention::Forever ? QStringLiteral("forever")
                                                               : QStringLiteral("%1 days").arg(*keepLogDays));
    // The run history line needs all three figures, so one missing figure drops the whole line.
    if (historyUses && historyDays && historyMegabytes)
        text += QStringLiteral("Run history:    the newest %1 uses per job, %2 days, %3 MB in all\n")
                    .arg(*historyUses)
                    .arg(*historyDays)
                    .arg(*historyMegabytes);
    if (metricsFile)
        text += QStringLiteral("Metrics file:   %1\n")
                    .arg(metricsFile->isEmpty() ? QStringLiteral("none") : ConsoleText::clean(*metricsFile));
    return text;
}

QByteArray ServerSettings::json() const
{
    // A generic lambda, so the same code turns an empty optional int or QString into JSON null and
    // a set one into its value.
    const auto orNull = [](const auto &value) { return value ? QJsonValue(*value) : QJsonValue(); };
    QJsonObject object;
    object.insert(QLatin1String("port"), port);
    object.insert(QLatin1String("remote"), remoteAccess);
    // Like text(), a negative bandwidth means no probe and becomes null instead of a number.
    object.insert(QLatin1String("bandwidth"), bandwidthKbit < 0 ? QJsonValue() : QJsonValue(bandwidthKbit));
    object.insert(QLatin1String("passwordSet"), passwordSet);
    object.insert(QLatin1String("keepLogs"), orNull(keepLogDays));
    object.insert(QLatin1String("historyUses"), orNull(historyUses));
    object.insert(QLatin1String("historyDays"), orNull(historyDays));
    object.insert(QLatin1String("historyMb"), orNull(historyMegabytes));
    object.insert(QLatin1String("metricsFile"), orNull(metricsFile));
    // Compact form plus a line break keeps the whole object on one output line.
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

QString ServerSettings::updateRequest(const Change &change) const
{
    SettingsChange data;
    // The change's bandwidth wins when given, else the current one. A negative result leaves the
    // element unset: with a current value of -1 and no change nothing is sent, while with a
    // current value of 5000 and no change 5000 is sent.
    const qint64 bandwidth = change.bandwidthKbit.value_or(bandwidthKbit);
    if (bandwidth >= 0)
        data.bandwidthKbit = bandwidth;
    data.allowRemoteAccess = change.remoteAccess.value_or(remoteAccess);
    // Port, password, retention, history and metrics are passed only as the change holds them,
    // with no fallback on current values.
    data.portTcp = change.port;
    data.accessHash = change.accessHash;
    // The clear flag is set only when asked for; otherwise the default of SettingsChange stays.
    if (change.clearLog)
        data.clearLogFile = true;
    data.keepLogDays = change.keepLogDays;
    data.historyUsesPerJob = change.historyUses;
    data.historyDays = change.historyDays;
    data.historyMegabytes = change.historyMegabytes;
    data.metricsFile = change.metricsFile;
    return RequestBuilder::updateSettings(data);
}
