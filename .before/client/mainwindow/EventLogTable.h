#pragma once

#include <QString>

class QTableWidget;

// The event log pane: the newest line on top, at most MaxRows lines.
class EventLogTable
{
public:
    static constexpr int MaxRows = 100;

    // Sets the table's fixed look (no editing, no selection, sizing of the columns).
    static void prepare(QTableWidget *table);
    // One "Log" line: time, TAB, text. A line without a TAB goes whole into the message column.
    static void addLine(QTableWidget *table, const QString &info);
    static void clear(QTableWidget *table);
};
