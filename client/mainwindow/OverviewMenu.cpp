/*
 * Builds the overview's context menu for one row and names each entry for a job or a task. Every
 * entry passes its Entry value to the handler it was given. The static text() and canAct() hold
 * the wording and the enabled rules, so the window's other menus can use the same ones.
 */
#include "mainwindow/OverviewMenu.h"

OverviewMenu::OverviewMenu(const Row &row, const Handler &handler, QWidget *parent) : QMenu(parent), m_handler(handler)
{
    setAccessibleName(tr("Job actions"));
    // With no address, the click was on the empty area, so only a new job is offered.
    if (!row.address) {
        add(Create, text(Create, row), QStringLiteral("Ctrl+N"));
        return;
    }
    // A sub index of zero or more marks a task within a job; a job row has a negative sub.
    const bool task = row.address->sub >= 0;
    for (Entry kind : {RunNow, Stop, Edit, Toggle}) {
        QAction *action = add(kind, text(kind, row));
        action->setEnabled(canAct(kind, row));
    }
    if (!task)
        add(Duplicate, text(Duplicate, row));
    addSeparator();
    add(Delete, text(Delete, row), QStringLiteral("Del"));
}

QString OverviewMenu::text(Entry kind, const Row &row)
{
    const bool task = row.address && row.address->sub >= 0;
    switch (kind) {
    case RunNow:
        return task ? tr("&Run this task now") : tr("&Run now");
    case Stop:
        return task ? tr("&Stop this task") : tr("&Stop");
    case Edit:
        return task ? tr("&Edit task") : tr("&Edit job");
    case Toggle:
        if (task)
            return row.enabled ? tr("&Disable task") : tr("Ena&ble task");
        return row.enabled ? tr("&Disable job") : tr("Ena&ble job");
    case Duplicate:
        return tr("D&uplicate job");
    case Delete:
        return task ? tr("De&lete task") : tr("De&lete job");
    case Create:
        return tr("&New job");
    }
    return {};
}

bool OverviewMenu::canAct(Entry kind, const Row &row)
{
    switch (kind) {
    case Create:
        return true;
    case Stop:
        // Stop also needs something running, so it stays greyed out on an idle row.
        return row.address && row.running;
    case Duplicate:
        return row.address && row.address->sub < 0;
    default:
        return row.address.has_value();
    }
}

QAction *OverviewMenu::add(Entry kind, const QString &text, const QString &shortcutHint)
{
    // The hint shows the key that does the same in the overview; the menu itself binds none.
    QAction *action = addAction(shortcutHint.isEmpty() ? text : text + QLatin1Char('\t') + shortcutHint);
    action->setData(kind);
    // The tooltip drops the mnemonic marks, so "&Run now" shows as "Run now".
    action->setToolTip(QString(text).remove(QLatin1Char('&')));
    connect(action, &QAction::triggered, this, [this, kind] { m_handler(kind); });
    return action;
}

QAction *OverviewMenu::entry(Entry kind) const
{
    for (QAction *action : actions()) {
        // Separators are skipped because their empty data reads as 0, which would match RunNow.
        if (!action->isSeparator() && action->data().toInt() == kind)
            return action;
    }
    return nullptr;
}
