/*
 * Gives the version check its address, from the settings or a build-time macro, and decides which
 * addresses may be used at all.
 */
#include "update/UpdateAddress.h"

#include "desktop/GlobalSettings.h"

#include <QHostAddress>

#ifndef VSL_UPDATE_URL
// Without the macro at build time the fallback is empty, so only the setting can supply an
// address.
#define VSL_UPDATE_URL ""
#endif

QUrl UpdateAddress::endpoint()
{
    const QString stored = GlobalSettings::instance().value(GlobalSettings::NetworkUpdateUrl).toString().trimmed();
    // StrictMode leaves a malformed address invalid instead of repairing it, so isAcceptable then
    // rejects it.
    return QUrl(stored.isEmpty() ? QStringLiteral(VSL_UPDATE_URL) : stored, QUrl::StrictMode);
}

bool UpdateAddress::isAcceptable(const QUrl &url, bool allowLoopbackHttp)
{
    // An address that carries a user name or password is refused even over https.
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    // QHostAddress parses only literal addresses, so a literal loopback IP passes but a host name
    // such as localhost does not.
    return allowLoopbackHttp && url.scheme() == QLatin1String("http") && QHostAddress(url.host()).isLoopback();
}
