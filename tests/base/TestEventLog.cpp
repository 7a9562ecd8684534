/*
 * Checks the process-wide EventLog instance against a FakeClock and temporary folders. Each case
 * points the log at a folder and a date, adds lines, then compares todayLines, pendingLines and
 * the bytes on disk. Lines are stamped with the clock's time of day and a tab, and day files hold
 * them newest first. A flush appends to a per-day journal, and a whole save of the day file
 * removes that journal. A restart reads both back through loadCurrentDay and
 * mergeLeftoverJournals. Other cases cover the day change, a full disk, links and FIFOs in the
 * folder, and the removal of expired day files.
 */
#include "base/EventLog.h"

#include "FakeClock.h"
#include "SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

class TestEventLog : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init before every test function. The log is one instance for the whole
    // process, so this reset stops lines and pending state left by one case from reaching the
    // next.
    void init() { EventLog::instance().reset(); }
    void linesAreStampedAndPending();
    void everyLineIsOneLine_data();
    void everyLineIsOneLine();
    void dayFileIsNewestFirstAndReadsBack();
    void firstLineOfANewDayClosesTheOldDay();
    void clearingLeavesAnEmptyDayFile();
    void unwritableFolderKeepsLinesInMemory();
    void flushAppendsWithoutRewritingTheDayFile();
    void aCrashAfterFlushLosesNoLine_data();
    void aCrashAfterFlushLosesNoLine();
    void aJournalOfAnEarlierDayGoesIntoItsFile_data();
    void aJournalOfAnEarlierDayGoesIntoItsFile();
    void aFullDiskAtTheDayChangeKeepsTheOldDay();
    void linksAndFifosAreNotRead();
    void onlyItsOwnExpiredDaysAreRemoved_data();
    void onlyItsOwnExpiredDaysAreRemoved();
};

void TestEventLog::linesAreStampedAndPending()
{
    FakeClock clock(QDateTime(QDate(2024, 3, 4), QTime(14, 3, 12)));
    EventLog &log = EventLog::instance();
    log.addLine(QStringLiteral("Server Start up ++"));
    // The stamp is the fake clock's time of day, then a tab, then the text as given.
    QCOMPARE(log.todayLines(), QStringList{QStringLiteral("14:03:12\tServer Start up ++")});
    QCOMPARE(log.currentDate(), QDate(2024, 3, 4));
    // takePending hands over the pending lines and empties them. resetPending then marks every
    // line of today as pending again.
    QCOMPARE(log.takePending(), log.todayLines());
    QVERIFY(log.pendingLines().isEmpty());
    log.resetPending();
    QCOMPARE(log.pendingLines(), log.todayLines());
}

void TestEventLog::everyLineIsOneLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("line");
    QTest::newRow("plain") << "Job \u00b4a\u00b4 done" << "Job \u00b4a\u00b4 done";
    // A raw newline would start a second line that looks like a stamped entry of its own. It
    // becomes one blank, so the whole text stays a single entry.
    QTest::newRow("forged line") << "x\n23:59:59\tServer Shutdown ++" << "x 23:59:59 Server Shutdown ++";
    QTest::newRow("CR LF is one blank") << "a\r\nb" << "a b";
    // The literal is split so that \x7f does not swallow the following c as a hex digit. CR, DEL,
    // NEL and U+0001 each become one blank, so the text ends in a blank.
    QTest::newRow("other controls") << QStringLiteral("a\rb\x7f" "c\u0085d\u0001") << "a b c d ";
    QTest::newRow("Unicode separators") << "a\u2028b\u2029c" << "a b c";
}

void TestEventLog::everyLineIsOneLine()
{
    QFETCH(QString, text);
    QFETCH(QString, line);
    FakeClock clock(QDateTime(QDate(2024, 3, 4), QTime(14, 3, 12)));
    EventLog::instance().addLine(text);
    QCOMPARE(EventLog::instance().todayLines(), QStringList{QStringLiteral("14:03:12\t") + line});
}

void TestEventLog::dayFileIsNewestFirstAndReadsBack()
{
    QTemporaryDir dir;
    FakeClock clock(QDateTime(QDate(2012, 8, 21), QTime(9, 0, 0)));
    EventLog &log = EventLog::instance();
    log.setLogsFolder(dir.path() + QStringLiteral("/logs"));
    log.setCurrentDate(clock.now().date());
    log.addLine(QStringLiteral("first"));
    // One second later, so the second line is stamped 09:00:01 and comes first in the file.
    clock.advance(1000);
    log.addLine(QStringLiteral("second \u00b4\u00fc\u00b4"));
    QVERIFY(log.saveCurrentDay());

    QFile file(dir.path() + QStringLiteral("/logs/2012-08-21.txt"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Newest line first, and the text is written as UTF-8 bytes.
    QCOMPARE(file.readAll(), QStringLiteral("09:00:01\tsecond \u00b4\u00fc\u00b4\n09:00:00\tfirst\n").toUtf8());

    // A restart on the same day: the saved lines come back first, in order.
    const QStringList before = log.todayLines();
    log.reset();
    log.setLogsFolder(dir.path() + QStringLiteral("/logs"));
    log.setCurrentDate(clock.now().date());
    // The day file for today exists, so loading succeeds and its two lines come back ahead of
    // anything added after.
    QVERIFY(log.loadCurrentDay());
    log.addLine(QStringLiteral("third"));
    QCOMPARE(log.todayLines().mid(0, 2), before);
    QCOMPARE(log.todayLines().size(), 3);
}

void TestEventLog::firstLineOfANewDayClosesTheOldDay()
{
    QTemporaryDir dir;
    FakeClock clock(QDateTime(QDate(2024, 3, 4), QTime(23, 59, 59)));
    EventLog &log = EventLog::instance();
    log.setLogsFolder(dir.path());
    log.setCurrentDate(clock.now().date());
    log.addLine(QStringLiteral("late"));
    // 23:59:59 plus 6 s is 00:00:05 on the next day. The new line opens that day, so the late line
    // has to be in its own day file by now.
    clock.advance(6000);
    log.addLine(QStringLiteral("early"));
    QCOMPARE(log.todayLines(), QStringList{QStringLiteral("00:00:05\tearly")});
    QCOMPARE(log.pendingLines(), QStringList{QStringLiteral("00:00:05\tearly")});
    QFile old(dir.path() + QStringLiteral("/2024-03-04.txt"));
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("23:59:59\tlate\n"));
}

void TestEventLog::clearingLeavesAnEmptyDayFile()
{
    QTemporaryDir dir;
    FakeClock clock(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
    QFile earlier(dir.path() + QStringLiteral("/2024-03-04.txt"));
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write("10:00:00\tkept\n");
    earlier.close();
    EventLog &log = EventLog::instance();
    log.setLogsFolder(dir.path());
    log.setCurrentDate(clock.now().date());
    log.addLine(QStringLiteral("gone"));
    QVERIFY(log.saveCurrentDay());
    // After a clear, the save still writes the day file, only empty. A day file that stayed behind
    // would bring the cleared lines back on a restart.
    log.clear();
    QVERIFY(log.saveCurrentDay());
    QCOMPARE(QFileInfo(dir.path() + QStringLiteral("/2024-03-05.txt")).size(), 0);
    // The earlier day keeps its 14 bytes: 8 for the time, a tab, 4 for kept and a newline.
    QCOMPARE(QFileInfo(earlier.fileName()).size(), qint64(14));
}

void TestEventLog::unwritableFolderKeepsLinesInMemory()
{
    QTemporaryDir dir;
    QFile blocker(dir.path() + QStringLiteral("/file"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    FakeClock clock;
    EventLog &log = EventLog::instance();
    // The failed save returns false but drops nothing from memory.
    log.setLogsFolder(blocker.fileName() + QStringLiteral("/logs")); // a folder below a file cannot exist
    log.setCurrentDate(clock.now().date());
    log.addLine(QStringLiteral("kept"));
    QVERIFY(!log.saveCurrentDay());
    QCOMPARE(log.todayLines().size(), 1);
}

namespace {

// What a service started again on the same day reads.
QStringList linesAfterRestart(const QString &folder, const QDate &date)
{
    EventLog &log = EventLog::instance();
    log.reset();
    log.setLogsFolder(folder);
    log.setCurrentDate(date);
    log.loadCurrentDay();
    return log.todayLines();
}

// Returns 0 when stat fails, so two missing files compare equal.
qulonglong inode(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? qulonglong(info.st_ino) : 0;
}

} // namespace

void TestEventLog::flushAppendsWithoutRewritingTheDayFile()
{
    QTemporaryDir dir;
    FakeClock clock(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
    EventLog &log = EventLog::instance();
    log.setLogsFolder(dir.path());
    log.setCurrentDate(clock.now().date());
    log.addLine(QStringLiteral("one"));
    QVERIFY(log.saveCurrentDay());
    const QString dayFile = log.dayFilePath(clock.now().date());
    const qulonglong before = inode(dayFile);

    const QString journal = log.journalPath(clock.now().date());
    qint64 journalSize = 0;
    for (int i = 0; i < 50; ++i) {
        log.addLine(QStringLiteral("line %1").arg(i));
        QVERIFY(log.flush());
        QVERIFY(log.isFlushed());
        // Each flush writes only what is new.
        const qint64 size = QFileInfo(journal).size();
        if (i > 0)
            QCOMPARE(size - journalSize, qint64(QStringLiteral("10:00:00\tline %1\n").arg(i).toUtf8().size()));
        journalSize = size;
    }
    // The same inode and 13 bytes (10:00:00, a tab, one and a newline) show that flushing left the
    // saved day file alone.
    QCOMPARE(inode(dayFile), before);
    QCOMPARE(QFileInfo(dayFile).size(), qint64(13));

    // The day file, written whole at the end, is newest first, and the journal goes.
    const QStringList lines = log.todayLines();
    QVERIFY(log.saveCurrentDay());
    // Once the day file holds every line, the journal is removed.
    QVERIFY(!QFileInfo::exists(journal));
    QFile file(dayFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().startsWith("10:00:00\tline 49\n10:00:00\tline 48\n"));
    QCOMPARE(linesAfterRestart(dir.path(), clock.now().date()), lines);
}

// The service is killed after the lines were flushed, at any point around a rewrite of the
// day file: every flushed line comes back once, in order.
void TestEventLog::aCrashAfterFlushLosesNoLine_data()
{
    QTest::addColumn<bool>("rewrittenBefore");
    QTest::addColumn<bool>("staleJournalLeft");
    QTest::addColumn<bool>("clearedBefore");
    QTest::newRow("journal only") << false << false << false;
    QTest::newRow("day file and journal") << true << false << false;
    // Writing the journal back after the save stands for a kill between the rewrite of the day
    // file and the removal of the journal.
    QTest::newRow("rewritten, journal not yet removed") << true << true << false;
    QTest::newRow("cleared, journal not yet removed") << true << true << true;
}

void TestEventLog::aCrashAfterFlushLosesNoLine()
{
    QFETCH(bool, rewrittenBefore);
    QFETCH(bool, staleJournalLeft);
    QFETCH(bool, clearedBefore);
    QTemporaryDir dir;
    FakeClock clock(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
    EventLog &log = EventLog::instance();
    log.setLogsFolder(dir.path());
    log.setCurrentDate(clock.now().date());
    log.addLine(QStringLiteral("a"));
    log.addLine(QStringLiteral("b"));
    QVERIFY(log.flush());
    const QString journal = log.journalPath(clock.now().date());
    QByteArray staleJournal;
    if (rewrittenBefore) {
        QFile copy(journal);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        staleJournal = copy.readAll();
        if (clearedBefore)
            log.clear();
        QVERIFY(log.saveCurrentDay());
    }
    // The journal gets back its bytes from before the save, so its lines are also in the day file,
    // or were cleared from it.
    if (staleJournalLeft) {
        QFile restore(journal);
        QVERIFY(restore.open(QIODevice::WriteOnly));
        restore.write(staleJournal);
    }
    const QStringList ab{QStringLiteral("10:00:00\ta"), QStringLiteral("10:00:00\tb")};
    // The killed service comes back.
    QCOMPARE(linesAfterRestart(dir.path(), clock.now().date()), clearedBefore ? QStringList() : ab);
    log.addLine(QStringLiteral("c"));
    QVERIFY(log.flush());
    const QStringList expected = (clearedBefore ? QStringList() : ab) + QStringList{QStringLiteral("10:00:00\tc")};
    QCOMPARE(log.todayLines(), expected);
    // Lines added after a restart go through the same journal, and a second restart has to find
    // the old and the new lines once each.
    QCOMPARE(linesAfterRestart(dir.path(), clock.now().date()), expected);
    // And once more, after lines were added to what was read back.
    log.addLine(QStringLiteral("d"));
    QVERIFY(log.flush());
    QCOMPARE(linesAfterRestart(dir.path(), clock.now().date()), expected + QStringList{QStringLiteral("10:00:00\td")});
}

namespace {

QByteArray fileContent(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

// The service was killed on an earlier day and started again after midnight: that day's lines
// from its journal reach its own file, once.
void TestEventLog::aJournalOfAnEarlierDayGoesIntoItsFile_data()
{
    QTest::addColumn<bool>("dayFileBefore");
    QTest::addColumn<bool>("journalTakenIn");
    QTest::newRow("journal only") << false << false;
    QTest::newRow("day file and journal") << true << false;
    QTest::newRow("journal already taken in") << true << true;
}

void TestEventLog::aJournalOfAnEarlierDayGoesIntoItsFile()
{
    QFETCH(bool, dayFileBefore);
    QFETCH(bool, journalTakenIn);
    QTemporaryDir dir;
    const QDate day(2024, 3, 4);
    FakeClock clock(QDateTime(day, QTime(10, 0)));
    EventLog &log = EventLog::instance();
    log.setLogsFolder(dir.path());
    log.setCurrentDate(day);
    log.addLine(QStringLiteral("a"));
    if (dayFileBefore)
        QVERIFY(log.saveCurrentDay());
    log.addLine(QStringLiteral("b"));
    QVERIFY(log.flush());
    const QString journal = log.journalPath(day);
    // This stands for a kill after the lines were saved into the day file but before the journal
    // was removed.
    if (journalTakenIn) {
        const QByteArray stale = fileContent(journal);
        QVERIFY(log.saveCurrentDay());
        QFile restore(journal);
        QVERIFY(restore.open(QIODevice::WriteOnly));
        restore.write(stale);
    }
    // Killed; started again the next morning, twice.
    for (int start = 0; start < 2; ++start) {
        log.reset();
        log.setLogsFolder(dir.path());
        log.setCurrentDate(day.addDays(1));
        // The new day has no file yet, so loading it returns false.
        QVERIFY(!log.loadCurrentDay());
        // Merging writes the earlier day's lines into that day's file and removes the journal,
        // with nothing left pending.
        QVERIFY(log.mergeLeftoverJournals());
        QVERIFY(log.isFlushed());
        // Line a appears once, whether it came from the day file, the journal or both.
        QCOMPARE(fileContent(log.dayFilePath(day)), QByteArray("10:00:00\tb\n10:00:00\ta\n"));
        QVERIFY(!QFileInfo::exists(journal));
    }
}

void TestEventLog::aFullDiskAtTheDayChangeKeepsTheOldDay()
{
    // SmallDisk provides a tiny file system to fill up, which needs mounting rights.
    SmallDisk disk(64);
    if (!disk.isMounted())
        QSKIP("cannot mount a small file system here (needs root)");
    const QDate day(2024, 3, 4);
    FakeClock clock(QDateTime(day, QTime(23, 59, 59)));
    EventLog &log = EventLog::instance();
    log.setLogsFolder(disk.path());
    log.setCurrentDate(day);
    log.addLine(QStringLiteral("flushed"));
    QVERIFY(log.flush());
    log.addLine(QStringLiteral("only in memory"));
    disk.fill();
    clock.advance(6000);
    // The day changes while the disk is full, so the old day cannot be written. Its lines move out
    // of todayLines but stay owed, and unsavedDays lists that day.
    log.addLine(QStringLiteral("early"));
    QCOMPARE(log.todayLines(), QStringList{QStringLiteral("00:00:05\tearly")});
    QCOMPARE(log.unsavedDays(), QList<QDate>{day});
    QVERIFY(!log.isFlushed());
    QVERIFY(!log.flush());
    // The journal holding the flushed line has to survive the failed save.
    QVERIFY(QFileInfo::exists(log.journalPath(day)));

    // Room again: the next save writes the old day whole.
    disk.free();
    // With room again, one flush writes the old day whole, including the line that was only in
    // memory, and then removes its journal.
    QVERIFY(log.flush());
    QVERIFY(log.isFlushed());
    QCOMPARE(fileContent(log.dayFilePath(day)), QByteArray("23:59:59\tonly in memory\n23:59:59\tflushed\n"));
    QVERIFY(!QFileInfo::exists(log.journalPath(day)));
}

// A link or a FIFO in place of a day file or journal is neither followed nor waited on, and
// saves replace them instead of writing through them.
void TestEventLog::linksAndFifosAreNotRead()
{
    QTemporaryDir dir;
    const QDate day(2024, 3, 5);
    FakeClock clock(QDateTime(day, QTime(10, 0)));
    EventLog &log = EventLog::instance();
    log.setLogsFolder(dir.path() + QStringLiteral("/logs"));
    QVERIFY(QDir().mkpath(log.logsFolder()));
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    QFile target(elsewhere);
    QVERIFY(target.open(QIODevice::WriteOnly));
    target.write("10:00:00\tplanted\n");
    target.close();
    // The day file is a link to a file outside the logs folder.
    QVERIFY(QFile::link(elsewhere, log.dayFilePath(day)));
    // Opening a FIFO that has no writer would block, so neither today's nor yesterday's journal
    // may be opened as a file.
    QCOMPARE(::mkfifo(QFile::encodeName(log.journalPath(day)).constData(), 0600), 0);
    QCOMPARE(::mkfifo(QFile::encodeName(log.journalPath(day.addDays(-1))).constData(), 0600), 0);

    log.setCurrentDate(day);
    // The link is not read, so the planted line never reaches todayLines.
    QVERIFY(!log.loadCurrentDay());
    QVERIFY(log.mergeLeftoverJournals());
    QVERIFY(log.todayLines().isEmpty());
    log.addLine(QStringLiteral("own"));
    QVERIFY(log.flush());
    // The flush replaced the FIFO with a regular journal file.
    QVERIFY(QFileInfo(log.journalPath(day)).isFile());
    QVERIFY(log.saveCurrentDay());
    // The save replaced the link itself and wrote nothing into its target.
    QCOMPARE(fileContent(elsewhere), QByteArray("10:00:00\tplanted\n"));
    QVERIFY(!QFileInfo(log.dayFilePath(day)).isSymLink());
    QCOMPARE(fileContent(log.dayFilePath(day)), QByteArray("10:00:00\town\n"));
}

void TestEventLog::onlyItsOwnExpiredDaysAreRemoved_data()
{
    // Today is 2024-03-04; a keep of 3 days keeps the files from 2024-03-01 on.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind"); // file, link (to a file outside), folder, fifo
    QTest::addColumn<int>("keepDays");
    QTest::addColumn<bool>("removed");
    QTest::newRow("today") << "2024-03-04.txt" << "file" << 3 << false;
    QTest::newRow("last day kept") << "2024-03-01.txt" << "file" << 3 << false;
    QTest::newRow("first day gone") << "2024-02-29.txt" << "file" << 3 << true;
    QTest::newRow("a year back") << "2023-03-04.txt" << "file" << 3 << true;
    QTest::newRow("journal of a day gone") << ".2024-02-01.journal" << "file" << 3 << true;
    QTest::newRow("journal of a day kept") << ".2024-03-02.journal" << "file" << 3 << false;
    // A keep of 0 days removes nothing, however old the file is.
    QTest::newRow("kept forever") << "2001-01-01.txt" << "file" << 0 << false;
    QTest::newRow("a day in the future") << "2030-01-01.txt" << "file" << 3 << false;
    // Only zero-padded year-month-day names count as days.
    QTest::newRow("other name spelling") << "2024-2-1.txt" << "file" << 3 << false;
    // A name that parses as no real date is left alone.
    QTest::newRow("no such date") << "2024-02-30.txt" << "file" << 3 << false;
    QTest::newRow("more after the name") << "2024-02-01.txt.bak" << "file" << 3 << false;
    QTest::newRow("more before the name") << "x2024-02-01.txt" << "file" << 3 << false;
    QTest::newRow("journal without its dot") << "2024-02-01.journal" << "file" << 3 << false;
    QTest::newRow("someone else's file") << "notes.txt" << "file" << 3 << false;
    // Only regular files are removed. A link, a folder or a FIFO under a day's name stays.
    QTest::newRow("link named as a day") << "2024-02-01.txt" << "link" << 3 << false;
    QTest::newRow("folder named as a day") << "2024-02-01.txt" << "folder" << 3 << false;
    QTest::newRow("fifo named as a day") << "2024-02-01.txt" << "fifo" << 3 << false;
}

void TestEventLog::onlyItsOwnExpiredDaysAreRemoved()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(int, keepDays);
    QFETCH(bool, removed);

    QTemporaryDir dir;
    // One second after midnight, so today is 2024-03-04 and the limit works out as in the comment
    // at the top of the rows.
    FakeClock clock(QDateTime(QDate(2024, 3, 4), QTime(0, 0, 1)));
    const QString folder = dir.filePath(QStringLiteral("logs"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QLatin1Char('/') + name;
    const QString outside = dir.filePath(QStringLiteral("elsewhere.txt"));
    QFile target(outside);
    QVERIFY(target.open(QIODevice::WriteOnly));
    target.write("not the log's\n");
    target.close();
    if (kind == QLatin1String("file"))
        QVERIFY(QFile::copy(outside, path));
    else if (kind == QLatin1String("link"))
        QVERIFY(QFile::link(outside, path));
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(path));
    else
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);

    EventLog &log = EventLog::instance();
    log.setLogsFolder(folder);
    log.setCurrentDate(clock.now().date());
    log.setKeepDays(keepDays);
    // removeExpiredDays returns the number of entries it removed, 1 or 0 here since the folder
    // holds one.
    QCOMPARE(log.removeExpiredDays(), removed ? 1 : 0);
    struct stat info {};
    // lstat does not follow links, so this checks whether the entry itself is gone, not its
    // target.
    QCOMPARE(::lstat(QFile::encodeName(path).constData(), &info) != 0, removed);
    // The file outside the folder has to survive every row, the link row included.
    QVERIFY(QFileInfo::exists(outside));
}

QTEST_GUILESS_MAIN(TestEventLog)
#include "TestEventLog.moc"
