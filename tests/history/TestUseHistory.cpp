/*
 * Drives UseHistory directly, without running programs, to check its storage rules: what an
 * OutputCapture keeps of a stream, how the per-job, day and size caps prune, how a use left open
 * is closed at the next open, how an unreadable database file is set aside, how uses follow job
 * renames and removals, how the write-ahead log is checkpointed, and the recent-result summary.
 * init removes the history folder and clears the event log before each test, so every test starts
 * from an empty database and only its own log lines.
 */
#include "base/EventLog.h"
#include "history/OutputCapture.h"
#include "history/UseHistory.h"

#include "FakeClock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

UseRecorder::Start startOf(const QString &job, qint64 startMs)
{
    UseRecorder::Start start;
    start.origin.job = job;
    start.origin.task = 0;
    start.taskKind = QStringLiteral("RunProgram");
    start.startMs = startMs;
    start.account = QStringLiteral("root");
    return start;
}

// Success follows the exit code alone: 0 succeeds, any other value fails.
UseRecorder::End endAt(qint64 endMs, int exitCode = 0)
{
    UseRecorder::End end;
    end.endMs = endMs;
    end.exitCode = exitCode;
    end.success = exitCode == 0;
    return end;
}

HistoryQuery queryOf(const QString &job)
{
    HistoryQuery query;
    query.job = job;
    // Asks for as many uses as a query allows, so pruning alone decides how many come back.
    query.limit = HistoryQuery::MaxLimit;
    return query;
}

QList<qint64> ids(const QList<UseRecord> &uses)
{
    QList<qint64> found;
    for (const UseRecord &use : uses)
        found << use.id;
    return found;
}

} // namespace

class TestUseHistory : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void captureKeepsHeadTailAndCount_data();
    void captureKeepsHeadTailAndCount();
    void capsRemoveTheOldestFirst_data();
    void capsRemoveTheOldestFirst();
    void openUseIsClosedAsInterruptedAtTheNextOpen();
    void unreadableDatabaseIsMovedAsideAndStartedAfresh_data();
    void unreadableDatabaseIsMovedAsideAndStartedAfresh();
    void usesFollowRenameAndOutliveRemoval();
    void logIsCheckpointedOffTheWriter_data();
    void logIsCheckpointedOffTheWriter();
    void recentUsesInTheOrderTheyEnded();

private:
    QTemporaryDir m_dir;
};

void TestUseHistory::init()
{
    QVERIFY(m_dir.isValid());
    QDir(m_dir.filePath(QStringLiteral("history"))).removeRecursively();
    EventLog::instance().clear();
}

void TestUseHistory::captureKeepsHeadTailAndCount_data()
{
    QTest::addColumn<QList<int>>("chunks"); // sizes written, one after another
    QTest::addColumn<int>("head");
    QTest::addColumn<int>("tail");
    QTest::addColumn<qint64>("skipped");

    const int head = int(OutputCapture::DefaultHeadBytes);
    const int tail = int(OutputCapture::DefaultTailBytes);
    // Rows are measured against the capture's default head and tail sizes; "little" expects all 30
    // bytes in the head, so it relies on the head holding at least 30.
    QTest::newRow("little") << QList<int>{10, 20} << 30 << 0 << qint64(0);
    QTest::newRow("head exactly") << QList<int>{head} << head << 0 << qint64(0);
    QTest::newRow("head and all of the tail") << QList<int>{head + tail} << head << tail << qint64(0);
    // Worked case: head + tail + 1 bytes in one chunk leave head and tail full and count the
    // single byte between them as skipped.
    QTest::newRow("one byte too many") << QList<int>{head + tail + 1} << head << tail << qint64(1);
    // QList<int>(200, 1000) is 200 chunks of 1000 bytes, 200000 bytes in all, so the head and tail
    // boundaries fall inside chunks.
    QTest::newRow("small chunks past the tail")
        << QList<int>(200, 1000) << head << tail << qint64(200000 - head - tail);
    QTest::newRow("10 MB in 64 KiB chunks")
        << QList<int>(160, 65536) << head << tail << qint64(160 * 65536 - head - tail);
}

void TestUseHistory::captureKeepsHeadTailAndCount()
{
    QFETCH(QList<int>, chunks);
    QFETCH(int, head);
    QFETCH(int, tail);
    QFETCH(qint64, skipped);

    // Every byte says where it stood, so a head or tail from the wrong place shows.
    OutputCapture capture;
    QByteArray all;
    for (const int size : chunks) {
        QByteArray chunk(size, Qt::Uninitialized);
        for (int i = 0; i < size; ++i)
            chunk[i] = char('a' + (all.size() + i) % 26);
        all += chunk;
        capture.append(chunk);
    }
    QCOMPARE(capture.head(), all.left(head));
    // The tail comes only from bytes after the head, so with fewer than head + tail bytes it is
    // shorter than the tail size, and empty when everything fits in the head.
    QCOMPARE(capture.tail(), all.right(all.size() - head).right(tail));
    QCOMPARE(capture.skipped(), skipped);
    // Every appended byte is in the head, the tail or the skipped count, exactly once.
    QCOMPARE(capture.head().size() + capture.tail().size() + capture.skipped(), all.size());
}

void TestUseHistory::capsRemoveTheOldestFirst_data()
{
    QTest::addColumn<int>("usesPerJob");
    QTest::addColumn<int>("days");
    QTest::addColumn<qint64>("maxBytes");
    QTest::addColumn<int>("daysBetweenUses");
    QTest::addColumn<QList<qint64>>("kept"); // of uses 1 to 6 of job A, newest first

    const qint64 plenty = 1 << 30;
    // Each use writes 1000 bytes: a row takes RowOverheadBytes more.
    const qint64 row = UseHistory::RowOverheadBytes + 1000;
    // kept lists job A's uses 1 to 6 as the query returns them, newest first; "days" spaces uses a
    // day and a second apart, so only the three most recent stay within three days.
    QTest::newRow("within every cap") << 100 << 90 << plenty << 0 << QList<qint64>{6, 5, 4, 3, 2, 1};
    QTest::newRow("uses per job") << 4 << 90 << plenty << 0 << QList<qint64>{6, 5, 4, 3};
    QTest::newRow("days") << 100 << 3 << plenty << 1 << QList<qint64>{6, 5, 4};
    // Job B's uses, a row each, count into the total too.
    QTest::newRow("size") << 100 << 90 << 3 * (row + UseHistory::RowOverheadBytes) + 10 << 0 << QList<qint64>{6, 5, 4};
}

void TestUseHistory::capsRemoveTheOldestFirst()
{
    QFETCH(int, usesPerJob);
    QFETCH(int, days);
    QFETCH(qint64, maxBytes);
    QFETCH(int, daysBetweenUses);
    QFETCH(QList<qint64>, kept);

    FakeClock clock;
    UseHistory history;
    QVERIFY(history.open(m_dir.filePath(QStringLiteral("history"))));
    // The limits are set first with the default megabytes; setMaxBytes then gives the byte cap
    // exactly, in bytes.
    history.setLimits(usesPerJob, days, HistoryLimits::DefaultMegabytes);
    history.setMaxBytes(maxBytes);
    for (int i = 0; i < 6; ++i) {
        const qint64 now = clock.now().toMSecsSinceEpoch();
        const quint64 use = history.useStarted(startOf(QStringLiteral("A"), now));
        QVERIFY(use > 0);
        history.useOutput(use, UseRecorder::Stream::Output, QByteArray(1000, 'x'));
        history.useEnded(use, endAt(now + 10));
        // Another job's use between them: the share per job counts each job alone.
        const quint64 other = history.useStarted(startOf(QStringLiteral("B"), now));
        history.useEnded(other, endAt(now + 10));
        clock.advance(qint64(daysBetweenUses) * 24 * 3600 * 1000 + 1000);
    }
    // The ids of job A's uses are 1, 3, 5, ...: number them 1 to 6.
    QList<qint64> found;
    for (const qint64 id : ids(history.uses(queryOf(QStringLiteral("A")), true)))
        found << (id + 1) / 2;
    QCOMPARE(found, kept);
    // However the caps pruned, what remains must fit within the byte cap.
    QVERIFY(history.storedBytes() <= maxBytes);
}

void TestUseHistory::openUseIsClosedAsInterruptedAtTheNextOpen()
{
    FakeClock clock;
    const QString folder = m_dir.filePath(QStringLiteral("history"));
    const qint64 startMs = clock.now().toMSecsSinceEpoch();
    {
        UseHistory history;
        QVERIFY(history.open(folder));
        const quint64 done = history.useStarted(startOf(QStringLiteral("A"), startMs));
        history.useEnded(done, endAt(startMs + 5));
        // One use has ended normally; this second one is left open with output that is flushed
        // 1500 ms after the clock's start.
        const quint64 open = history.useStarted(startOf(QStringLiteral("A"), startMs + 10));
        history.useOutput(open, UseRecorder::Stream::Output, "begun\n");
        clock.advance(1500);
        // flushOutput writes the pending output now, at startMs + 1500, and that time becomes the
        // interrupted use's end at the next open.
        history.flushOutput();
        // Gone without an end, as a killed service leaves it.
    }
    // The reopen comes a minute later, yet the end is taken from the last output, not from the
    // time of reopening.
    clock.advance(60000);
    UseHistory history;
    QVERIFY(history.open(folder));
    const QList<UseRecord> uses = history.uses(queryOf(QStringLiteral("A")), true);
    QCOMPARE(uses.size(), 2);
    // Uses are listed newest first, so the interrupted use, started last, comes first.
    const UseRecord &interrupted = uses.first();
    QVERIFY(!interrupted.success);
    QCOMPARE(interrupted.reason, QStringLiteral("interrupted by a crash"));
    QCOMPARE(interrupted.startMs, startMs + 10);
    // It ran at least until its output was last written.
    QCOMPARE(interrupted.endMs.value_or(-1), startMs + 1500);
    QCOMPARE(interrupted.firstLine, QStringLiteral("begun"));
    QVERIFY(uses.last().success);
    QVERIFY(uses.last().reason.isEmpty());
    // The event log was cleared in init, so this line comes from this reopen.
    QVERIFY(EventLog::instance().todayLines().join(QLatin1Char('\n')).contains(QLatin1String("1 uses interrupted")));
}

void TestUseHistory::unreadableDatabaseIsMovedAsideAndStartedAfresh_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("symlink");

    // Three ways the file can be unusable: filler bytes, a database header followed by filler, or
    // a symbolic link in the file's place.
    QTest::newRow("garbage") << QByteArray(64 * 1024, '\x5a') << false;
    QTest::newRow("a header and nothing else") << QByteArray("SQLite format 3\0", 16) + QByteArray(84, '\xff') << false;
    QTest::newRow("a link planted in its place") << QByteArray() << true;
}

void TestUseHistory::unreadableDatabaseIsMovedAsideAndStartedAfresh()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, symlink);

    const QString folder = m_dir.filePath(QStringLiteral("history"));
    QVERIFY(QDir().mkpath(folder));
    const QString file = UseHistory::databaseFile(folder);
    const QString target = m_dir.filePath(QStringLiteral("elsewhere"));
    // m_dir outlives the rows and init clears only the history folder, so a link target left by an
    // earlier row is removed here.
    QFile::remove(target);
    if (symlink) {
        QFile planted(target);
        QVERIFY(planted.open(QIODevice::WriteOnly));
        planted.write("not the service's");
        planted.close();
        QVERIFY(QFile::link(target, file));
    } else {
        QFile broken(file);
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write(content);
    }

    FakeClock clock;
    const qint64 now = clock.now().toMSecsSinceEpoch();
    UseHistory history;
    QVERIFY(history.open(folder));
    QVERIFY(
        EventLog::instance().todayLines().join(QLatin1Char('\n')).contains(QLatin1String("Run history unreadable")));
    const QStringList aside =
        QDir(folder).entryList({QStringLiteral("history.db.broken-*")}, QDir::Files | QDir::System);
    QCOMPARE(aside.size(), 1);
    // The fresh database records, and only the service can read it.
    const quint64 use = history.useStarted(startOf(QStringLiteral("A"), now));
    QVERIFY(use > 0);
    history.useEnded(use, endAt(now + 1000, 3));
    QCOMPARE(history.uses(queryOf(QStringLiteral("A")), true).size(), 1);
    struct stat info
    {
    };
    // lstat, unlike stat, does not follow links, so this sees what lies at the path itself: a
    // regular file with owner-only read and write, 0600.
    QCOMPARE(::lstat(QFile::encodeName(file).constData(), &info), 0);
    QVERIFY(S_ISREG(info.st_mode));
    QCOMPARE(info.st_mode & 0777, 0600u);
    // The planted target still holds its own text, so nothing was written through the link.
    if (symlink) {
        QFile planted(target);
        QVERIFY(planted.open(QIODevice::ReadOnly));
        QCOMPARE(planted.readAll(), QByteArray("not the service's"));
    }
    // The log of the fresh database is checkpointed as the first one's would have been.
    QVERIFY(history.checkpointer().isRunning());
}

void TestUseHistory::usesFollowRenameAndOutliveRemoval()
{
    FakeClock clock;
    const qint64 now = clock.now().toMSecsSinceEpoch();
    UseHistory history;
    QVERIFY(history.open(m_dir.filePath(QStringLiteral("history"))));
    const quint64 first = history.useStarted(startOf(QStringLiteral("Old"), now));
    history.useEnded(first, endAt(now + 1000));

    history.jobRenamed(QStringLiteral("Old"), QStringLiteral("New"));
    QCOMPARE(ids(history.uses(queryOf(QStringLiteral("New")), true)), QList<qint64>{qint64(first)});
    QVERIFY(history.uses(queryOf(QStringLiteral("Old")), true).isEmpty());

    // After removal, a query with true returns only uses of the current job of that name and one
    // with false those of the removed job, here the renamed first use.
    history.jobRemoved(QStringLiteral("New"));
    // A new job of the same name starts afresh; the removed one's uses are found as such.
    const quint64 second = history.useStarted(startOf(QStringLiteral("New"), now + 2000));
    history.useEnded(second, endAt(now + 3000));
    QCOMPARE(ids(history.uses(queryOf(QStringLiteral("New")), true)), QList<qint64>{qint64(second)});
    QCOMPARE(ids(history.uses(queryOf(QStringLiteral("New")), false)), QList<qint64>{qint64(first)});
}

void TestUseHistory::logIsCheckpointedOffTheWriter_data()
{
    QTest::addColumn<bool>("threadPaused");
    QTest::newRow("by the thread") << false;
    // Fallen behind, or stuck on a slow disk: the writer keeps the log short itself.
    QTest::newRow("by the writer when the thread does not") << true;
}

void TestUseHistory::logIsCheckpointedOffTheWriter()
{
    QFETCH(bool, threadPaused);
    // With thresholds of 4 and 24 pages, 2 * 24 pages of 4096 bytes is the bound checked when only
    // the writer checkpoints.
    constexpr int FallbackPages = 24;
    FakeClock clock;
    const qint64 now = clock.now().toMSecsSinceEpoch();
    const QString folder = m_dir.filePath(QStringLiteral("history"));
    UseHistory history;
    WalCheckpointer &checkpointer = history.checkpointer();
    checkpointer.setThresholds(4, FallbackPages);
    // Both settings are made before open; after open the checkpointer must be running.
    checkpointer.setThreadPaused(threadPaused);
    QVERIFY(history.open(folder));
    QVERIFY(checkpointer.isRunning());
    // Each use writes a few pages: without checkpoints the log would pass a megabyte.
    const QByteArray output(12 * 1024, 'o');
    for (int i = 0; i < 100; ++i) {
        // i % 3 spreads the 100 uses over Job 0, Job 1 and Job 2: 34, 33 and 33 uses, the counts
        // checked below.
        const quint64 use = history.useStarted(startOf(QStringLiteral("Job %1").arg(i % 3), now + i));
        QVERIFY(use > 0);
        history.useOutput(use, UseRecorder::Stream::Output, output);
        history.useEnded(use, endAt(now + i + 1));
    }
    if (threadPaused) {
        QCOMPARE(checkpointer.threadCheckpoints(), qint64(0));
        QVERIFY(checkpointer.writerCheckpoints() > 0);
        // Started afresh whenever it passed the fallback length; one commit beyond at most.
        const qint64 log = QFileInfo(UseHistory::databaseFile(folder) + QLatin1String("-wal")).size();
        QVERIFY2(log < 2 * FallbackPages * 4096, qPrintable(QString::number(log)));
    } else {
        // QTRY_VERIFY polls, since the thread checkpoints on its own schedule.
        QTRY_VERIFY(checkpointer.threadCheckpoints() > 0);
    }
    QCOMPARE(history.uses(queryOf(QStringLiteral("Job 1")), true).size(), 33);
    // close stops the checkpointer; the reopened history must still find all 34 uses of Job 0.
    history.close();
    QVERIFY(!checkpointer.isRunning());
    // Every use reached the database itself.
    UseHistory reopened;
    QVERIFY(reopened.open(folder));
    QCOMPARE(reopened.uses(queryOf(QStringLiteral("Job 0")), true).size(), 34);
}

void TestUseHistory::recentUsesInTheOrderTheyEnded()
{
    FakeClock clock;
    const qint64 now = clock.now().toMSecsSinceEpoch();
    UseHistory history;
    QVERIFY(history.open(m_dir.filePath(QStringLiteral("history"))));
    // With no ended use of A, lastUseId is 0.
    QCOMPARE(history.recentUses(QStringLiteral("A"), 30).lastUseId, qint64(0));
    // Two uses side by side: the later one ends first and fails.
    const quint64 first = history.useStarted(startOf(QStringLiteral("A"), now));
    const quint64 second = history.useStarted(startOf(QStringLiteral("A"), now + 10));
    // This use is started but not ended before the summary, and B's use belongs to another job, so
    // A's results have two characters, one per ended use.
    const quint64 open = history.useStarted(startOf(QStringLiteral("A"), now + 20));
    const quint64 other = history.useStarted(startOf(QStringLiteral("B"), now + 30));
    history.useEnded(second, endAt(now + 100, 3));
    history.useEnded(first, endAt(now + 200));
    history.useEnded(other, endAt(now + 300, 1));
    UseHistory::RecentUses recent = history.recentUses(QStringLiteral("A"), 30);
    QCOMPARE(recent.results, QStringLiteral("01"));
    // lastUseId is the use that ended last, first, though second was started later.
    QCOMPARE(recent.lastUseId, qint64(first));
    QCOMPARE(history.recentUses(QStringLiteral("A"), 1).results, QStringLiteral("0"));
    history.useEnded(open, endAt(now + 400));

    // A removed job's uses are no longer the name's.
    history.jobRemoved(QStringLiteral("A"));
    // After removal A's summary is empty, while B's is unaffected.
    QVERIFY(history.recentUses(QStringLiteral("A"), 30).results.isEmpty());
    QCOMPARE(history.recentUses(QStringLiteral("B"), 30).results, QStringLiteral("0"));
}

QTEST_GUILESS_MAIN(TestUseHistory)
#include "TestUseHistory.moc"
