#include "history/UseHistory.h"

#include "FakeClock.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

namespace {

// The clock's start, the zero of the times below: the history's days would remove uses of 1970.
qint64 base()
{
    return QDateTime(QDate(2024, 3, 4), QTime(12, 0)).toMSecsSinceEpoch();
}

UseRecorder::Start startAt(const QString &job, int task, qint64 startMs)
{
    UseRecorder::Start start;
    start.origin.job = job;
    start.origin.task = task;
    start.taskKind = QStringLiteral("RunProgram");
    start.startMs = startMs;
    return start;
}

// "ok", "exit N" or "signal N".
UseRecorder::End endOf(const QString &how, int endMs)
{
    UseRecorder::End end;
    end.endMs = base() + endMs;
    const int number = how.section(QLatin1Char(' '), 1).toInt();
    if (how == QLatin1String("ok"))
        end.exitCode = 0;
    else if (how.startsWith(QLatin1String("exit")))
        end.exitCode = number;
    else
        end.signal = number;
    end.success = how == QLatin1String("ok");
    return end;
}

UseRecorder::Start startOf(const QString &job, int task, int startMs)
{
    return startAt(job, task, base() + startMs);
}

// One line per task: "job/task successes failures last=start-end code=.. signal=.. success=..",
// times from base().
QStringList describe(const QList<TaskTotals> &totals)
{
    QStringList lines;
    const auto text = [](const auto &value) { return value ? QString::number(*value) : QStringLiteral("-"); };
    const auto time = [](const std::optional<qint64> &ms) {
        return ms ? QString::number(*ms - base()) : QStringLiteral("-");
    };
    for (const TaskTotals &t : totals)
        lines << QStringLiteral("%1/%2 %3 %4 last=%5-%6 code=%7 signal=%8 success=%9")
                     .arg(t.job)
                     .arg(t.task)
                     .arg(t.successes)
                     .arg(t.failures)
                     .arg(time(t.lastStartMs), time(t.lastEndMs), text(t.lastExitCode), text(t.lastSignal),
                          time(t.lastSuccessMs));
    return lines;
}

bool execute(const QString &file, const char *sql)
{
    sqlite3 *db = nullptr;
    const bool ok = sqlite3_open(QFile::encodeName(file).constData(), &db) == SQLITE_OK &&
                    sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

} // namespace

// The per-task tallies behind the metrics' use counters: they only grow, whatever the
// history's limits remove, and they survive the service's restarts.
class TestUseTally : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void tallyOutlivesTheRowsTheLimitsRemove();
    void tallyFollowsRenameAndEndsWithRemoval();
    void olderDatabaseIsCountedOnceFromItsRows();

private:
    QString folder() const { return m_dir.filePath(QStringLiteral("history")); }

    QTemporaryDir m_dir;
};

void TestUseTally::init()
{
    QVERIFY(m_dir.isValid());
    QDir(folder()).removeRecursively();
}

void TestUseTally::tallyOutlivesTheRowsTheLimitsRemove()
{
    FakeClock clock;
    {
        UseHistory history;
        QVERIFY(history.open(folder()));
        history.setLimits(1, 90, 200);
        const QStringList ends{"ok", "exit 3", "signal 9"};
        for (int i = 0; i < ends.size(); ++i) {
            const quint64 use = history.useStarted(startOf(QStringLiteral("A"), 0, 1000 * i));
            history.useEnded(use, endOf(ends.at(i), 1000 * i + 100 + i));
        }
        // A second task is counted on its own.
        history.useEnded(history.useStarted(startOf(QStringLiteral("A"), 1, 5000)), endOf("ok", 5500));
        HistoryQuery query;
        query.job = QStringLiteral("A");
        QCOMPARE(history.uses(query, true).size(), 1);
        QCOMPARE(describe(history.taskTotals()),
                 QStringList({"A/0 1 2 last=2000-2102 code=- signal=9 success=100",
                              "A/1 1 0 last=5000-5500 code=0 signal=- success=5500"}));
        // Left open, as a killed service leaves it: a failure at the next open.
        history.useStarted(startOf(QStringLiteral("A"), 1, 6000));
    }
    UseHistory history;
    QVERIFY(history.open(folder()));
    QCOMPARE(describe(history.taskTotals()),
             QStringList({"A/0 1 2 last=2000-2102 code=- signal=9 success=100",
                          "A/1 1 1 last=6000-6000 code=- signal=- success=5500"}));
}

void TestUseTally::tallyFollowsRenameAndEndsWithRemoval()
{
    FakeClock clock;
    UseHistory history;
    QVERIFY(history.open(folder()));
    history.useEnded(history.useStarted(startOf(QStringLiteral("Old"), 0, 0)), endOf("exit 1", 10));
    const quint64 running = history.useStarted(startOf(QStringLiteral("Old"), 0, 20));
    history.jobRenamed(QStringLiteral("Old"), QStringLiteral("New"));
    history.useEnded(running, endOf("ok", 30));
    QCOMPARE(describe(history.taskTotals()), QStringList({"New/0 1 1 last=20-30 code=0 signal=- success=30"}));

    // A use of the removed job that ends later counts for nobody; a new job of the name starts at nothing.
    const quint64 late = history.useStarted(startOf(QStringLiteral("New"), 0, 40));
    history.jobRemoved(QStringLiteral("New"));
    history.useEnded(late, endOf("ok", 50));
    QCOMPARE(describe(history.taskTotals()), QStringList());
    history.useEnded(history.useStarted(startOf(QStringLiteral("New"), 0, 60)), endOf("exit 2", 70));
    QCOMPARE(describe(history.taskTotals()), QStringList({"New/0 0 1 last=60-70 code=2 signal=- success=-"}));
}

void TestUseTally::olderDatabaseIsCountedOnceFromItsRows()
{
    FakeClock clock;
    {
        UseHistory history;
        QVERIFY(history.open(folder()));
        history.useEnded(history.useStarted(startOf(QStringLiteral("A"), 0, 0)), endOf("ok", 10));
        history.useEnded(history.useStarted(startOf(QStringLiteral("A"), 0, 20)), endOf("exit 4", 30));
        history.useEnded(history.useStarted(startOf(QStringLiteral("Gone"), 0, 0)), endOf("ok", 5));
        history.jobRemoved(QStringLiteral("Gone"));
        history.useStarted(startOf(QStringLiteral("A"), 0, 40));
    }
    // As a database from before the tally existed.
    QVERIFY(execute(UseHistory::databaseFile(folder()), "DROP TABLE task_totals"));
    for (int open = 0; open < 2; ++open) {
        UseHistory history;
        QVERIFY(history.open(folder()));
        // The use a crash left open counts once, as a failure; the removed job not at all.
        QCOMPARE(describe(history.taskTotals()), QStringList({"A/0 1 2 last=40-40 code=- signal=- success=10"}));
    }
}

QTEST_GUILESS_MAIN(TestUseTally)
#include "TestUseTally.moc"
