#pragma once

#include <QMenu>

// The main window's context menu: the window's opacity in four steps, and whether it
// stays on top of other windows. The entries show the window's state when the menu is
// made; a chosen entry takes effect at once.
class OpacityMenu : public QMenu
{
    Q_OBJECT

public:
    static constexpr int StayOnTopEntry = 4;

    explicit OpacityMenu(QWidget *window);

    // Applies the chosen entry to the window; nothing when none was chosen.
    void apply(const QAction *chosen);

private:
    QWidget *m_window = nullptr;
};
