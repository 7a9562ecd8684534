#include "base/EventLog.h"

#include "FakeClock.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestEventLog : public QObject
{
    Q_OBJECT

private slots:
    void init() { EventLog::instance().reset(); }
    void linesAreStampedAndPending();
    void dayFileIsNewestFirstAndReadsBack();
    void firstLineOfANewDayClosesTheOldDay();
    void clearingLeavesAnEmptyDayFile();
    void unwritableFolderKeepsLinesInMemory();
};

void TestEventLog::linesAreStampedAndPending()
{
    FakeClock clock(QDateTime(QDate(2024, 3, 4), QTime(14, 3, 12)));
    EventLog &log = EventLog::instance();
    log.addLine(QStringLiteral("Server Start up ++"));
    QCOMPARE(log.todayLines(), QStringList{QStringLiteral("14:03:12\tServer Start up ++")});
    QCOMPARE(log.currentDate(), QDate(2024, 3, 4));
    QCOMPARE(log.takePending(), log.todayLines());
    QVERIFY(log.pendingLines().isEmpty());
    log.resetPending();
    QCOMPARE(log.pendingLines(), log.todayLines());
}

void TestEventLog::dayFileIsNewestFirstAndReadsBack()
{
    QTemporaryDir dir;
    FakeClock clock(QDateTime(QDate(2012, 8, 21), QTime(9, 0, 0)));
    EventLog &log = EventLog::instance();
    log.setLogsFolder(dir.path() + QStringLiteral("/logs"));
    log.setCurrentDate(clock.now().date());
    log.addLine(QStringLiteral("first"));
    clock.advance(1000);
    log.addLine(QStringLiteral("second \u00b4\u00fc\u00b4"));
    QVERIFY(log.saveCurrentDay());

    QFile file(dir.path() + QStringLiteral("/logs/2012-08-21.txt"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QStringLiteral("09:00:01\tsecond \u00b4\u00fc\u00b4\n09:00:00\tfirst\n").toUtf8());

    // A restart on the same day: the saved lines come back first, in order.
    const QStringList before = log.todayLines();
    log.reset();
    log.setLogsFolder(dir.path() + QStringLiteral("/logs"));
    log.setCurrentDate(clock.now().date());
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
    log.clear();
    QVERIFY(log.saveCurrentDay());
    QCOMPARE(QFileInfo(dir.path() + QStringLiteral("/2024-03-05.txt")).size(), 0);
    QCOMPARE(QFileInfo(earlier.fileName()).size(), qint64(14));
}

void TestEventLog::unwritableFolderKeepsLinesInMemory()
{
    QTemporaryDir dir;
    QFile blocker(dir.path() + QStringLiteral("/file"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    FakeClock clock;
    EventLog &log = EventLog::instance();
    log.setLogsFolder(blocker.fileName() + QStringLiteral("/logs")); // a folder below a file cannot exist
    log.setCurrentDate(clock.now().date());
    log.addLine(QStringLiteral("kept"));
    QVERIFY(!log.saveCurrentDay());
    QCOMPARE(log.todayLines().size(), 1);
}

QTEST_GUILESS_MAIN(TestEventLog)
#include "TestEventLog.moc"
