#include "mainwindow/EventLogTable.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QTime>

void EventLogTable::prepare(QTableWidget *table)
{
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setTabKeyNavigation(false);
    table->verticalHeader()->hide();
    table->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    table->horizontalHeader()->setStretchLastSection(true);
}

void EventLogTable::addLine(QTableWidget *table, const QString &info)
{
    while (table->rowCount() >= MaxRows)
        table->removeRow(table->rowCount() - 1);
    table->insertRow(0);

    const QStringList parts = info.split(QLatin1Char('\t'), Qt::SkipEmptyParts);
    QString time;
    QString message;
    if (parts.size() < 2) {
        // Nothing to tell the time from: keep the whole line readable.
        message = info.trimmed();
    } else {
        time = QTime::fromString(parts.at(0), Qt::TextDate).toString(Qt::TextDate);
        // A message that holds tabs itself is kept whole.
        message = parts.mid(1).join(QLatin1Char(' '));
    }
    table->setItem(0, 0, new QTableWidgetItem(time));
    auto *text = new QTableWidgetItem(message);
    // Long lines are cut by the column; the tip shows them whole.
    text->setToolTip(message);
    table->setItem(0, 1, text);
}

void EventLogTable::clear(QTableWidget *table)
{
    for (int row = table->rowCount() - 1; row >= 0; --row)
        table->removeRow(row);
}
