#pragma once

#include "protocol/TcpPort.h"

#include <QStringList>

// What the connection panel keeps between runs, in the client's settings store.
struct ConnectionSettings
{
    // Never empty: "localhost" at least.
    QStringList recentHosts;
    // The local socket rather than TCP.
    bool localSocket = true;
    bool connectOnStartup = false;
    int serverPort = TcpPort::Default;

    static ConnectionSettings load();
    // The hosts are stored without duplicates.
    void save() const;
};
