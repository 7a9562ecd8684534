#pragma once

#include "protocol/HistoryLimits.h"
#include "protocol/LogRetention.h"
#include "protocol/TcpPort.h"

#include <QByteArray>
#include <QString>

// The service's own settings, as kept in settings.xml.
class ServerConfig
{
public:
    int portTcp = TcpPort::Default;
    bool allowRemoteAccess = true;
    // Text a TCP client must present; empty: no password set.
    QString accessHash;
    // kbit/s that count as 100 % network use; 0 when the file gives none (use the detected bandwidth).
    quint64 bandwidthAdjustmentKbit = 0;
    // Days the event log's day files are kept; LogRetention::Forever keeps them all. A file
    // from before this setting existed has none and gets the default.
    int keepLogDays = LogRetention::DefaultDays;
    // How much run history is kept (HistoryLimits); files from before these existed get the defaults.
    int historyUsesPerJob = HistoryLimits::DefaultUsesPerJob;
    int historyDays = HistoryLimits::DefaultDays;
    int historyMegabytes = HistoryLimits::DefaultMegabytes;
    // Where the metrics are written (MetricsFilePath); empty: they are not.
    QString metricsFile;

    static bool isValidPort(qint64 port) { return TcpPort::isSettable(port); }

    // Applies a settings document. False when it is not XML or has no Settings root;
    // then nothing changes. Unreadable values keep their defaults.
    bool parse(const QByteArray &text);
    // UTF-8, no declaration, no byte-order mark, one blank of indentation.
    QByteArray toXml(quint64 adjustedBandwidthKbit) const;
};
