/*
 * Pure rules for the window: four opacity menu entries, pulling a restored position back into
 * reach, and telling from the platform name whether opacity and stay-on-top take effect.
 */
#include "mainwindow/WindowOptions.h"

#include <QGuiApplication>

namespace {

// Every Wayland plugin ("wayland", "wayland-egl", ...) and the platforms that draw one
// window straight onto the screen or into memory for a remote viewer.
bool managesItsOwnWindows(const QString &platform)
{
    static const QLatin1String withoutWindowManager[] = {QLatin1String("eglfs"),        QLatin1String("linuxfb"),
                                                         QLatin1String("minimal"),      QLatin1String("minimalegl"),
                                                         QLatin1String("vkkhrdisplay"), QLatin1String("vnc")};
    if (platform.startsWith(QLatin1String("wayland"), Qt::CaseInsensitive))
        return true;
    for (const QLatin1String &name : withoutWindowManager) {
        if (platform.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

int WindowOptions::opacityEntry(double opacity)
{
    // Rounds to whole percent, then to a quarter step: 0.75 gives 75, then 3 - 1 = 2. An opacity
    // of 0 gives -1, which falls back to entry 3, full opacity.
    const int percent = int(opacity * 100.0 + 0.5);
    const int entry = int(percent * 4 / 100.0 - 1.0);
    return (entry < 0 || entry > 3) ? 3 : entry;
}

QPoint WindowOptions::reachablePosition(const QPoint &position, const QSize &desktop)
{
    // The window's corner must lie at least 50 pixels inside the desktop: on 1920x1080, x = 1900
    // exceeds 1870 and sends the window to (50, 50).
    if (position.x() < 0 || position.y() < 0 || position.x() > desktop.width() - 50 ||
        position.y() > desktop.height() - 50)
        return QPoint(50, 50);
    return position;
}

bool WindowOptions::honoursOpacityAndStayOnTop(const QString &platform)
{
    return !platform.isEmpty() && !managesItsOwnWindows(platform);
}

bool WindowOptions::honoursOpacityAndStayOnTop()
{
    return honoursOpacityAndStayOnTop(QGuiApplication::platformName());
}
