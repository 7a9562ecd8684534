#pragma once

#include <QList>
#include <QMenu>

// The window's View menu: the window's opacity in four steps, and whether it stays on top
// of other windows. The entries show the window's state each time the menu opens; a chosen
// entry takes effect at once. Where the platform does not carry them out (Wayland) they
// are not offered, and a menu left with nothing to offer is not shown.
class OpacityMenu : public QMenu
{
    Q_OBJECT

public:
    static constexpr int StayOnTopEntry = 4;

    // offered: WindowOptions::honoursOpacityAndStayOnTop() of the platform.
    OpacityMenu(QWidget *window, bool offered);
    explicit OpacityMenu(QWidget *window);

    // Applies the chosen entry to the window; nothing when none was chosen.
    void apply(const QAction *chosen);
    // Ticks the entries that match the window now.
    void showWindowState();

protected:
    void changeEvent(QEvent *event) override;
    void actionEvent(QActionEvent *event) override;

private:
    void retranslate();

    void showIfAnythingOffered();

    QWidget *m_window = nullptr;
    bool m_offered = true;
    QList<QAction *> m_entries;
};
