#include "ctl/ServerSettings.h"

#include "protocol/LogRetention.h"
#include "protocol/RequestBuilder.h"
#include "protocol/ResponseReader.h"

std::optional<ServerSettings> ServerSettings::fromResponse(const QString &message)
{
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
    return settings;
}

QString ServerSettings::text() const
{
    const QString bandwidth =
        bandwidthKbit < 0 ? QStringLiteral("n/a (no network probe)") : QStringLiteral("%1 kbit/s").arg(bandwidthKbit);
    QString text = QStringLiteral("TCP port:       %1\n"
                                  "Remote access:  %2\n"
                                  "Password:       %3\n"
                                  "Bandwidth:      %4\n")
                       .arg(QString::number(port), remoteAccess ? QStringLiteral("on") : QStringLiteral("off"),
                            passwordSet ? QStringLiteral("set") : QStringLiteral("not set"), bandwidth);
    if (keepLogDays)
        text += QStringLiteral("Logs kept:      %1\n")
                    .arg(*keepLogDays == LogRetention::Forever ? QStringLiteral("forever")
                                                               : QStringLiteral("%1 days").arg(*keepLogDays));
    if (historyUses && historyDays && historyMegabytes)
        text += QStringLiteral("Run history:    the newest %1 uses per job, %2 days, %3 MB in all\n")
                    .arg(*historyUses)
                    .arg(*historyDays)
                    .arg(*historyMegabytes);
    return text;
}

QString ServerSettings::updateRequest(const Change &change) const
{
    SettingsChange data;
    const qint64 bandwidth = change.bandwidthKbit.value_or(bandwidthKbit);
    if (bandwidth >= 0)
        data.bandwidthKbit = bandwidth;
    data.allowRemoteAccess = change.remoteAccess.value_or(remoteAccess);
    data.portTcp = change.port;
    data.accessHash = change.accessHash;
    if (change.clearLog)
        data.clearLogFile = true;
    data.keepLogDays = change.keepLogDays;
    data.historyUsesPerJob = change.historyUses;
    data.historyDays = change.historyDays;
    data.historyMegabytes = change.historyMegabytes;
    return RequestBuilder::updateSettings(data);
}
