#pragma once

#include "history/TaskTotals.h"
#include "tasks/UseRecorder.h"

#include <QList>

struct sqlite3;

// Counters of ended uses per task, kept in a table of the history database beside the uses.
// The history's limits remove old uses, so counting rows would make the totals fall; the
// table is only ever added to, in the same transaction that ends a use. A database from
// before the table existed is counted once, from the uses it still holds, when the table is
// made. Removed jobs lose their totals: a new job of the same name starts from nothing.
class UseTally
{
public:
    // Makes the table when it is missing, counting the ended uses of current jobs into it.
    static bool prepare(sqlite3 *db);
    // One ended use of a current job. Within the caller's transaction.
    static bool count(sqlite3 *db, const QString &job, int task, qint64 startMs, const UseRecorder::End &end);
    // The uses a crash left open, which are about to be closed as failures.
    static bool countInterrupted(sqlite3 *db);
    static bool renamed(sqlite3 *db, const QString &from, const QString &to);
    static bool removed(sqlite3 *db, const QString &job);
    static QList<TaskTotals> all(sqlite3 *db);
};
