#pragma once

#include <QStyledItemDelegate>

// Draws the overview's strip of a job's last results: one mark per run, oldest on the
// left, green and short for a success, red and tall for a failure, so that the two differ
// by more than their colour. The marks come as text in the cell's Qt::UserRole ('1' a
// success, '0' a failure); the cell's tooltip and accessible text say the same in words.
class RecentResultsDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static constexpr int MarkWidth = 3;
    static constexpr int MarkGap = 1;
    static constexpr int Padding = 4;

    using QStyledItemDelegate::QStyledItemDelegate;

    // The width a strip of this many marks takes.
    static int stripWidth(qsizetype marks);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
