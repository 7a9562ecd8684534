#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// The Data block of a "Settings" answer: the service's settings as they are now.
struct SettingsResponse
{
    // Bandwidth: kbit/s that count as 100 % network use; -1 when the service has no
    // network probe (or the element is missing or no number).
    qint64 bandwidthKbit = -1;
    // AllowRemoteAccess: "1" or "0".
    bool allowRemoteAccess = false;
    // PortTCP; 0 when missing or no number.
    int portTcp = 0;
    // PasswordSet: "1" when TCP clients must give a password.
    bool passwordSet = false;
    // KeepLogDays: how many days the event log's day files are kept (LogRetention);
    // nothing from an older service, which does not send it, or when it is no number.
    std::optional<int> keepLogDays;
    // HistoryUsesPerJob, HistoryDays, HistoryMegabytes: how much run history is kept;
    // nothing from an older service.
    std::optional<int> historyUsesPerJob;
    std::optional<int> historyDays;
    std::optional<int> historyMegabytes;
    // MetricsFile: where the metrics are written, empty when they are not; nothing from an
    // older service.
    std::optional<QString> metricsFile;
};
