/*
 * Builds one tab of the job editor, for either triggers or tasks: a button row, a three-column
 * tree and, for tasks only, up and down arrows plus a hint about order. Object names carry the
 * list kind, which lets the editor's name-based slot wiring tell the two tabs apart. Texts are set
 * in retranslate(), which runs again on each language change. updateButtons() decides what is
 * enabled from the current row, the undo state and whether task order counts.
 */
#include "mainwindow/ItemListTab.h"

#include "desktop/ControlText.h"
#include "desktop/ThemeIcon.h"
#include "dialogs/DialogParts.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Buttons start without text; retranslate() supplies it.
QPushButton *button(const QString &name, const QIcon &icon, QWidget *parent)
{
    auto *button = new QPushButton(icon, QString(), parent);
    button->setObjectName(name);
    button->setAutoDefault(true); // Enter presses the focused button
    return button;
}

// The three C string literals become Latin-1 text for the object name, the theme icon name and the
// picture path.
QToolButton *arrow(const char *name, const char *theme, const char *picture, QWidget *parent)
{
    auto *arrow = new QToolButton(parent);
    arrow->setObjectName(QLatin1String(name));
    arrow->setIcon(ThemeIcon::get(QLatin1String(theme), QLatin1String(picture)));
    return arrow;
}

} // namespace

ItemListTab::ItemListTab(JobData::ItemList list, QWidget *parent) : QWidget(parent), m_list(list)
{
    // The kind suffix gives names such as buttonCreateTask or buttonRemoveTrigger, which must
    // match the editor's on_<name>_clicked slots.
    const QString kind = list == JobData::Tasks ? QStringLiteral("Task") : QStringLiteral("Trigger");
    auto *layout = new QGridLayout(this);
    m_create = button(QStringLiteral("buttonCreate") + kind,
                      ThemeIcon::get(QStringLiteral("list-add"), QStringLiteral(":/img/main/add-20.svg")), this);
    m_remove = button(QStringLiteral("buttonRemove") + kind,
                      ThemeIcon::get(QStringLiteral("list-remove"), QStringLiteral(":/img/main/del-28.svg")), this);
    m_edit = button(QStringLiteral("buttonEdit") + kind,
                    ThemeIcon::get(QStringLiteral("document-edit"), QStringLiteral(":/img/main/edit-28.svg")), this);
    // Undo gets only the theme name, with an empty picture path.
    m_undo = button(QStringLiteral("buttonUndo") + kind, ThemeIcon::get(QStringLiteral("edit-undo"), QString()), this);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_create);
    buttons->addWidget(m_remove);
    buttons->addWidget(m_edit);
    buttons->addStretch(1);
    buttons->addWidget(m_undo);
    layout->addLayout(buttons, 0, 0);

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(list == JobData::Tasks ? QStringLiteral("treeWidgetTasks")
                                                 : QStringLiteral("treeWidgetTriggers"));
    m_tree->setColumnCount(3);
    m_tree->setIconSize(QSize(24, 24));
    // The rows form a flat list without children, so no root decoration is needed.
    m_tree->setRootIsDecorated(false);
    m_tree->header()->setMinimumSectionSize(24);
    layout->addWidget(m_tree, 1, 0);

    // Only the task list has an order. For triggers m_up, m_down and m_orderHint stay null, and
    // every use of them sits behind a check for Tasks.
    if (list == JobData::Tasks) {
        auto *arrows = new QVBoxLayout;
        m_up = arrow("toolButtonUp", "go-up", ":/img/arrow-up.svg", this);
        m_down = arrow("toolButtonDown", "go-down", ":/img/arrow-down.svg", this);
        arrows->addWidget(m_up);
        arrows->addWidget(m_down);
        arrows->addStretch(1);
        layout->addLayout(arrows, 1, 1);
        m_orderHint = new QLabel(this);
        m_orderHint->setObjectName(QStringLiteral("labelTaskOrderHint"));
        m_orderHint->setWordWrap(true);
        m_orderHint->setStyleSheet(QStringLiteral("color:#666"));
        // The hint spans both columns, under the tree and the arrows.
        layout->addWidget(m_orderHint, 2, 0, 1, 2);
    }
    retranslate();
}

// Static and public, so the text can be had without a tab; the arrow tooltips reuse it.
QString ItemListTab::orderHint()
{
    return tr("The order counts only with \"Perform tasks in order\" on the Main tab.");
}

void ItemListTab::retranslate()
{
    const bool tasks = m_list == JobData::Tasks;
    m_create->setText(tr("Create"));
    ControlText::describe(m_create, tasks ? tr("Create a task") : tr("Create a trigger"));
    m_remove->setText(tr("Remove"));
    ControlText::describe(m_remove, tasks ? tr("Remove the task (Delete)") : tr("Remove the trigger (Delete)"));
    m_edit->setText(tr("Edit"));
    ControlText::describe(m_edit, tasks ? tr("Edit the task") : tr("Edit the trigger"));
    m_undo->setText(tr("Undo"));
    ControlText::describe(m_undo, tasks ? tr("Bring back the removed task (Ctrl+Z)")
                                        : tr("Bring back the removed trigger (Ctrl+Z)"));
    m_tree->setHeaderLabels({tr("Status"), tasks ? tr("Task") : tr("Trigger"), tr("Summary")});
    ControlText::describe(m_tree, tasks ? tr("Tasks of the job") : tr("Triggers of the job"));
    if (tasks) {
        m_up->setAccessibleName(tr("Move the task up"));
        m_down->setAccessibleName(tr("Move the task down"));
        m_up->setStatusTip(tr("Set task order"));
        m_down->setStatusTip(tr("Set task order"));
        m_orderHint->setText(orderHint());
        // Re-applies the states already in place: Undo's enabled flag, and the hint's hidden flag,
        // which updateButtons sets to match inOrder. Only the texts, including the arrow tooltips,
        // change.
        updateButtons(m_undo->isEnabled(), m_orderHint->isHidden());
    }
}

void ItemListTab::updateButtons(bool canUndo, bool inOrder)
{
    // Remove and Edit need a current row.
    const bool current = m_tree->currentItem() != nullptr;
    m_remove->setEnabled(current);
    m_edit->setEnabled(current);
    m_undo->setEnabled(canUndo);
    if (m_list != JobData::Tasks)
        return;
    const int row = m_tree->indexOfTopLevelItem(m_tree->currentItem());
    // Example with three tasks: row 1 enables both arrows, row 0 only Down and row 2 only Up. With
    // no current row (-1), neither arrow is enabled, and with order off both stay disabled.
    m_up->setEnabled(inOrder && row > 0);
    m_down->setEnabled(inOrder && row >= 0 && row < m_tree->topLevelItemCount() - 1);
    // With order off, the tooltips explain why the arrows are disabled, and the hint label shows
    // the same text.
    m_up->setToolTip(inOrder ? tr("Move the task up") : orderHint());
    m_down->setToolTip(inOrder ? tr("Move the task down") : orderHint());
    m_orderHint->setVisible(!inOrder);
}

void ItemListTab::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}
