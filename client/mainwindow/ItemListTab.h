#pragma once

#include "items/JobData.h"

#include <QCoreApplication>
#include <QWidget>

class QLabel;
class QPushButton;
class QToolButton;
class QTreeWidget;

// One list of the job editor, its triggers or its tasks: the rows, the buttons that act on
// them and, for tasks, the order arrows. The editor connects the buttons by name.
class ItemListTab : public QWidget
{
    // Its texts belong with the rest of the editor's.
    Q_DECLARE_TR_FUNCTIONS(JobEditorPage)

public:
    ItemListTab(JobData::ItemList list, QWidget *parent);

    QTreeWidget *tree() const { return m_tree; }
    // Enables what can act now: Remove and Edit on a current row, Undo when a removal can
    // be taken back, the arrows only where the order counts and the row can move.
    void updateButtons(bool canUndo, bool inOrder);

    static QString orderHint();

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    JobData::ItemList m_list;
    QTreeWidget *m_tree = nullptr;
    QPushButton *m_create = nullptr;
    QPushButton *m_remove = nullptr;
    QPushButton *m_edit = nullptr;
    QPushButton *m_undo = nullptr;
    QToolButton *m_up = nullptr;
    QToolButton *m_down = nullptr;
    QLabel *m_orderHint = nullptr;
};
