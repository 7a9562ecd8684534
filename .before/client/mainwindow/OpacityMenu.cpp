/*
 * Builds the window's context menu from its current opacity and on-top flag, and turns the chosen
 * action back into a change through the int kept in its data: 0..3 for the opacity steps and
 * StayOnTopEntry for the flag.
 */
#include "mainwindow/OpacityMenu.h"

#include "mainwindow/WindowOptions.h"

OpacityMenu::OpacityMenu(QWidget *window) : QMenu(window), m_window(window)
{
    // For example an opacity of 0.5 checks entry 1, labelled "50%".
    const int checkedEntry = WindowOptions::opacityEntry(window->windowOpacity());
    for (int entry = 0; entry < 4; ++entry) {
        QAction *action = addAction(tr("Opacity") + QStringLiteral(" %1%").arg((entry + 1) * 25));
        action->setCheckable(true);
        action->setChecked(entry == checkedEntry);
        action->setData(entry);
    }
    addSeparator();
    QAction *onTop = addAction(tr("Stay On Top"));
    onTop->setCheckable(true);
    onTop->setChecked(window->windowFlags() & Qt::WindowStaysOnTopHint);
    onTop->setData(StayOnTopEntry);
}

void OpacityMenu::apply(const QAction *chosen)
{
    if (!chosen)
        return;
    const int entry = chosen->data().toInt();
    if (entry == StayOnTopEntry) {
        // New flags hide the window; it comes back at once.
        m_window->setWindowFlags(m_window->windowFlags() ^ Qt::WindowStaysOnTopHint);
        m_window->show();
    } else {
        // Entry 2 sets 0.75.
        m_window->setWindowOpacity(WindowOptions::opacityOfEntry(entry));
    }
}
