#pragma once

#include "history/OutputCapture.h"
#include "history/TaskTotals.h"
#include "history/WalCheckpointer.h"
#include "protocol/HistoryLimits.h"
#include "protocol/HistoryQuery.h"
#include "protocol/UseRecord.h"
#include "tasks/UseRecorder.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <map>
#include <utility>

class SqliteStatement;
struct sqlite3;

// The run history: every use of every task, kept in an SQLite database in a folder of the
// service's, so that what happened on each run and what it printed can be looked up later.
//
// A use costs one transaction when it starts and one when it ends; what its program writes
// is kept in memory as OutputCapture keeps it (bounded) and written to the use's row at
// most once a flush interval, so that a crash loses little of it. A use whose row is still
// open when the database is opened again ended with the service: it is closed as
// "interrupted by a crash". The oldest uses go first when a job has more than its share,
// when they are older than the days kept, or when all uses together take more than the
// megabytes kept.
//
// History is never a reason for the service not to run: a database that cannot be read is
// moved aside (with a log line) and a new one started; one that fails later is treated
// alike; and when none can be had at all, uses are simply not recorded.
class UseHistory : public QObject, public UseRecorder
{
    Q_OBJECT

public:
    static constexpr int FlushIntervalMs = 1000;
    // What a use's row costs beyond its output, in the size the total is kept within.
    static constexpr qint64 RowOverheadBytes = 256;

    explicit UseHistory(QObject *parent = nullptr);
    ~UseHistory() override;

    static QString databaseFile(const QString &folder) { return folder + QLatin1String("/history.db"); }

    // Opens folder's database, making the folder and the database as needed. False when no
    // database could be had at all; uses are then not recorded.
    bool open(const QString &folder);
    bool isOpen() const { return m_db != nullptr; }
    void close();

    void setLimits(int usesPerJob, int days, int megabytes);
    int usesPerJob() const { return m_usesPerJob; }
    int days() const { return m_days; }
    int megabytes() const { return m_megabytes; }
    // For tests and benchmarks: the total in bytes instead of megabytes.
    void setMaxBytes(qint64 bytes) { m_maxBytes = bytes; }

    quint64 useStarted(const Start &start) override;
    void useOutput(quint64 use, Stream stream, const QByteArray &bytes) override;
    void useEnded(quint64 use, const End &end) override;

    // The uses of the job named query.job, newest first. current: a job of that name
    // exists now, and only its own uses are wanted; otherwise the uses of removed jobs that
    // bore the name. With query.use, only that use, with its output.
    QList<UseRecord> uses(const HistoryQuery &query, bool current);

    // How the newest count ended uses of the job named job ended, in the order they ended:
    // '1' a success, '0' a failure; and the id of the one that ended last (0: none).
    struct RecentUses
    {
        QString results;
        qint64 lastUseId = 0;
    };
    RecentUses recentUses(const QString &job, int count);

    // A job was renamed: its uses follow it.
    void jobRenamed(const QString &from, const QString &to);
    // A job was removed: its uses stay until their age or the total size removes them, but
    // a new job of the same name starts afresh.
    void jobRemoved(const QString &name);

    // The tallies of every task of the current jobs, which the limits above never lower.
    QList<TaskTotals> taskTotals() const;

    // Removes, oldest first, what lies beyond the days and the total size.
    void prune();
    // Removes, oldest first, each job's uses beyond its share (after the share shrank).
    void pruneEveryJob();
    // Writes what open uses wrote since the last flush.
    void flushOutput();

    // What the kept uses take, as the total size counts it.
    qint64 storedBytes() const { return m_totalBytes; }
    // How many uses are open (their program runs).
    int openUseCount() const { return int(m_open.size()); }
    // Who copies the write-ahead log back into the database, off the event loop.
    WalCheckpointer &checkpointer() { return m_checkpointer; }
    // The uses that the last open() found interrupted by a crash, handed over once.
    QList<UseRecord> takeInterrupted() { return std::exchange(m_interrupted, {}); }

private:
    struct OpenUse
    {
        OutputCapture output;
        OutputCapture error;
        bool dirty = false;
        qint64 storedBytes = RowOverheadBytes;
    };

    bool openFile(const QString &file, QString *why);
    bool prepareSchema();
    void closeInterrupted();
    // Moves the database aside and starts a new one; why goes into the log line.
    void startAfresh(const QString &why);
    // After a statement failed: a database found broken is started afresh.
    void checkFailure(int result);
    bool exec(const char *sql);
    bool writeOutput(qint64 id, OpenUse &open, qint64 nowMs);
    void pruneJob(const QString &job);
    // Removes the ended uses that where (an SQL condition) picks, and counts off their size.
    void removeWhere(const QByteArray &where, const std::function<void(SqliteStatement &)> &bind);
    void restrictPermissions() const;
    void scheduleFlush();

    QString m_folder;
    sqlite3 *m_db = nullptr;
    WalCheckpointer m_checkpointer;
    std::map<qint64, OpenUse> m_open;
    QTimer m_flushTimer;
    qint64 m_totalBytes = 0;
    int m_usesPerJob = HistoryLimits::DefaultUsesPerJob;
    int m_days = HistoryLimits::DefaultDays;
    int m_megabytes = HistoryLimits::DefaultMegabytes;
    qint64 m_maxBytes = qint64(HistoryLimits::DefaultMegabytes) * 1024 * 1024;
    QList<UseRecord> m_interrupted;
    bool m_failureLogged = false;
    bool m_recovering = false;
};
