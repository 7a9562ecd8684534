/*
 * Exercises FailureNotices on its own, with no window or network. Server connections, job lists
 * (as parsed statuses or as raw response text) and history answers are fed in by hand, and its
 * historyWanted and noticeReady signals are recorded. The object compares each job list with the
 * last one noted for the same server to find jobs with new failures. It asks for their history
 * after the last known use and turns the failed uses in the answer into notices. A
 * FakeSessionClock, moved by hand, lets bursts of notices be held and then released by tick()
 * calls.
 */
#include "net/FailureNotices.h"
#include "net/SessionClock.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Reports whatever now holds, so a test moves time by adding to now before calling tick().
class FakeSessionClock : public SessionClock
{
public:
    qint64 nowMs() const override { return now; }
    qint64 now = 1000000;
};

// "A:5:110 B:3:" is job A whose newest ended use is 5 and whose last results were success,
// success, failure; B's list says no results. A fourth part "q" marks a job the list calls
// Quiet.
QList<JobStatus> jobs(const QString &text)
{
    QList<JobStatus> list;
    for (const QString &entry : text.split(u' ', Qt::SkipEmptyParts)) {
        // Each entry needs at least two colons, because parts.at(2) is read unconditionally;
        // "A:0:" is the form for a job with no results.
        const QStringList parts = entry.split(u':');
        JobStatus job;
        job.name = parts.at(0);
        job.hasName = true;
        job.lastUseId = parts.at(1).toLongLong();
        job.recentResults = parts.at(2);
        // Only the exact text q marks a job quiet; any other fourth part leaves quiet false.
        job.quiet = parts.size() > 3 && parts.at(3) == u"q";
        list.append(job);
    }
    return list;
}

// Builds a finished use that starts at a fixed local time plus id seconds and ends 500 ms later,
// so a larger id starts later; the exit code defaults to 3, and std::nullopt gives none.
UseRecord use(qint64 id, bool success, std::optional<int> exitCode = 3, const QString &reason = QString())
{
    UseRecord record;
    record.id = id;
    record.task = 0;
    record.taskKind = QStringLiteral("RunProgram");
    record.startMs = QDateTime(QDate(2026, 5, 4), QTime(3, 0)).toMSecsSinceEpoch() + id * 1000;
    record.endMs = record.startMs + 500;
    record.exitCode = exitCode;
    record.success = success;
    record.reason = reason;
    return record;
}

// Builds a history answer for the job holding uses, which the tests pass newest first.
HistoryMessages::Answer answer(const QString &job, const QList<UseRecord> &uses)
{
    return {job, true, uses};
}

} // namespace

// Which job lists bring news of a failure, and what the user is told about it.
class TestFailureNotices : public QObject
{
    Q_OBJECT

private slots:
    void historyIsWantedForNewFailures_data();
    void historyIsWantedForNewFailures();
    void noticeTellsTheReason_data();
    void noticeTellsTheReason();
    void onlyFailedUsesAfterTheKnownOneAreTold();
    void burstsAreToldAsOne();
    void answersOfAnEndedConnectionAreIgnored();
    void jobListTextIsRead();
};

void TestFailureNotices::historyIsWantedForNewFailures_data()
{
    QTest::addColumn<QStringList>("steps"); // a job list; "@S" a connection to server S; "~list" only noted
    QTest::addColumn<QStringList>("quiet"); // jobs the user does not want to hear about
    QTest::addColumn<QStringList>("wanted"); // "job>afterUseId" in the order asked

    const QStringList none;
    const QString full = QString(30, u'1');
    // The first list for a server only records where each job stands.
    QTest::newRow("first list is silent") << QStringList{"@s", "A:5:0"} << none << none;
    // A gained a failure and its last use moved from 5 to 6, so the history after 5 is wanted.
    QTest::newRow("new failure") << QStringList{"@s", "A:5:1", "A:6:10"} << none << QStringList{"A>5"};
    QTest::newRow("new success") << QStringList{"@s", "A:5:0", "A:6:01"} << none << none;
    // Tasks side by side: the one that started first ends last, with a smaller number.
    QTest::newRow("an earlier use fails after a later one ended")
        << QStringList{"@s", "A:21:1", "A:20:10"} << none << QStringList{"A>19"};
    // A list equal to the previous one brings no news, so the request is not repeated.
    QTest::newRow("unchanged list") << QStringList{"@s", "A:5:1", "A:6:10", "A:6:10"} << none << QStringList{"A>5"};
    // Several new failures of one job still give a single request, from the old last use.
    QTest::newRow("two failures of one job in one step")
        << QStringList{"@s", "A:5:1", "A:8:100"} << none << QStringList{"A>5"};
    QTest::newRow("two jobs fail in one step")
        << QStringList{"@s", "A:5:1 B:2:1", "A:7:10 B:8:10"} << none << QStringList{"A>5", "B>2"};
    QTest::newRow("failure then success in one step")
        << QStringList{"@s", "A:5:1", "A:7:101"} << none << QStringList{"A>5"};
    // A job whose known last use is 0 asks from 0.
    QTest::newRow("first use of a new job fails")
        << QStringList{"@s", "A:0:", "A:3:0"} << none << QStringList{"A>0"};
    // full holds 30 successes; at the cap the oldest result drops off as a new one arrives, so the
    // shifted results plus a trailing failure still count as news.
    QTest::newRow("at the cap, failure") << QStringList{"@s", "A:40:" + full, "A:41:" + full.mid(1) + "0"} << none
                                         << QStringList{"A>40"};
    // Here the known failure only moves one place while a success is added, so nothing new failed.
    QTest::newRow("at the cap, success after a failure")
        << QStringList{"@s", "A:40:" + full.mid(1) + "0", "A:41:" + full.mid(2) + "01"} << none << none;
    // Empty results cannot tell success from failure, so a moved last use is enough to ask.
    QTest::newRow("list without results: the history decides")
        << QStringList{"@s", "A:5:", "A:6:"} << none << QStringList{"A>5"};
    // A reconnect to the same server keeps what was known, so the same list again is not news.
    QTest::newRow("reconnect does not repeat")
        << QStringList{"@s", "A:5:1", "A:6:10", "@s", "A:6:10"} << none << QStringList{"A>5"};
    // Lists on either side of a reconnect to the same server are compared with each other.
    QTest::newRow("failure while away from the same server")
        << QStringList{"@s", "A:5:1", "@s", "A:6:10"} << none << QStringList{"A>5"};
    // A different server starts without a baseline.
    QTest::newRow("another server starts silent") << QStringList{"@s", "A:5:1", "@t", "A:6:10"} << none << none;
    // B was not in the last list, so its first list is only noted.
    QTest::newRow("renamed job starts anew") << QStringList{"@s", "A:5:1", "B:6:10"} << none << none;
    QTest::newRow("renamed job, then a failure")
        << QStringList{"@s", "A:5:1", "B:5:1", "B:6:10"} << none << QStringList{"B>5"};
    // An empty list forgets A, so its return counts as a first sight.
    QTest::newRow("removed and back is forgotten") << QStringList{"@s", "A:5:1", "", "A:6:10"} << none << none;
    // remember() moves the baseline without asking, so the same list after it brings no news.
    QTest::newRow("only noted list is not told")
        << QStringList{"@s", "A:5:1", "~A:6:10", "A:6:10"} << none << none;
    // setWanted turns A away while B still asks.
    QTest::newRow("job that should not notify")
        << QStringList{"@s", "A:5:1 B:5:1", "A:6:10 B:7:10"} << QStringList{"A"} << QStringList{"B>5"};
    QTest::newRow("job the list calls quiet")
        << QStringList{"@s", "A:5:1:q B:5:1", "A:6:10:q B:7:10"} << none << QStringList{"B>5"};
    // While A is quiet its baseline still moves to 6, so the next failure asks from 6, not 5.
    QTest::newRow("quiet no longer: told again")
        << QStringList{"@s", "A:5:1:q", "A:6:10:q", "A:7:100"} << none << QStringList{"A>6"};
    // No answer has come, so the job is still waiting from 5, and a further failure asks again
    // from 5.
    QTest::newRow("another failure before the answer keeps the first mark")
        << QStringList{"@s", "A:5:1", "A:6:10", "A:7:100"} << none << QStringList{"A>5", "A>5"};
}

void TestFailureNotices::historyIsWantedForNewFailures()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, quiet);
    QFETCH(QStringList, wanted);

    FailureNotices notices;
    // The wanted callback refuses exactly the jobs in quiet.
    notices.setWanted([&quiet](const QString &job) { return !quiet.contains(job); });
    QStringList asked;
    connect(&notices, &FailureNotices::historyWanted, this,
            [&asked](const QString &job, qint64 after) { asked << QStringLiteral("%1>%2").arg(job).arg(after); });
    // "@" connects, "~" only notes, and anything else, the empty string included, is a job list.
    for (const QString &step : std::as_const(steps)) {
        if (step.startsWith(u'@'))
            notices.connected(step.mid(1));
        else if (step.startsWith(u'~'))
            notices.remember(jobs(step.mid(1)));
        else
            notices.jobList(jobs(step));
    }
    QCOMPARE(asked, wanted);
}

void TestFailureNotices::noticeTellsTheReason_data()
{
    QTest::addColumn<int>("exitCode"); // -1: none
    QTest::addColumn<int>("signal");   // 0: none
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("firstLine");

    // With nothing else set, the exit code is told.
    QTest::newRow("exit code") << 3 << 0 << QString() << "exit code 3";
    // A signal without an exit code is told as the signal.
    QTest::newRow("signal") << -1 << 9 << QString() << "ended by signal 9";
    // A reason takes precedence over a signal.
    QTest::newRow("reason") << -1 << 15 << "time limit" << "time limit";
    QTest::newRow("could not start") << -1 << 0 << "could not start: no such file" << "could not start: no such file";
    QTest::newRow("crash") << -1 << 0 << "interrupted by a crash" << "interrupted by a crash";
}

void TestFailureNotices::noticeTellsTheReason()
{
    QFETCH(int, exitCode);
    QFETCH(int, signal);
    QFETCH(QString, reason);
    QFETCH(QString, firstLine);

    FailureNotices notices;
    // Maps RunProgram to a readable name; the second line of the body begins with it.
    notices.setKindNames([](const QString &kind) { return kind == u"RunProgram" ? QStringLiteral("Run program") : kind; });
    QSignalSpy told(&notices, &FailureNotices::noticeReady);
    notices.connected(QStringLiteral("s"));
    // A baseline and then a new failure at 6 leave the object waiting for Backup's history.
    notices.jobList(jobs(QStringLiteral("Backup:5:1")));
    notices.jobList(jobs(QStringLiteral("Backup:6:10")));
    // An exitCode of -1 becomes no exit code at all.
    UseRecord failed = use(6, false, exitCode < 0 ? std::nullopt : std::optional<int>(exitCode), reason);
    if (signal)
        failed.signal = signal;
    notices.historyArrived(answer(QStringLiteral("Backup"), {failed}));

    QCOMPARE(told.size(), 1);
    const auto notice = told.at(0).at(0).value<FailureNotice>();
    QCOMPARE(notice.job, QStringLiteral("Backup"));
    QCOMPARE(notice.summary, QStringLiteral("Backup failed"));
    const QStringList lines = notice.body.split(u'\n');
    // The body has exactly two lines: the reason, then a line naming the task kind.
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0), firstLine);
    QVERIFY2(lines.at(1).startsWith(QLatin1String("Run program task, ")), qPrintable(lines.at(1)));
    // The answer ends the wait.
    QVERIFY(!notices.isWaiting(QStringLiteral("Backup")));
}

void TestFailureNotices::onlyFailedUsesAfterTheKnownOneAreTold()
{
    FailureNotices notices;
    QSignalSpy told(&notices, &FailureNotices::noticeReady);
    notices.connected(QStringLiteral("s"));
    notices.jobList(jobs(QStringLiteral("A:5:0")));
    // The last use moves from 5 to 9 with new failures among the results, so the object waits for
    // the history after 5.
    notices.jobList(jobs(QStringLiteral("A:9:0010")));
    // Newest first, as the service answers: one still running, a success, two new failures,
    // and the failure that was known already.
    UseRecord running = use(10, false);
    // A use with no end time is still running and is not told, even though it counts as failed.
    running.endMs.reset();
    // An answer for a job that is not waited for tells nothing.
    notices.historyArrived(answer(QStringLiteral("Other"), {use(9, false)}));
    QCOMPARE(told.size(), 0);
    notices.historyArrived(
        answer(QStringLiteral("A"), {running, use(9, true), use(8, false, 2), use(7, false, 1), use(5, false)}));
    // Of the uses after 5, only the finished failures 7 and 8 are told, oldest first.
    QCOMPARE(told.size(), 2);
    QVERIFY(told.at(0).at(0).value<FailureNotice>().body.startsWith(QLatin1String("exit code 1\n")));
    QVERIFY(told.at(1).at(0).value<FailureNotice>().body.startsWith(QLatin1String("exit code 2\n")));
    // Only one answer was asked for.
    notices.historyArrived(answer(QStringLiteral("A"), {use(8, false, 2)}));
    QCOMPARE(told.size(), 2);

    // A use that started before those ends last and fails: the answer reaches back to it
    // and holds the two already told, which are not told again.
    notices.jobList(jobs(QStringLiteral("A:6:00100")));
    // The list's last use dropped from 9 to 6, which starts a new wait; of the uses in this answer
    // only 6 is new, since 7 and 8 were told already.
    notices.historyArrived(answer(QStringLiteral("A"), {use(8, false, 2), use(7, false, 1), use(6, false, 4)}));
    QCOMPARE(told.size(), 3);
    QVERIFY(told.at(2).at(0).value<FailureNotice>().body.startsWith(QLatin1String("exit code 4\n")));
}

void TestFailureNotices::burstsAreToldAsOne()
{
    FakeSessionClock clock;
    FailureNotices notices;
    notices.setClock(&clock);
    QStringList bodies;
    // Keeps each body's first line and whatever follows the task line, joined by a bar, so a lone
    // notice ends at the bar.
    connect(&notices, &FailureNotices::noticeReady, this,
            [&bodies](const FailureNotice &notice) { bodies << notice.body.section(u'\n', 0, 0) + u'|' +
                                                                   notice.body.section(u'\n', 2); });
    notices.connected(QStringLiteral("s"));
    // Baseline: A with last use 0 and no results.
    notices.jobList(jobs(QStringLiteral("A:0:")));
    // Moves A's last use to to, with that many failures capped at 30 results, then answers with
    // failed uses from to down to from+1, each exiting with its own id.
    const auto fail = [&notices](qint64 from, qint64 to) {
        JobStatus job = jobs(QStringLiteral("A:0:")).constFirst();
        job.lastUseId = to;
        job.recentResults = QString(int(to), u'0').right(30);
        notices.jobList({job});
        QList<UseRecord> uses;
        for (qint64 id = to; id > from; --id)
            uses << use(id, false, int(id));
        notices.historyArrived(answer(QStringLiteral("A"), uses));
    };

    // Six at once: two alone, then the newest with the rest counted.
    fail(0, 6);
    // The third notice is led by use 6 and counts uses 3, 4 and 5.
    QCOMPARE(bodies, (QStringList{"exit code 1|", "exit code 2|", "exit code 6|\u2026and 3 more failures"}));
    bodies.clear();
    // The window is full: held until it has room, then told as one.
    clock.now += 10000;
    // Ten seconds on, the window filled by the first burst has no room, so uses 7, 8 and 9 are
    // held.
    fail(6, 7);
    fail(7, 9);
    // A tick inside the window releases nothing.
    notices.tick();
    QCOMPARE(bodies, QStringList());
    // Once a further window has passed, the next tick sends the held failures as one notice led by
    // 9, and a second tick finds nothing left.
    clock.now += FailureNotices::BurstWindowMs;
    notices.tick();
    notices.tick();
    QCOMPARE(bodies, QStringList{"exit code 9|\u2026and 2 more failures"});
    bodies.clear();
    // With room again, a single failure is told at once and alone.
    fail(9, 10);
    QCOMPARE(bodies, QStringList{"exit code 10|"});
}

void TestFailureNotices::answersOfAnEndedConnectionAreIgnored()
{
    FailureNotices notices;
    QSignalSpy told(&notices, &FailureNotices::noticeReady);
    notices.connected(QStringLiteral("s"));
    notices.jobList(jobs(QStringLiteral("A:5:1")));
    notices.jobList(jobs(QStringLiteral("A:6:10")));
    QVERIFY(notices.isWaiting(QStringLiteral("A")));
    // Reconnecting, even to the same server, ends the wait, so the late answer is ignored.
    notices.connected(QStringLiteral("s"));
    QVERIFY(!notices.isWaiting(QStringLiteral("A")));
    notices.historyArrived(answer(QStringLiteral("A"), {use(6, false)}));
    QCOMPARE(told.size(), 0);
}

void TestFailureNotices::jobListTextIsRead()
{
    FailureNotices notices;
    QSignalSpy wanted(&notices, &FailureNotices::historyWanted);
    notices.connected(QStringLiteral("s"));
    // Wraps job elements in a Refresh response with no load values.
    const auto list = [](const char *jobs) {
        return QStringLiteral("<Response Type='Refresh'><JobList>%1</JobList></Response>").arg(QLatin1String(jobs));
    };
    notices.jobListText(list("<Job Name='A' Recent='1' LastUse='5'/>"));
    // A list cut off tells nothing.
    notices.jobListText(list("<Job Name='A' Recent='10' LastUse='6'/>").left(40));
    // The cut-off list neither asks nor becomes the baseline, so the full list after it still asks
    // from 5.
    QCOMPARE(wanted.size(), 0);
    notices.jobListText(list("<Job Name='A' Recent='10' LastUse='6'/>"));
    QCOMPARE(wanted.size(), 1);
    QCOMPARE(wanted.at(0).at(0).toString(), QStringLiteral("A"));
    QCOMPARE(wanted.at(0).at(1).toLongLong(), 5);
    // The query for a job asks only for failed uses.
    const HistoryQuery query = FailureNotices::query(QStringLiteral("A"));
    QVERIFY(query.failedOnly);
    QCOMPARE(query.job, QStringLiteral("A"));

    // Whether the service says which jobs want no notices is learnt per server.
    QVERIFY(!notices.speaksQuiet());
    // A Quiet attribute turns the job away despite a new failure, and shows that this server
    // speaks Quiet.
    notices.jobListText(list("<Job Name='A' Recent='100' LastUse='7' Quiet='1'/>"));
    QCOMPARE(wanted.size(), 1);
    QVERIFY(notices.speaksQuiet());
    // Reconnecting to the same server keeps that knowledge, while another server starts without
    // it.
    notices.connected(QStringLiteral("s"));
    QVERIFY(notices.speaksQuiet());
    notices.connected(QStringLiteral("t"));
    QVERIFY(!notices.speaksQuiet());
}

QTEST_GUILESS_MAIN(TestFailureNotices)
#include "TestFailureNotices.moc"
