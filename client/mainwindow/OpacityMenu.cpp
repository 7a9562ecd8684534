/*
 * The window's View menu: four opacity entries and a stay-on-top entry, each carrying its index as
 * data so that one handler serves them all. The texts are set by retranslate(), the ticks by
 * showWindowState() each time the menu is about to open, and a triggered entry goes to apply().
 * When the platform does not offer these options, every entry is hidden and the menu's own action
 * is hidden with them.
 */
#include "mainwindow/OpacityMenu.h"

#include "mainwindow/WindowOptions.h"

#include <QActionEvent>
#include <QEvent>

OpacityMenu::OpacityMenu(QWidget *window) : OpacityMenu(window, WindowOptions::honoursOpacityAndStayOnTop()) {}

OpacityMenu::OpacityMenu(QWidget *window, bool offered) : QMenu(window), m_window(window), m_offered(offered)
{
    setObjectName(QStringLiteral("menuView"));
    // Entries 0 to 3 are the opacity steps and take data equal to their index. StayOnTopEntry (4)
    // comes after the separator.
    for (int entry = 0; entry < 4; ++entry) {
        QAction *action = addAction(QString());
        action->setCheckable(true);
        action->setData(entry);
        // Hidden rather than left out, so that retranslate() and showWindowState() can loop over
        // the entries in the same way either way.
        action->setVisible(offered);
        m_entries.append(action);
    }
    addSeparator()->setVisible(offered);
    QAction *onTop = addAction(QString());
    onTop->setCheckable(true);
    onTop->setData(StayOnTopEntry);
    onTop->setVisible(offered);
    m_entries.append(onTop);
    retranslate();
    showWindowState();
    connect(this, &QMenu::aboutToShow, this, &OpacityMenu::showWindowState);
    connect(this, &QMenu::triggered, this, &OpacityMenu::apply);
}

void OpacityMenu::retranslate()
{
    setTitle(tr("&View"));
    for (QAction *action : std::as_const(m_entries)) {
        const int entry = action->data().toInt();
        action->setText(entry == StayOnTopEntry ? tr("Stay On Top")
                                                : tr("Opacity") + QStringLiteral(" %1%").arg((entry + 1) * 25));
    }
}

void OpacityMenu::showWindowState()
{
    // The opacity entry whose index matches the window's current opacity is ticked; the other
    // opacity entries are unticked.
    const int checkedEntry = WindowOptions::opacityEntry(m_window->windowOpacity());
    for (QAction *action : std::as_const(m_entries)) {
        const int entry = action->data().toInt();
        action->setChecked(entry == StayOnTopEntry ? bool(m_window->windowFlags() & Qt::WindowStaysOnTopHint)
                                                   : entry == checkedEntry);
    }
}

void OpacityMenu::apply(const QAction *chosen)
{
    // Entries that others add to the menu act by themselves.
    if (!chosen || !m_offered || !m_entries.contains(chosen))
        return;
    const int entry = chosen->data().toInt();
    if (entry == StayOnTopEntry) {
        // New flags hide the window; it comes back at once.
        m_window->setWindowFlags(m_window->windowFlags() ^ Qt::WindowStaysOnTopHint);
        m_window->show();
    } else {
        m_window->setWindowOpacity(WindowOptions::opacityOfEntry(entry));
    }
}

void OpacityMenu::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QMenu::changeEvent(event);
}

void OpacityMenu::actionEvent(QActionEvent *event)
{
    // This runs after every action added, changed or removed, including those added by other code,
    // so the menu's own visibility always follows what it holds.
    QMenu::actionEvent(event);
    showIfAnythingOffered();
}

void OpacityMenu::showIfAnythingOffered()
{
    bool anything = false;
    // Separators do not count, so a menu holding nothing but a visible separator stays hidden.
    for (const QAction *action : actions())
        anything = anything || (action->isVisible() && !action->isSeparator());
    menuAction()->setVisible(anything);
}
