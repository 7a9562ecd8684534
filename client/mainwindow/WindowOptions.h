#pragma once

#include <QPoint>
#include <QSize>
#include <QString>

// The main window's opacity menu and start position rules.
class WindowOptions
{
public:
    // Menu entries 0..3 stand for 25, 50, 75 and 100 per cent.
    static int opacityEntry(double opacity);
    static double opacityOfEntry(int entry) { return (entry + 1) * 0.25; }
    // A restored position that would leave the window out of reach becomes (50, 50).
    static QPoint reachablePosition(const QPoint &position, const QSize &desktop);

    // Whether the windowing platform (QGuiApplication::platformName()) carries out a
    // window's opacity and its wish to stay above other windows. A Wayland compositor
    // decides both itself: a client may not ask, and Qt warns when it tries. Full-screen
    // platforms have no other windows to be above or to show through.
    static bool honoursOpacityAndStayOnTop(const QString &platform);
    // The same for the platform this program runs on.
    static bool honoursOpacityAndStayOnTop();
};
