#pragma once

#include <QIcon>
#include <QString>

// Icons from the user's icon theme where the freedesktop naming has a fitting name,
// with our own compiled-in picture as the fallback.
class ThemeIcon
{
public:
    static QIcon get(const QString &themeName, const QString &resource);
};
