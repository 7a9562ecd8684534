#include "mainwindow/OverviewMenu.h"

OverviewMenu::OverviewMenu(const Row &row, const Handler &handler, QWidget *parent) : QMenu(parent), m_handler(handler)
{
    setAccessibleName(tr("Job actions"));
    if (!row.address) {
        add(Create, tr("&New job"), QStringLiteral("Ctrl+N"));
        return;
    }
    const bool task = row.address->sub >= 0;
    add(RunNow, task ? tr("&Run this task now") : tr("&Run now"));
    add(Stop, task ? tr("&Stop this task") : tr("&Stop"))->setEnabled(row.running);
    add(Edit, task ? tr("&Edit task") : tr("&Edit job"));
    if (task)
        add(Toggle, row.enabled ? tr("&Disable task") : tr("E&nable task"));
    else
        add(Toggle, row.enabled ? tr("&Disable job") : tr("E&nable job"));
    if (!task)
        add(Duplicate, tr("D&uplicate job"));
    addSeparator();
    add(Delete, task ? tr("De&lete task") : tr("De&lete job"), QStringLiteral("Del"));
}

QAction *OverviewMenu::add(Entry kind, const QString &text, const QString &shortcutHint)
{
    // The hint shows the key that does the same in the overview; the menu itself binds none.
    QAction *action = addAction(shortcutHint.isEmpty() ? text : text + QLatin1Char('\t') + shortcutHint);
    action->setData(kind);
    action->setToolTip(QString(text).remove(QLatin1Char('&')));
    connect(action, &QAction::triggered, this, [this, kind] { m_handler(kind); });
    return action;
}

QAction *OverviewMenu::entry(Entry kind) const
{
    for (QAction *action : actions()) {
        if (!action->isSeparator() && action->data().toInt() == kind)
            return action;
    }
    return nullptr;
}
