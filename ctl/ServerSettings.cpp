#include "ctl/ServerSettings.h"

#include "common/XmlEscape.h"

namespace {

QString childText(const QDomElement &data, const char *name, bool *present)
{
    const QDomElement child = data.firstChildElement(QLatin1String(name));
    *present = !child.isNull();
    return child.text().trimmed();
}

QString element(const char *name, const QString &value)
{
    return QStringLiteral("<%1>%2</%1>").arg(QLatin1String(name), XmlEscape::escape(value));
}

} // namespace

std::optional<ServerSettings> ServerSettings::fromResponse(const QDomElement &response)
{
    const QDomElement data = response.firstChildElement(QStringLiteral("Data"));
    if (data.isNull())
        return std::nullopt;
    ServerSettings settings;
    bool present = false;
    bool ok = false;
    const qint64 bandwidth = childText(data, "Bandwidth", &present).toLongLong(&ok);
    settings.bandwidthKbit = ok ? bandwidth : -1;
    settings.remoteAccess = childText(data, "AllowRemoteAccess", &present) == QLatin1String("1");
    settings.port = childText(data, "PortTCP", &present).toInt();
    settings.passwordSet = childText(data, "PasswordSet", &present) == QLatin1String("1");
    return settings;
}

QString ServerSettings::text() const
{
    const QString bandwidth =
        bandwidthKbit < 0 ? QStringLiteral("n/a (no network probe)") : QStringLiteral("%1 kbit/s").arg(bandwidthKbit);
    return QStringLiteral("TCP port:       %1\n"
                          "Remote access:  %2\n"
                          "Password:       %3\n"
                          "Bandwidth:      %4\n")
        .arg(QString::number(port), remoteAccess ? QStringLiteral("on") : QStringLiteral("off"),
             passwordSet ? QStringLiteral("set") : QStringLiteral("not set"), bandwidth);
}

QString ServerSettings::updateRequest(const Change &change) const
{
    QString data;
    const qint64 bandwidth = change.bandwidthKbit.value_or(bandwidthKbit);
    if (bandwidth >= 0)
        data += element("Bandwidth", QString::number(bandwidth));
    data += element("AllowRemoteAccess",
                    change.remoteAccess.value_or(remoteAccess) ? QStringLiteral("true") : QStringLiteral("false"));
    if (change.port)
        data += element("PortTCP", QString::number(*change.port));
    if (change.accessHash)
        data += element("AccessHash", *change.accessHash);
    if (change.clearLog)
        data += element("ClearLogFile", QStringLiteral("true"));
    return QStringLiteral("<Request Type='UpdateSettings'><Data>%1</Data></Request>").arg(data);
}
