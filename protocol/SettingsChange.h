#pragma once

#include <QString>

#include <optional>

// The Data block of an "UpdateSettings" request. Every element may be left out; the
// service changes only what is there.
struct SettingsChange
{
    // Bandwidth: kbit/s that count as 100 % network use. Read as 0 when it is no number.
    std::optional<qint64> bandwidthKbit;
    // Debug: the desktop client sends it; the service does not act on it.
    std::optional<bool> debug;
    // AllowRemoteAccess: whether TCP clients are served.
    std::optional<bool> allowRemoteAccess;
    // PortTCP. Read as absent when it is no number.
    std::optional<int> portTcp;
    // AccessHash: the digest a TCP client must present; empty removes the password.
    std::optional<QString> accessHash;
    // ClearLogFile: empties today's event log when true.
    std::optional<bool> clearLogFile;
    // KeepLogDays: how many days the day files of the event log are kept (LogRetention).
    // Read as absent when it is no number; older clients never send it.
    std::optional<int> keepLogDays;
    // HistoryUsesPerJob, HistoryDays, HistoryMegabytes: how much run history is kept
    // (HistoryLimits). Read as absent when they are no number; older clients never send them.
    std::optional<int> historyUsesPerJob;
    std::optional<int> historyDays;
    std::optional<int> historyMegabytes;
    // MetricsFile: the absolute path the service writes its metrics to; empty switches them
    // off (MetricsFilePath). Older clients never send it.
    std::optional<QString> metricsFile;
};
