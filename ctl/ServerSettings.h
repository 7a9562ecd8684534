#pragma once

#include <QString>

#include <optional>

// The service's settings as "Settings" reports them, and the "UpdateSettings" request
// that changes them.
class ServerSettings
{
public:
    // Nothing when the message is no "Settings" answer or has no Data element.
    static std::optional<ServerSettings> fromResponse(const QString &message);

    // kbit/s that count as 100 % network use; -1 when the service has no network probe.
    qint64 bandwidthKbit = -1;
    bool remoteAccess = false;
    int port = 0;
    bool passwordSet = false;
    // Days the event log's day files are kept (0: forever); nothing from an older service.
    std::optional<int> keepLogDays;
    // How much run history is kept; nothing from an older service.
    std::optional<int> historyUses;
    std::optional<int> historyDays;
    std::optional<int> historyMegabytes;
    // Where the metrics are written, empty when they are not; nothing from an older service.
    std::optional<QString> metricsFile;

    QString text() const;
    // One JSON object, keys named after the options; null for what the service did not report.
    QByteArray json() const;

    struct Change
    {
        std::optional<int> port;
        std::optional<bool> remoteAccess;
        std::optional<qint64> bandwidthKbit;
        // The digest of the new password; an empty text removes the password.
        std::optional<QString> accessHash;
        bool clearLog = false;
        std::optional<int> keepLogDays;
        std::optional<int> historyUses;
        std::optional<int> historyDays;
        std::optional<int> historyMegabytes;
        std::optional<QString> metricsFile;
    };

    // The current bandwidth and remote access go along when they are not changed: a
    // service that reads an absent element as 0 or "off" then keeps them as they are.
    QString updateRequest(const Change &change) const;
};
