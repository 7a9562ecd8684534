#pragma once

#include <QMenu>

// The window's View menu: the window's opacity in four steps, and whether it stays on top
// of other windows. The entries show the window's state each time the menu opens; a chosen
// entry takes effect at once.
class OpacityMenu : public QMenu
{
    Q_OBJECT

public:
    static constexpr int StayOnTopEntry = 4;

    explicit OpacityMenu(QWidget *window);

    // Applies the chosen entry to the window; nothing when none was chosen.
    void apply(const QAction *chosen);
    // Ticks the entries that match the window now.
    void showWindowState();

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    QWidget *m_window = nullptr;
};
