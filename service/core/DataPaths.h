#pragma once

#include <QString>

// Where the service keeps its files and its local socket.
class DataPaths
{
public:
    // $VSLPRO_DATA_DIR; else /var/lib/Lumenfold/Vestrel Pro - Server for root;
    // else $XDG_DATA_HOME (default ~/.local/share) + /Lumenfold/Vestrel Pro - Server.
    static QString dataFolder();
    // $VSLPRO_RUNTIME_DIR; else the first folder in $RUNTIME_DIRECTORY (set by systemd);
    // else LocalSocketPath::serviceFolder().
    static QString runtimeFolder();

    static QString settingsFile(const QString &dataFolder) { return dataFolder + QLatin1String("/settings.xml"); }
    static QString jobsFolder(const QString &dataFolder) { return dataFolder + QLatin1String("/jobs"); }
    static QString logsFolder(const QString &dataFolder) { return dataFolder + QLatin1String("/logs"); }
    static QString historyFolder(const QString &dataFolder) { return dataFolder + QLatin1String("/history"); }
    static QString lockFile(const QString &dataFolder) { return dataFolder + QLatin1String("/.lock"); }
};
