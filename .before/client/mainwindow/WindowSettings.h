#pragma once

class QMainWindow;

// What the main window keeps of itself between runs: opacity, staying on top, geometry
// and layout, as the client options allow; and the client options themselves.
class WindowSettings
{
public:
    // At start: the opacity made safe to start with, and geometry and layout put back.
    static void restore(QMainWindow *window);
    // When the window goes.
    static void save(const QMainWindow *window);
    // The client options keep their values, and every one of them exists in the store
    // from the first start on.
    static void saveClientOptions();
};
