/*
 * Reads and writes the connection panel's fields through the GlobalSettings singleton, one key per
 * field. load() falls back to the struct's defaults for missing keys and repairs the host list so
 * it is never empty; save() writes the same keys back.
 */
#include "mainwindow/ConnectionSettings.h"

#include "desktop/GlobalSettings.h"
#include "mainwindow/ConnectionRules.h"

// The store numbers the protocols the other way round from Client: 0 is the local socket.
ConnectionSettings ConnectionSettings::load()
{
    GlobalSettings &settings = GlobalSettings::instance();
    ConnectionSettings loaded;
    loaded.recentHosts =
        settings.value(GlobalSettings::NetworkRecentHosts, QStringList{QStringLiteral("localhost")}).toStringList();
    // Empty names are dropped first, so a stored list of only empty strings still falls back to
    // "localhost" below.
    loaded.recentHosts.removeAll(QString());
    if (loaded.recentHosts.isEmpty())
        loaded.recentHosts = QStringList{QStringLiteral("localhost")};
    // Any stored number other than 0, such as the 1 that save() writes, selects TCP. A missing key
    // reads as the local socket.
    loaded.localSocket = settings.value(GlobalSettings::NetworkConnectionProtocol, 0).toInt() == 0;
    loaded.connectOnStartup = settings.value(GlobalSettings::NetworkConnectOnStartup, false).toBool();
    // TcpPort::Default, the struct's initial value, is used when the key is missing.
    loaded.serverPort = settings.value(GlobalSettings::NetworkServerPort, loaded.serverPort).toInt();
    return loaded;
}

void ConnectionSettings::save() const
{
    GlobalSettings &settings = GlobalSettings::instance();
    settings.setValue(GlobalSettings::NetworkRecentHosts, ConnectionRules::withoutDuplicates(recentHosts));
    settings.setValue(GlobalSettings::NetworkServerPort, serverPort);
    settings.setValue(GlobalSettings::NetworkConnectOnStartup, connectOnStartup);
    settings.setValue(GlobalSettings::NetworkConnectionProtocol, localSocket ? 0 : 1);
}
