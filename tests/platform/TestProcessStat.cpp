/*
 * Covers three parts of ProcessStat: parsing /proc stat text, signalling a process only when its
 * pid and start time both match, and ordering processes for ending. Parsing is fed hand-made
 * lines. Signalling uses a real /bin/sleep child. Ordering is fed pid, parent and start-time
 * triples, and the test compares the pids that come out.
 */
#include "platform/ProcessStat.h"

#include <QProcess>
#include <QTest>

#include <csignal>
#include <unistd.h>

class TestProcessStat : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void signalReachesOnlyThatProcess();
    void endingOrder_data();
    void endingOrder();
};

void TestProcessStat::parse_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("ppid");
    QTest::addColumn<qint64>("pgid");
    QTest::addColumn<qint64>("sid");
    QTest::addColumn<quint64>("startTime");
    QTest::addColumn<char>("state");
    // Fields 13 to 25 of a stat line; the start time is field 22, so every valid row expects
    // 98765.
    const QByteArray tail = " 0 0 0 0 0 20 0 1 0 98765 1000 10 18446744073709551615\n";
    QTest::newRow("plain") << ("42 (sleep) S 7 42 40 0 -1 4194304 100 0 0" + tail) << true << qint64(7) << qint64(42)
                           << qint64(40) << quint64(98765) << 'S';
    // A program may call itself anything, blanks and parentheses included.
    QTest::newRow("name with ') ('") << ("42 (a) (b c) Z 7 42 40 0 -1 4194304 100 0 0" + tail) << true << qint64(7)
                                     << qint64(42) << qint64(40) << quint64(98765) << 'Z';
    // Ends at field 8, well before the start time, so there is nothing to parse it from.
    QTest::newRow("cut short") << QByteArray("42 (sleep) S 7 42 40 0 -1") << false << qint64(0) << qint64(0)
                               << qint64(0) << quint64(0) << '?';
    // Without parentheses the name cannot be found, and the whole line is refused.
    QTest::newRow("no name") << ("42 sleep S 7 42 40 0 -1 4194304 100 0 0" + tail) << false << qint64(0) << qint64(0)
                             << qint64(0) << quint64(0) << '?';
    QTest::newRow("letters for a number") << ("42 (sleep) S x 42 40 0 -1 4194304 100 0 0" + tail) << false << qint64(0)
                                          << qint64(0) << qint64(0) << quint64(0) << '?';
}

void TestProcessStat::parse()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, valid);
    // The text is passed with its length, so it need not end in a zero byte.
    const std::optional<ProcessStat> stat = ProcessStat::parse(42, text.constData(), text.size());
    QCOMPARE(stat.has_value(), valid);
    if (!valid)
        return;
    QTEST(stat->ppid, "ppid");
    QTEST(stat->pgid, "pgid");
    QTEST(stat->sid, "sid");
    QTEST(stat->startTime, "startTime");
    QTEST(stat->state, "state");
    QCOMPARE(stat->isZombie(), stat->state == 'Z');
}

void TestProcessStat::signalReachesOnlyThatProcess()
{
    QProcess child;
    child.start(QStringLiteral("/bin/sleep"), {QStringLiteral("30")});
    QVERIFY(child.waitForStarted());
    const std::optional<ProcessStat> stat = ProcessStat::read(child.processId());
    QVERIFY(stat);
    QCOMPARE(stat->ppid, qint64(::getpid()));

    // Another start time stands for another process that took the number.
    QVERIFY(!ProcessStat::signalExactly(stat->pid, stat->startTime + 1, SIGKILL));
    QVERIFY(!child.waitForFinished(200));
    // Never the service itself, pid 1 or a group (signal 0 only asks).
    QVERIFY(!ProcessStat::signalExactly(::getpid(), ProcessStat::read(::getpid())->startTime, 0));
    QVERIFY(!ProcessStat::signalExactly(1, 0, 0));
    // A negative pid would make kill reach a whole process group.
    QVERIFY(!ProcessStat::signalExactly(-stat->pid, stat->startTime, 0));

    QVERIFY(ProcessStat::signalExactly(stat->pid, stat->startTime, SIGKILL));
    QVERIFY(child.waitForFinished(5000));
    // Death by SIGKILL counts as a crash for QProcess.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
}

void TestProcessStat::endingOrder_data()
{
    // Each process as "pid:ppid:start", listed in the order they were found.
    QTest::addColumn<QStringList>("processes");
    QTest::addColumn<qint64>("program");
    QTest::addColumn<QList<qint64>>("expected");
    QTest::newRow("the program before its child found first")
        << QStringList{"11:10:101", "10:1:100"} << qint64(10) << QList<qint64>{10, 11};
    // Pid 5 is lower than the program's pid but its start time is later, so the pid alone does not
    // decide the order.
    QTest::newRow("numbers that wrapped do not put a child first")
        << QStringList{"5:10:101", "10:1:100"} << qint64(10) << QList<qint64>{10, 5};
    // Started in the same tick, with a lower number: the grandchild still comes after
    // both children.
    QTest::newRow("parents before what they started") << QStringList{"20:30:101", "40:10:102", "30:10:101", "10:1:100"}
                                                      << qint64(10) << QList<qint64>{10, 30, 40, 20};
    // Process 12 started before the program and has pid 1 as its parent, yet it still comes after
    // the program.
    QTest::newRow("the program before what started earlier and came to the service")
        << QStringList{"12:1:99", "10:1:100", "13:10:101"} << qint64(10) << QList<qint64>{10, 12, 13};
    // Pid 10 is absent, so everything is ordered by start time: 11 at 102, 12 at 103, 14 at 104.
    QTest::newRow("the program has gone: what it left, oldest first")
        << QStringList{"12:1:103", "11:1:102", "14:12:104"} << qint64(10) << QList<qint64>{11, 12, 14};
    // Each process is the other's parent, and pid 0 is absent; each still comes out exactly once.
    QTest::newRow("numbers taken again that point at each other")
        << QStringList{"8:7:100", "7:8:100"} << qint64(0) << QList<qint64>{7, 8};
}

void TestProcessStat::endingOrder()
{
    QFETCH(QStringList, processes);
    QFETCH(qint64, program);
    QList<ProcessStat> found;
    for (const QString &text : processes) {
        const QStringList parts = text.split(':');
        // Only pid, ppid and startTime are filled in; the other fields keep their defaults.
        ProcessStat process;
        process.pid = parts.at(0).toLongLong();
        process.ppid = parts.at(1).toLongLong();
        process.startTime = parts.at(2).toULongLong();
        found << process;
    }
    QList<qint64> order;
    for (const ProcessStat &process : ProcessStat::endingOrder(found, program))
        order << process.pid;
    QTEST(order, "expected");
}

QTEST_GUILESS_MAIN(TestProcessStat)
#include "TestProcessStat.moc"
