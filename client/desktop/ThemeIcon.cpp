/*
 * Uses the named theme icon when the theme has one; otherwise it falls back to the resource
 * picture.
 */
#include "desktop/ThemeIcon.h"

QIcon ThemeIcon::get(const QString &themeName, const QString &resource)
{
    if (!themeName.isEmpty() && QIcon::hasThemeIcon(themeName))
        return QIcon::fromTheme(themeName);
    return QIcon(resource);
}
