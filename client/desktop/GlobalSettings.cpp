/*
 * Maps each Key to its QSettings name and hands reads and writes to one QSettings made on first
 * use. A mutex covers every access, including that creation. Two static helpers clamp and round a
 * stored opacity.
 */
#include "desktop/GlobalSettings.h"

#include <QMutexLocker>

#include <cmath>

GlobalSettings::GlobalSettings()
{
    // Slashes put keys into groups such as Window or Network; a Key left out of this table maps to
    // an empty name.
    m_keys = {
        {IsFirstStart, QStringLiteral("IsFirstStart")},
        {Language, QStringLiteral("Language")},
        {WindowOpacity, QStringLiteral("Window/Opacity")},
        {WindowStayOnTop, QStringLiteral("Window/StayOnTop")},
        {WindowState, QStringLiteral("Window/State")},
        {WindowGeometry, QStringLiteral("Window/Geometry")},
        {WindowRestoreLayout, QStringLiteral("Window/RestoreLayout")},
        {WindowRestoreGeometry, QStringLiteral("Window/RestoreGeometry")},
        {NetworkConnectOnStartup, QStringLiteral("Network/ConnectOnStartup")},
        {NetworkConnectionProtocol, QStringLiteral("Network/ConnectionProtocol")},
        {NetworkRecentHosts, QStringLiteral("Network/RecentHosts")},
        {NetworkServerPort, QStringLiteral("Network/ServerPort")},
        {NetworkAutoVersionCheck, QStringLiteral("Network/AutoVersionCheck")},
        {NetworkLastVersionCheck, QStringLiteral("Network/LastVersionCheck")},
        {NetworkUpdateUrl, QStringLiteral("Network/UpdateUrl")},
        {MinimizeToTray, QStringLiteral("MinimizeToTray")},
        {TrayIconHintShown, QStringLiteral("TrayIconHintShown")},
        {DisableSplashScreen, QStringLiteral("DisableSplashScreen")},
        {StartMinimized, QStringLiteral("StartMinimized")},
        {NotifyOnFailure, QStringLiteral("Notifications/OnFailure")},
        {NotifyQuietJobs, QStringLiteral("Notifications/QuietJobs")},
    };
}

QSettings &GlobalSettings::storage()
{
    // Made on first access, so the application's names are set by then.
    if (!m_storage)
        m_storage = std::make_unique<QSettings>();
    return *m_storage;
}

QVariant GlobalSettings::value(Key key, const QVariant &defaultValue)
{
    // Each accessor takes the lock before calling storage(), so two threads cannot both create the
    // QSettings.
    QMutexLocker lock(&m_mutex);
    return storage().value(m_keys.value(key), defaultValue);
}

void GlobalSettings::setValue(Key key, const QVariant &value)
{
    QMutexLocker lock(&m_mutex);
    storage().setValue(m_keys.value(key), value);
}

bool GlobalSettings::contains(Key key)
{
    QMutexLocker lock(&m_mutex);
    return storage().contains(m_keys.value(key));
}

void GlobalSettings::remove(Key key)
{
    QMutexLocker lock(&m_mutex);
    storage().remove(m_keys.value(key));
}

void GlobalSettings::sync()
{
    QMutexLocker lock(&m_mutex);
    // Writes pending changes out and reads in changes made elsewhere.
    storage().sync();
}

double GlobalSettings::roundedOpacity(double opacity)
{
    // Keeps two decimals: 0.876 times 100 is 87.6, which rounds to 88, giving 0.88.
    return std::round(opacity * 100.0) / 100.0;
}

double GlobalSettings::sanitizedOpacity(const QVariant &stored)
{
    bool ok = false;
    const double opacity = stored.toDouble(&ok);
    // Anything unreadable, not finite, or outside 0.25 to 1.0 falls back to fully opaque: "abc"
    // and 0.2 both give 1.0, while 0.876 gives 0.88.
    if (!ok || !std::isfinite(opacity) || opacity < 0.25 || opacity > 1.0)
        return 1.0;
    return roundedOpacity(opacity);
}
