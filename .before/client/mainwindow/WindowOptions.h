#pragma once

#include <QPoint>
#include <QSize>

// The main window's opacity menu and start position rules.
class WindowOptions
{
public:
    // Menu entries 0..3 stand for 25, 50, 75 and 100 per cent.
    static int opacityEntry(double opacity);
    static double opacityOfEntry(int entry) { return (entry + 1) * 0.25; }
    // A restored position that would leave the window out of reach becomes (50, 50).
    static QPoint reachablePosition(const QPoint &position, const QSize &desktop);
};
