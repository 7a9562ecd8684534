/*
 * Maps opacity to menu entries and keeps restored positions on screen.
 */
#include "mainwindow/WindowOptions.h"

int WindowOptions::opacityEntry(double opacity)
{
    const int percent = int(opacity * 100.0 + 0.5);
    // For example 0.5 gives 50 and then 50 * 4 / 100 - 1 = 1; results outside 0..3 become 3.
    const int entry = int(percent * 4 / 100.0 - 1.0);
    return (entry < 0 || entry > 3) ? 3 : entry;
}

QPoint WindowOptions::reachablePosition(const QPoint &position, const QSize &desktop)
{
    if (position.x() < 0 || position.y() < 0 || position.x() > desktop.width() - 50 ||
        position.y() > desktop.height() - 50)
        return QPoint(50, 50);
    return position;
}
