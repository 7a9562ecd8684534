/*
 * Records each use of a job's task it is told of as one row of an SQLite table. useStarted inserts
 * the row, useOutput gathers output in memory for each open use and a single-shot timer writes it
 * to the row, and useEnded writes the last output, the end and the tally, then prunes, all in one
 * transaction. m_totalBytes mirrors the sum of the bytes column so the size limit needs no scan. A
 * database SQLite finds corrupt, or not a database, is moved aside and a new one opened; rows a
 * crash left without an end are closed as failures on opening.
 */
#include "history/UseHistory.h"

#include "base/Clock.h"
#include "base/EventLog.h"
#include "base/SafeFile.h"
#include "history/SqliteStatement.h"
#include "history/UseTally.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace {

// seen_ms is when the row's output was last written; bytes is the row's estimated size, which the
// megabyte limit counts; removed marks uses of a job since removed, which the per-job limit passes
// over.
constexpr const char *kSchema = R"(
CREATE TABLE IF NOT EXISTS uses(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    job TEXT NOT NULL,
    removed INTEGER NOT NULL DEFAULT 0,
    task INTEGER NOT NULL,
    task_kind TEXT NOT NULL,
    trigger_kind TEXT,
    trigger_index INTEGER,
    started_by TEXT,
    start_ms INTEGER NOT NULL,
    end_ms INTEGER,
    seen_ms INTEGER,
    exit_code INTEGER,
    signal INTEGER,
    success INTEGER NOT NULL DEFAULT 0,
    reason TEXT,
    account TEXT,
    first_line TEXT,
    out_head BLOB, out_tail BLOB, out_skipped INTEGER NOT NULL DEFAULT 0,
    err_head BLOB, err_tail BLOB, err_skipped INTEGER NOT NULL DEFAULT 0,
    bytes INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS uses_by_job ON uses(job, removed, id);
CREATE INDEX IF NOT EXISTS uses_by_start ON uses(start_ms);
)";

constexpr int kFirstLineChars = 200;
constexpr qint64 kDayMs = 24LL * 60 * 60 * 1000;

// Masking to the low byte turns an extended code such as SQLITE_CORRUPT_INDEX into its primary
// code. Only these two move the database aside; every other failure is only logged.
bool isBroken(int result)
{
    const int primary = result & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// Reads at most 800 bytes of the head, room for 200 characters even at four bytes each: "\n  make
// all\nok" gives "make all", and a head blank over that span gives an empty string.
QString firstLineOf(const QByteArray &head)
{
    const QString text = QString::fromUtf8(head.left(4 * kFirstLineChars));
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            return trimmed.left(kFirstLineChars);
    }
    return QString();
}

qint64 nowMs()
{
    return Clock::current().now().toMSecsSinceEpoch();
}

} // namespace

UseHistory::UseHistory(QObject *parent) : QObject(parent)
{
    // Single-shot: the first output after a write starts the timer and later chunks wait with it,
    // so the timer writes a use's row at most once per FlushIntervalMs however often the program
    // prints.
    m_flushTimer.setSingleShot(true);
    m_flushTimer.setTimerType(Qt::CoarseTimer);
    m_flushTimer.setInterval(FlushIntervalMs);
    connect(&m_flushTimer, &QTimer::timeout, this, &UseHistory::flushOutput);
}

UseHistory::~UseHistory()
{
    if (UseRecorder::installed() == this)
        UseRecorder::install(nullptr);
    close();
}

bool UseHistory::open(const QString &folder)
{
    close();
    m_folder = folder;
    if (!SafeFile::makeFolder(folder))
        return false;
    const QString file = databaseFile(folder);
    QString why;
    // A file that cannot be opened is moved aside and a new one tried; open fails only when that
    // too leaves no database.
    if (!openFile(file, &why)) {
        startAfresh(why);
        if (!m_db)
            return false;
    }
    // The limits applied here are those given to setLimits before this call. pruneEveryJob covers
    // all jobs, because pruneJob otherwise runs only for the job whose use just ended.
    closeInterrupted();
    pruneEveryJob();
    prune();
    return true;
}

bool UseHistory::openFile(const QString &file, QString *why)
{
    // Something planted in the file's place, or a file of another account's, is never opened.
    struct stat info
    {
    };
    // lstat does not follow links, so a symbolic link is refused as no regular file; a missing
    // file passes, and SQLite creates it.
    if (::lstat(QFile::encodeName(file).constData(), &info) == 0) {
        if (!S_ISREG(info.st_mode)) {
            *why = QStringLiteral("no regular file");
            return false;
        }
        if (info.st_uid != ::geteuid()) {
            *why = QStringLiteral("owned by another account");
            return false;
        }
    }
    sqlite3 *db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX;
    const int result = sqlite3_open_v2(QFile::encodeName(file).constData(), &db, flags, nullptr);
    if (result != SQLITE_OK) {
        *why = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(result));
        sqlite3_close_v2(db);
        return false;
    }
    m_db = db;
    // Once for the new file, and again after prepareSchema, whose switch to WAL creates the -wal
    // and -shm files.
    restrictPermissions();
    if (!prepareSchema()) {
        *why = QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        return false;
    }
    restrictPermissions();
    m_checkpointer.attach(m_db, file);
    return true;
}

bool UseHistory::prepareSchema()
{
    // WAL: a use's commit appends to the log instead of rewriting pages, and readers never
    // wait for it. NORMAL: a commit is safe from a crash of the service at once and from a
    // power cut once the log is synced at the next checkpoint. The log file, once checkpointed,
    // is cut back to a few megabytes. The page cache stays at SQLite's usual 2 MB whatever the
    // size of the database, so the service's memory does not grow with the history.
    if (!exec("PRAGMA journal_mode=WAL") || !exec("PRAGMA synchronous=NORMAL") || !exec("PRAGMA foreign_keys=OFF") ||
        !exec("PRAGMA journal_size_limit=8388608") || !exec("PRAGMA cache_size=-2000") || !exec(kSchema) ||
        !UseTally::prepare(m_db))
        return false;
    // Reading the whole table finds a database that is broken beyond its first pages.
    SqliteStatement total(m_db, "SELECT COALESCE(SUM(bytes), 0) FROM uses");
    if (!total.next())
        return false;
    // The sum seeds m_totalBytes, which later steps keep up to date without reading it again.
    m_totalBytes = total.integer(0);
    return true;
}

void UseHistory::restrictPermissions() const
{
    // The output of programs may hold anything they print: only the service reads it.
    const QString file = databaseFile(m_folder);
    for (const QString &path : {file, file + QLatin1String("-wal"), file + QLatin1String("-shm")}) {
        // Missing files and anything not a regular file, such as a link, are left untouched.
        if (SafeFile::isRegular(path))
            ::chmod(QFile::encodeName(path).constData(), S_IRUSR | S_IWUSR);
    }
}

void UseHistory::close()
{
    if (!m_db)
        return;
    // Gathered output goes in first. Uses still open keep rows without an end, which the next open
    // closes as interrupted.
    flushOutput();
    m_flushTimer.stop();
    m_checkpointer.detach();
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    m_open.clear();
}

void UseHistory::startAfresh(const QString &why)
{
    // A call while one is under way returns at once, so a failure during the reopening does not
    // start another.
    if (m_recovering)
        return;
    m_recovering = true;
    // The checkpoints' thread lets go of the file before it is moved, and follows the new one.
    m_checkpointer.detach();
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    // Uses still running are forgotten: their later output and end find no entry and are not
    // recorded.
    m_open.clear();
    m_totalBytes = 0;
    const QString file = databaseFile(m_folder);
    const QString aside =
        file + QLatin1String(".broken-") + Clock::current().now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // The log and the shared memory go with the file they belong to.
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        const QByteArray from = QFile::encodeName(file + suffix);
        // access follows links, so a dangling link fails it and isSymLink catches that case. A
        // leftover under the aside name is removed first, and a file that cannot be renamed is
        // deleted instead.
        if (::access(from.constData(), F_OK) == 0 || QFileInfo(file + suffix).isSymLink()) {
            if (!SafeFile::removeTree(aside + suffix) ||
                ::rename(from.constData(), QFile::encodeName(aside + suffix).constData()) != 0)
                SafeFile::removeTree(file + suffix);
        }
    }
    EventLog::instance().addLine(
        QStringLiteral("Run history unreadable (%1), moved to %2; a new one is started").arg(why, aside));
    QString again;
    if (!openFile(file, &again))
        EventLog::instance().addLine(QStringLiteral("Run history cannot be kept: ") + again);
    // The next write failure is reported for the new file even if one was reported for the old.
    m_failureLogged = false;
    m_recovering = false;
}

void UseHistory::checkFailure(int result)
{
    if (!m_db)
        return;
    // Only a corrupt file or a non-database starts afresh; for every other code the database is
    // kept.
    if (isBroken(result)) {
        startAfresh(QString::fromUtf8(sqlite3_errstr(result)));
        return;
    }
    // A full disk, say: the use goes unrecorded, said once until a write succeeds again.
    if (!m_failureLogged) {
        m_failureLogged = true;
        EventLog::instance().addLine(QStringLiteral("Run history not written: ") +
                                     QString::fromUtf8(sqlite3_errmsg(m_db)));
    }
}

bool UseHistory::exec(const char *sql)
{
    // sqlite3_exec runs every statement of the text in turn, which kSchema, a table and two
    // indexes, relies on.
    const int result = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
    return result == SQLITE_OK;
}

void UseHistory::closeInterrupted()
{
    if (!m_db)
        return;
    // Told to whoever asks, after the update below: these ended as failures too.
    QList<UseRecord> interrupted;
    {
        // The open rows are read before the update, since afterwards nothing tells them apart.
        SqliteStatement pending(m_db,
                                "SELECT id, job, task, task_kind, start_ms, MAX(start_ms, COALESCE(seen_ms, start_ms)),"
                                " account FROM uses WHERE end_ms IS NULL ORDER BY id");
        while (pending.next()) {
            UseRecord use;
            use.id = pending.integer(0);
            use.job = pending.text(1);
            use.task = int(pending.integer(2));
            use.taskKind = pending.text(3);
            use.startMs = pending.integer(4);
            use.endMs = pending.integer(5);
            use.reason = QStringLiteral("interrupted by a crash");
            use.account = pending.text(6);
            interrupted.append(use);
        }
    }
    // Runs before the update, while these rows still have no end.
    if (!UseTally::countInterrupted(m_db))
        checkFailure(sqlite3_errcode(m_db));
    // Its row was last written when its output was: that is as late as it is known to have run.
    SqliteStatement close(m_db, "UPDATE uses SET end_ms = MAX(start_ms, COALESCE(seen_ms, start_ms)), success = 0,"
                                " reason = 'interrupted by a crash' WHERE end_ms IS NULL");
    if (!close.run())
        checkFailure(close.result());
    else if (const int closed = sqlite3_changes(m_db); closed > 0) {
        EventLog::instance().addLine(QStringLiteral("Run history: %1 uses interrupted by a crash").arg(closed));
        m_interrupted = interrupted;
    }
}

void UseHistory::setLimits(int usesPerJob, int days, int megabytes)
{
    // A value outside its settable range falls back to its default; 100 megabytes become 104857600
    // bytes. Nothing is pruned here: the limits act at the next prune.
    m_usesPerJob = HistoryLimits::isSettableUses(usesPerJob) ? usesPerJob : HistoryLimits::DefaultUsesPerJob;
    m_days = HistoryLimits::isSettableDays(days) ? days : HistoryLimits::DefaultDays;
    m_megabytes = HistoryLimits::isSettableMegabytes(megabytes) ? megabytes : HistoryLimits::DefaultMegabytes;
    m_maxBytes = qint64(m_megabytes) * 1024 * 1024;
}

quint64 UseHistory::useStarted(const Start &start)
{
    if (!m_db)
        return 0;
    // ?7 fills both start_ms and seen_ms, so a use that never writes output has its start as its
    // last sign of life; bytes starts at RowOverheadBytes, as m_totalBytes is raised below.
    SqliteStatement insert(m_db, "INSERT INTO uses(job, task, task_kind, trigger_kind, trigger_index, started_by,"
                                 " start_ms, seen_ms, account, bytes) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?7, ?8, ?9)");
    insert.bind(1, start.origin.job)
        .bind(2, start.origin.task)
        .bind(3, start.taskKind)
        .bind(4, start.origin.triggerKind)
        .bind(5, start.origin.triggerIndex)
        .bind(6, start.origin.startedBy)
        .bind(7, start.startMs)
        .bind(8, start.account)
        .bind(9, RowOverheadBytes);
    // 0 means the use is not recorded; as AUTOINCREMENT ids start at 1, useOutput and useEnded
    // then find no entry for it.
    if (!insert.run()) {
        checkFailure(insert.result());
        return 0;
    }
    m_failureLogged = false;
    const qint64 id = sqlite3_last_insert_rowid(m_db);
    m_open.emplace(id, OpenUse());
    m_totalBytes += RowOverheadBytes;
    return quint64(id);
}

void UseHistory::useOutput(quint64 use, Stream stream, const QByteArray &bytes)
{
    const auto found = m_open.find(qint64(use));
    if (found == m_open.end())
        return;
    (stream == Stream::Error ? found->second.error : found->second.output).append(bytes);
    found->second.dirty = true;
    scheduleFlush();
}

void UseHistory::scheduleFlush()
{
    // A running timer is not restarted, so steady output does not keep postponing the write.
    if (!m_flushTimer.isActive())
        m_flushTimer.start();
}

void UseHistory::flushOutput()
{
    if (!m_db)
        return;
    const qint64 now = nowMs();
    for (auto &[id, open] : m_open) {
        // The first failure ends the pass and the rest stay dirty; returning also matters because
        // a failure can start afresh, which clears m_open during the loop.
        if (open.dirty && !writeOutput(id, open, now))
            return;
    }
}

bool UseHistory::writeOutput(qint64 id, OpenUse &open, qint64 now)
{
    const QByteArray outTail = open.output.tail();
    const QByteArray errTail = open.error.tail();
    // The estimate counts what is kept, not what was written: overhead plus both heads and tails.
    // From a stored 1000 to 1500, m_totalBytes grows by 500.
    const qint64 bytes =
        RowOverheadBytes + open.output.head().size() + outTail.size() + open.error.head().size() + errTail.size();
    const QString firstLine = [&] {
        const QString line = firstLineOf(open.output.head());
        return line.isEmpty() ? firstLineOf(open.error.head()) : line;
    }();
    SqliteStatement update(m_db, "UPDATE uses SET out_head = ?2, out_tail = ?3, out_skipped = ?4, err_head = ?5,"
                                 " err_tail = ?6, err_skipped = ?7, first_line = ?8, seen_ms = ?9, bytes = ?10"
                                 " WHERE id = ?1");
    update.bind(1, id)
        .bind(2, open.output.head())
        .bind(3, outTail)
        .bind(4, open.output.skipped())
        .bind(5, open.error.head())
        .bind(6, errTail)
        .bind(7, open.error.skipped())
        .bind(8, firstLine)
        .bind(9, now)
        .bind(10, bytes);
    // Head and tail are rewritten whole on each flush; a failed write leaves the use dirty for the
    // next.
    if (!update.run()) {
        checkFailure(update.result());
        return false;
    }
    m_totalBytes += bytes - open.storedBytes;
    open.storedBytes = bytes;
    open.dirty = false;
    return true;
}

void UseHistory::useEnded(quint64 use, const End &end)
{
    const auto found = m_open.find(qint64(use));
    if (!m_db || found == m_open.end())
        return;
    const qint64 id = found->first;
    // Kept to tell, after each step, whether a corrupt database was replaced in the meantime.
    sqlite3 *const db = m_db;
    // IMMEDIATE takes the write lock at once, so last output, end, tally and pruning commit or
    // roll back together. If it fails the row keeps no end and the next open closes it as
    // interrupted.
    if (!exec("BEGIN IMMEDIATE")) {
        checkFailure(sqlite3_errcode(m_db));
        m_open.erase(id);
        return;
    }
    bool ok = writeOutput(id, found->second, end.endMs);
    if (ok) {
        SqliteStatement close(m_db, "UPDATE uses SET end_ms = ?2, exit_code = ?3, signal = ?4, success = ?5,"
                                    " reason = ?6 WHERE id = ?1");
        close.bind(1, id).bind(2, end.endMs).bind(5, end.success ? 1 : 0).bind(6, end.reason);
        end.exitCode ? close.bind(3, *end.exitCode) : close.bindNull(3);
        end.signal ? close.bind(4, *end.signal) : close.bindNull(4);
        ok = close.run();
        if (!ok)
            checkFailure(close.result());
    }
    if (ok && m_db == db) {
        SqliteStatement job(m_db, "SELECT job, task, start_ms, removed FROM uses WHERE id = ?1");
        job.bind(1, id);
        // The job name is read back from the row, since jobRenamed may have changed it after the
        // start. The read is reset before UseTally::count; a removed job's use is not tallied, but
        // pruning still runs.
        if (job.next()) {
            const QString name = job.text(0);
            const int task = int(job.integer(1));
            const qint64 startMs = job.integer(2);
            const bool current = job.integer(3) == 0;
            job.reset();
            if (current && !UseTally::count(m_db, name, task, startMs, end))
                checkFailure(sqlite3_errcode(m_db));
            pruneJob(name);
        }
        prune();
    }
    m_open.erase(id);
    // A database found broken meanwhile was started afresh, and the transaction went with it.
    if (m_db != db)
        return;
    // On a failure the row rolls back to its last committed state, still without an end.
    if (!exec(ok ? "COMMIT" : "ROLLBACK"))
        checkFailure(sqlite3_errcode(m_db));
}

void UseHistory::removeWhere(const QByteArray &where, const std::function<void(SqliteStatement &)> &bind)
{
    if (!m_db)
        return;
    // Every removal is limited to ended uses, so a running use's row survives any limit.
    const QByteArray condition = " WHERE end_ms IS NOT NULL AND (" + where + ")";
    SqliteStatement size(m_db, QByteArray("SELECT COALESCE(SUM(bytes), 0) FROM uses" + condition).constData());
    // The same binder fills both statements. The sum comes first so m_totalBytes drops by exactly
    // what is deleted; a zero sum skips the delete.
    bind(size);
    if (!size.next()) {
        checkFailure(size.result());
        return;
    }
    const qint64 bytes = size.integer(0);
    size.reset();
    if (bytes == 0)
        return;
    SqliteStatement remove(m_db, QByteArray("DELETE FROM uses" + condition).constData());
    bind(remove);
    if (!remove.run()) {
        checkFailure(remove.result());
        return;
    }
    m_totalBytes -= bytes;
}

// The subquery gives the id of the (m_usesPerJob + 1)-th newest use: with a limit of 3 and ids 10
// to 14 that is 11, so 10 and 11 go. With too few uses it gives NULL and nothing is removed.
void UseHistory::pruneJob(const QString &job)
{
    // Everything at or below the id of the use that is one too many.
    removeWhere("job = ?1 AND removed = 0 AND id <= (SELECT id FROM uses WHERE job = ?1 AND removed = 0"
                " ORDER BY id DESC LIMIT 1 OFFSET ?2)",
                [&](SqliteStatement &statement) { statement.bind(1, job).bind(2, m_usesPerJob); });
}

void UseHistory::prune()
{
    if (!m_db)
        return;
    const qint64 oldest = nowMs() - qint64(m_days) * kDayMs;
    removeWhere("start_ms < ?1", [&](SqliteStatement &statement) { statement.bind(1, oldest); });
    // The oldest first: everything from the newest use that no longer fits on down.
    if (m_totalBytes > m_maxBytes) {
        // newer is the sum of bytes from the newest row down to each row. With a limit of 100 and
        // sizes 40, 50, 30, 20 from the newest down, the sums are 40, 90, 120, 140: the row at 120
        // and all older go, leaving 90.
        removeWhere("id <= (SELECT id FROM (SELECT id, SUM(bytes) OVER (ORDER BY id DESC) AS newer FROM uses)"
                    " WHERE newer > ?1 ORDER BY id DESC LIMIT 1)",
                    [&](SqliteStatement &statement) { statement.bind(1, m_maxBytes); });
    }
}

void UseHistory::pruneEveryJob()
{
    // ROW_NUMBER counts each job's current uses from the newest; ended ones past m_usesPerJob go.
    removeWhere(
        "removed = 0 AND id IN (SELECT id FROM (SELECT id, ROW_NUMBER() OVER (PARTITION BY job ORDER BY id DESC)"
        " AS newer FROM uses WHERE removed = 0) WHERE newer > ?1)",
        [&](SqliteStatement &statement) { statement.bind(1, m_usesPerJob); });
}

QList<UseRecord> UseHistory::uses(const HistoryQuery &query, bool current)
{
    QList<UseRecord> found;
    if (!m_db)
        return found;
    // What open uses wrote is read from their rows.
    if (query.use > 0)
        flushOutput();
    // ?4 = 0 means no upper bound on the start, ?5 keeps only ended failures, ?6 picks one use
    // with LIMIT then 1; current chooses uses of present jobs or of removed ones. Output is read
    // only for a single use.
    SqliteStatement select(
        m_db, "SELECT id, job, task, task_kind, trigger_kind, trigger_index, started_by, start_ms, end_ms, exit_code,"
              " signal, success, reason, account, first_line, out_head, out_tail, out_skipped, err_head, err_tail,"
              " err_skipped FROM uses WHERE job = ?1 AND removed = ?2 AND start_ms >= ?3 AND (?4 = 0 OR start_ms < ?4)"
              " AND (?5 = 0 OR (end_ms IS NOT NULL AND success = 0)) AND (?6 = 0 OR id = ?6)"
              " ORDER BY id DESC LIMIT ?7");
    select.bind(1, query.job)
        .bind(2, current ? 0 : 1)
        .bind(3, query.sinceMs)
        .bind(4, query.untilMs)
        .bind(5, query.failedOnly ? 1 : 0)
        .bind(6, query.use)
        .bind(7, query.use > 0 ? 1 : query.limit);
    while (select.next()) {
        UseRecord use;
        use.id = select.integer(0);
        use.job = select.text(1);
        use.task = int(select.integer(2));
        use.taskKind = select.text(3);
        use.triggerKind = select.text(4);
        use.triggerIndex = select.isNull(5) ? -1 : int(select.integer(5));
        use.startedBy = select.text(6);
        use.startMs = select.integer(7);
        if (!select.isNull(8))
            use.endMs = select.integer(8);
        if (!select.isNull(9))
            use.exitCode = int(select.integer(9));
        if (!select.isNull(10))
            use.signal = int(select.integer(10));
        use.success = select.integer(11) != 0;
        use.reason = select.text(12);
        use.account = select.text(13);
        use.firstLine = select.text(14);
        if (query.use > 0) {
            use.output = UseRecord::Output{select.blob(15), select.blob(16), select.integer(17)};
            use.error = UseRecord::Output{select.blob(18), select.blob(19), select.integer(20)};
        }
        found.append(use);
    }
    // After an error the rows read so far are still returned.
    if (select.result() != SQLITE_DONE)
        checkFailure(select.result());
    return found;
}

UseHistory::RecentUses UseHistory::recentUses(const QString &job, int count)
{
    RecentUses recent;
    if (!m_db || count <= 0)
        return recent;
    // The newest by id come straight from the job's index; ordered by their ends, they read
    // as the job list has them while the service runs.
    SqliteStatement select(m_db, "SELECT id, success, end_ms FROM uses WHERE job = ?1 AND removed = 0"
                                 " AND end_ms IS NOT NULL ORDER BY id DESC LIMIT ?2");
    select.bind(1, job).bind(2, count);
    struct Ended
    {
        qint64 id;
        bool success;
        qint64 endMs;
    };
    std::vector<Ended> ended;
    while (select.next())
        ended.push_back({select.integer(0), select.integer(1) != 0, select.integer(2)});
    if (select.result() != SQLITE_DONE) {
        checkFailure(select.result());
        return recent;
    }
    // Ties on the end go by id. Id 5 ending at 300 as a success and id 6 ending at 200 as a
    // failure give "01" with lastUseId 5.
    std::sort(ended.begin(), ended.end(),
              [](const Ended &a, const Ended &b) { return a.endMs != b.endMs ? a.endMs < b.endMs : a.id < b.id; });
    for (const Ended &use : ended)
        recent.results += use.success ? QLatin1Char('1') : QLatin1Char('0');
    if (!ended.empty())
        recent.lastUseId = ended.back().id;
    return recent;
}

void UseHistory::jobRenamed(const QString &from, const QString &to)
{
    if (!m_db || from == to)
        return;
    // Only current rows move; uses of a removed job of the old name keep that name.
    SqliteStatement rename(m_db, "UPDATE uses SET job = ?2 WHERE job = ?1 AND removed = 0");
    rename.bind(1, from).bind(2, to);
    if (!rename.run())
        checkFailure(rename.result());
    else if (!UseTally::renamed(m_db, from, to))
        checkFailure(sqlite3_errcode(m_db));
}

void UseHistory::jobRemoved(const QString &name)
{
    if (!m_db)
        return;
    // Rows are flagged, not deleted: the per-job limit then passes over them, and only the age and
    // size limits remove them.
    SqliteStatement remove(m_db, "UPDATE uses SET removed = 1 WHERE job = ?1 AND removed = 0");
    remove.bind(1, name);
    if (!remove.run())
        checkFailure(remove.result());
    else if (!UseTally::removed(m_db, name))
        checkFailure(sqlite3_errcode(m_db));
}

QList<TaskTotals> UseHistory::taskTotals() const
{
    return m_db ? UseTally::all(m_db) : QList<TaskTotals>();
}
