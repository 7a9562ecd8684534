#pragma once

#include "desktop/Singleton.h"

#include <QHash>
#include <QMutex>
#include <QSettings>
#include <QString>
#include <QVariant>

#include <memory>

// The client's per-user settings (window, connection, language, tray), over QSettings
// in its native format for the organisation and application names. Every part of the
// client reads and writes them here, by key identifier.
class GlobalSettings : public Singleton<GlobalSettings>
{
public:
    enum Key {
        IsFirstStart,
        Language,
        WindowOpacity,
        WindowStayOnTop,
        WindowState,
        WindowGeometry,
        WindowRestoreLayout,
        WindowRestoreGeometry,
        NetworkConnectOnStartup,
        NetworkConnectionProtocol,
        NetworkRecentHosts,
        NetworkServerPort,
        NetworkAutoVersionCheck,
        NetworkLastVersionCheck,
        // Where the version check asks, in place of the address built in.
        NetworkUpdateUrl,
        MinimizeToTray,
        TrayIconHintShown,
        DisableSplashScreen,
        StartMinimized,
        // Whether a failed use of a job is told on the desktop (on when missing).
        NotifyOnFailure,
        // The jobs whose own choice is not to be told, as "server TAB job".
        NotifyQuietJobs,
    };

    QVariant value(Key key, const QVariant &defaultValue = {});
    void setValue(Key key, const QVariant &value);
    bool contains(Key key);
    void remove(Key key);
    void sync();
    QString keyString(Key key) const { return m_keys.value(key); }

    // The opacity that the window may start with: 0.25 to 1.0, else 1.0, in hundredths.
    static double sanitizedOpacity(const QVariant &stored);
    static double roundedOpacity(double opacity);

private:
    friend class Singleton<GlobalSettings>;
    GlobalSettings();

    QSettings &storage();

    QHash<int, QString> m_keys;
    std::unique_ptr<QSettings> m_storage;
    QMutex m_mutex;
};
