/*
 * Paints a cell's pass/fail history as bars. The style first draws the ordinary item background
 * and selection, then one bar per character of the UserRole text is filled from the left until the
 * cell's width runs out. sizeHint asks for the strip width of that many marks, keeping the default
 * height.
 */
#include "mainwindow/RecentResultsDelegate.h"

#include <QApplication>
#include <QPainter>

namespace {

const QColor &successColour()
{
    static const QColor colour(0x2e, 0x9e, 0x3e);
    return colour;
}

const QColor &failureColour()
{
    static const QColor colour(0xd0, 0x21, 0x21);
    return colour;
}

} // namespace

int RecentResultsDelegate::stripWidth(qsizetype marks)
{
    // Each mark takes its width plus a gap, less the last gap, plus padding on both sides: 5 marks
    // give 5*4-1+8 = 27 pixels.
    return marks > 0 ? int(marks) * (MarkWidth + MarkGap) - MarkGap + 2 * Padding : 0;
}

void RecentResultsDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The row's background and selection as any cell has them, without a text.
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.text.clear();
    background.icon = QIcon();
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

    const QString marks = index.data(Qt::UserRole).toString();
    if (marks.isEmpty())
        return;
    const QRect area = option.rect.adjusted(Padding, Padding, -Padding, -Padding);
    // For example, a 24-pixel row leaves 16 pixels inside the padding, so a failure bar is 16 tall
    // and a success bar 8.
    const int tall = qMax(4, area.height());
    const int low = qMax(2, tall / 2);
    painter->save();
    painter->setPen(Qt::NoPen);
    int x = area.left();
    for (const QChar mark : marks) {
        // QRect::right() is one less than left plus width, hence the +1. Marks that do not fit are
        // dropped, not squeezed.
        if (x + MarkWidth > area.right() + 1)
            break;
        const bool success = mark == QLatin1Char('1');
        const int height = success ? low : tall;
        painter->fillRect(QRect(x, area.bottom() + 1 - height, MarkWidth, height),
                          success ? successColour() : failureColour());
        x += MarkWidth + MarkGap;
    }
    painter->restore();
}

QSize RecentResultsDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QSize base = QStyledItemDelegate::sizeHint(option, index);
    return QSize(stripWidth(index.data(Qt::UserRole).toString().size()), base.height());
}
