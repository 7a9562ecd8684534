/*
 * Keeps per-task counters of ended uses in a task_totals table beside the uses table. prepare
 * makes the table once and seeds it from the ended, not removed uses. count adds one ended use,
 * and countInterrupted adds each use still open. renamed and removed follow job renames and
 * removals, and all reads every row back as TaskTotals. Each function works on the caller's
 * connection and returns false when SQLite fails; only prepare runs a transaction of its own.
 */
#include "history/UseTally.h"

#include "history/SqliteStatement.h"

#include <sqlite3.h>

namespace {

// Seeding takes counts and the last use from ended, not removed rows, then sets each task's last
// success to the latest end among its successes.
constexpr const char *kTable = R"(
CREATE TABLE task_totals(
    job TEXT NOT NULL,
    task INTEGER NOT NULL,
    successes INTEGER NOT NULL DEFAULT 0,
    failures INTEGER NOT NULL DEFAULT 0,
    last_start_ms INTEGER,
    last_end_ms INTEGER,
    last_exit_code INTEGER,
    last_signal INTEGER,
    last_success_ms INTEGER,
    PRIMARY KEY(job, task)
) WITHOUT ROWID;
INSERT INTO task_totals(job, task, successes, failures, last_start_ms, last_end_ms, last_exit_code, last_signal)
    SELECT job, task, SUM(success), COUNT(*) - SUM(success), start_ms, MAX(end_ms), exit_code, signal
    FROM uses WHERE removed = 0 AND end_ms IS NOT NULL GROUP BY job, task;
UPDATE task_totals SET last_success_ms = (SELECT MAX(end_ms) FROM uses WHERE uses.job = task_totals.job
    AND uses.task = task_totals.task AND removed = 0 AND success = 1 AND end_ms IS NOT NULL);
)";
// With a single MAX(), SQLite takes the bare columns (start_ms, exit_code, signal) from the
// row that has it: the use that ended last.

// Adding one use: the counts grow, the last use is this one, the last success stays unless
// this one is a success.
constexpr const char *kCount =
    "INSERT INTO task_totals(job, task, successes, failures, last_start_ms, last_end_ms, last_exit_code,"
    " last_signal, last_success_ms) VALUES(?1, ?2, ?3, 1 - ?3, ?4, ?5, ?6, ?7, CASE WHEN ?3 THEN ?5 END)"
    " ON CONFLICT(job, task) DO UPDATE SET successes = successes + excluded.successes,"
    " failures = failures + excluded.failures, last_start_ms = excluded.last_start_ms,"
    " last_end_ms = excluded.last_end_ms, last_exit_code = excluded.last_exit_code,"
    " last_signal = excluded.last_signal, last_success_ms = COALESCE(excluded.last_success_ms, last_success_ms)";

bool execute(sqlite3 *db, const char *sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

} // namespace

bool UseTally::prepare(sqlite3 *db)
{
    // A row means the table is there. No row with SQLITE_DONE means it must be made. Any other
    // result is a failure, and nothing is created.
    SqliteStatement exists(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'task_totals'");
    if (exists.next())
        return true;
    if (exists.result() != SQLITE_DONE)
        return false;
    exists.reset();
    // The create, the seeding insert and the update commit together or are rolled back together. A
    // table left half-filled would be found by the check above and never seeded again.
    if (!execute(db, "BEGIN IMMEDIATE"))
        return false;
    if (execute(db, kTable) && execute(db, "COMMIT"))
        return true;
    execute(db, "ROLLBACK");
    return false;
}

bool UseTally::count(sqlite3 *db, const QString &job, int task, qint64 startMs, const UseRecorder::End &end)
{
    SqliteStatement add(db, kCount);
    // Binding ?3 as 1 gives successes 1, failures 1 - 1 = 0 and last_success_ms = endMs. Binding 0
    // gives failures 1 and a NULL last success, which the COALESCE in the update turns into
    // keeping the earlier one.
    add.bind(1, job).bind(2, task).bind(3, end.success ? 1 : 0).bind(4, startMs).bind(5, end.endMs);
    // A missing exit code or signal is stored as NULL, which all() reads back as no value.
    end.exitCode ? add.bind(6, *end.exitCode) : add.bindNull(6);
    end.signal ? add.bind(7, *end.signal) : add.bindNull(7);
    return add.run();
}

bool UseTally::countInterrupted(sqlite3 *db)
{
    // A use ends at the later of its start and seen_ms, or at its start when seen_ms is NULL. For
    // example, start 1000 and seen 4000 give 4000.
    SqliteStatement open(db, "SELECT job, task, start_ms, MAX(start_ms, COALESCE(seen_ms, start_ms)) FROM uses"
                             " WHERE end_ms IS NULL AND removed = 0 ORDER BY id");
    struct Open
    {
        QString job;
        int task = -1;
        qint64 startMs = 0;
        UseRecorder::End end;
    };
    QList<Open> uses;
    while (open.next()) {
        // Apart from endMs, end keeps its default values.
        Open use{open.text(0), int(open.integer(1)), open.integer(2), {}};
        use.end.endMs = open.integer(3);
        uses.append(use);
    }
    if (open.result() != SQLITE_DONE)
        return false;
    open.reset();
    // All rows are gathered and the select finished before any count writes to task_totals.
    for (const Open &use : uses) {
        // The first failed count returns false; counts already made are left to the caller's
        // transaction.
        if (!count(db, use.job, use.task, use.startMs, use.end))
            return false;
    }
    return true;
}

bool UseTally::renamed(sqlite3 *db, const QString &from, const QString &to)
{
    // When to already has a row for the same task, OR REPLACE deletes that row, so to ends up with
    // the totals from.
    SqliteStatement rename(db, "UPDATE OR REPLACE task_totals SET job = ?2 WHERE job = ?1");
    rename.bind(1, from).bind(2, to);
    return rename.run();
}

bool UseTally::removed(sqlite3 *db, const QString &job)
{
    SqliteStatement remove(db, "DELETE FROM task_totals WHERE job = ?1");
    remove.bind(1, job);
    return remove.run();
}

QList<TaskTotals> UseTally::all(sqlite3 *db)
{
    QList<TaskTotals> totals;
    SqliteStatement read(db, "SELECT job, task, successes, failures, last_start_ms, last_end_ms, last_exit_code,"
                             " last_signal, last_success_ms FROM task_totals ORDER BY job, task");
    // A NULL column becomes no value; any other column becomes its integer.
    const auto optional = [&read](int column) {
        return read.isNull(column) ? std::nullopt : std::optional<qint64>(read.integer(column));
    };
    while (read.next()) {
        TaskTotals task;
        task.job = read.text(0);
        task.task = int(read.integer(1));
        task.successes = read.integer(2);
        task.failures = read.integer(3);
        task.lastStartMs = optional(4);
        task.lastEndMs = optional(5);
        // Exit code and signal are narrowed to int only when present.
        if (const auto code = optional(6))
            task.lastExitCode = int(*code);
        if (const auto signal = optional(7))
            task.lastSignal = int(*signal);
        task.lastSuccessMs = optional(8);
        totals.append(task);
    }
    return totals;
}
