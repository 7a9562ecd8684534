#include "net/FailureWatch.h"
#include "net/ReconnectPlan.h"

#include <QTest>

using Phase = ReconnectPlan::Phase;
using Step = ReconnectPlan::Step;

namespace {

constexpr qint64 Second = 1000;

// A plan with a working connection made by the user at time 0.
ReconnectPlan connected()
{
    ReconnectPlan plan;
    plan.userConnects(0);
    plan.established(0);
    return plan;
}

// Ticks as the refresh timer does, every 250 ms from `from` up to `until`; returns the
// moments of the steps other than Nothing, "connect@61000".
QStringList tickThrough(ReconnectPlan &plan, qint64 from, qint64 until, bool mayLetGo = true,
                        const std::function<void(ReconnectPlan &, qint64)> &onConnect = {})
{
    QStringList steps;
    for (qint64 now = from; now <= until; now += 250) {
        const Step step = plan.tick(now, mayLetGo);
        if (step == Step::Connect) {
            steps << QStringLiteral("connect@%1").arg(now);
            if (onConnect)
                onConnect(plan, now);
        } else if (step == Step::Disconnect) {
            steps << QStringLiteral("disconnect@%1").arg(now);
        }
    }
    return steps;
}

QString jobList(const QString &jobs)
{
    return QStringLiteral("<Response Type='Refresh'><JobList>%1</JobList></Response>").arg(jobs);
}

QString failedJob(const QString &name, const QString &lastRun, int exitCode)
{
    return QStringLiteral("<Job Name='%1' LastRun='%2' LastRes='0 / 1'><Task Type='RunProgram' Performed='1' "
                          "LastRes='0' ExitCode='%3'/></Job>")
        .arg(name, lastRun)
        .arg(exitCode);
}

QString goodJob(const QString &name, const QString &lastRun)
{
    return QStringLiteral("<Job Name='%1' LastRun='%2' LastRes='1 / 1'><Task Type='RunProgram' Performed='1' "
                          "LastRes='1' ExitCode='0'/></Job>")
        .arg(name, lastRun);
}

} // namespace

// When the client tries to get a lost connection back, when it lets go of the service's one
// connection while hidden, and which failures it tells of meanwhile; all on a clock of the
// test's own.
class TestReconnectPlan : public QObject
{
    Q_OBJECT

private slots:
    void pauseDoublesUpToAMinute_data();
    void pauseDoublesUpToAMinute();
    void lostConnectionIsTriedAgainUntilItWorks();
    void noAttemptsAfter_data();
    void noAttemptsAfter();
    void hungAttemptIsGivenUp();
    void hiddenWindowLooksInAtMostOnceAMinute();
    void unsavedChangesKeepTheConnection();
    void shownWindowConnectsAgain();
    void newFailures_data();
    void newFailures();
};

void TestReconnectPlan::pauseDoublesUpToAMinute_data()
{
    QTest::addColumn<int>("attempt");
    QTest::addColumn<qint64>("pause");
    QTest::newRow("first") << 1 << 1 * Second;
    QTest::newRow("second") << 2 << 2 * Second;
    QTest::newRow("fourth") << 4 << 8 * Second;
    QTest::newRow("sixth") << 6 << 32 * Second;
    QTest::newRow("seventh, capped") << 7 << 60 * Second;
    QTest::newRow("hundredth") << 100 << 60 * Second;
}

void TestReconnectPlan::pauseDoublesUpToAMinute()
{
    QFETCH(int, attempt);
    QFETCH(qint64, pause);
    QCOMPARE(ReconnectPlan::pauseBefore(attempt), pause);
}

void TestReconnectPlan::lostConnectionIsTriedAgainUntilItWorks()
{
    ReconnectPlan plan = connected();
    QCOMPARE(plan.lost(10 * Second), Step::Nothing);
    QCOMPARE(plan.phase(), Phase::Waiting);
    QCOMPARE(plan.attempt(), 1);
    QCOMPARE(plan.dueMs(), 11 * Second);

    // Every attempt fails at once: the pauses between them double.
    QStringList attempts;
    qint64 now = 10 * Second;
    for (int i = 0; i < 4; ++i) {
        while (plan.tick(now, true) != Step::Connect)
            now += 250;
        attempts << QStringLiteral("%1@%2").arg(plan.attempt()).arg(now);
        QCOMPARE(plan.phase(), Phase::Trying);
        QCOMPARE(plan.lost(now), Step::Nothing);
    }
    QCOMPARE(attempts, (QStringList{"1@11000", "2@13000", "3@17000", "4@25000"}));
    QCOMPARE(plan.attempt(), 5);

    // "Try now" does not wait; a working connection starts the count again.
    QCOMPARE(plan.tryNow(now), Step::Connect);
    plan.established(now);
    QCOMPARE(plan.phase(), Phase::Up);
    QCOMPARE(plan.attempt(), 0);
    plan.lost(now);
    QCOMPARE(plan.dueMs() - now, ReconnectPlan::FirstPauseMs);
}

void TestReconnectPlan::noAttemptsAfter_data()
{
    QTest::addColumn<QString>("event");
    QTest::newRow("the user disconnected") << "user stops";
    QTest::newRow("a password was refused") << "refused";
    QTest::newRow("the user's own attempt failed") << "user's attempt fails";
    QTest::newRow("the user stopped the attempts") << "stop while waiting";
}

void TestReconnectPlan::noAttemptsAfter()
{
    QFETCH(QString, event);
    ReconnectPlan plan = connected();
    if (event == "user stops") {
        plan.userStops();
    } else if (event == "refused") {
        plan.refused();
    } else if (event == "user's attempt fails") {
        plan.userConnects(0);
    } else {
        plan.lost(0);
        plan.userStops();
    }
    QCOMPARE(plan.lost(0), Step::Nothing);
    QCOMPARE(plan.phase(), Phase::Off);
    QCOMPARE(tickThrough(plan, 0, 5 * 60 * Second), QStringList());
    // Hiding and showing the window does not start anything either.
    QCOMPARE(plan.hidden(0, true), Step::Nothing);
    QCOMPARE(plan.shown(0), Step::Nothing);
    QCOMPARE(tickThrough(plan, 0, 5 * 60 * Second), QStringList());
}

void TestReconnectPlan::hungAttemptIsGivenUp()
{
    ReconnectPlan plan = connected();
    plan.lost(0);
    QCOMPARE(tickThrough(plan, 0, 1 * Second), QStringList{"connect@1000"});
    // Nothing comes back from the attempt: it is ended and counted as a failure.
    const qint64 limit = 1 * Second + ReconnectPlan::AttemptLimitMs;
    QCOMPARE(tickThrough(plan, 1250, limit), QStringList{QStringLiteral("disconnect@%1").arg(limit)});
    QCOMPARE(plan.phase(), Phase::Waiting);
    QCOMPARE(plan.attempt(), 2);
    // The connection the plan itself ended is no new loss.
    QCOMPARE(plan.lost(limit), Step::Nothing);
    QCOMPARE(plan.attempt(), 2);
}

void TestReconnectPlan::hiddenWindowLooksInAtMostOnceAMinute()
{
    ReconnectPlan plan = connected();
    QCOMPARE(plan.hidden(0, true), Step::Disconnect);
    QCOMPARE(plan.phase(), Phase::Resting);
    QCOMPARE(plan.lost(0), Step::Nothing);

    // The first look reads its list at once; the second finds no service, the third a
    // service that never answers. None holds the connection longer than the look.
    int look = 0;
    const QStringList steps = tickThrough(plan, 0, 4 * 60 * Second, true, [&look](ReconnectPlan &p, qint64 now) {
        ++look;
        if (look == 1) {
            p.established(now);
            QCOMPARE(p.lookDone(), Step::Disconnect);
            p.lost(now);
        } else if (look == 2) {
            QCOMPARE(p.lost(now), Step::Nothing);
        }
    });
    QCOMPARE(steps,
             (QStringList{"connect@60000", "connect@120000", "connect@180000", "disconnect@190000", "connect@240000"}));
    QCOMPARE(plan.phase(), Phase::LookingIn);
}

void TestReconnectPlan::unsavedChangesKeepTheConnection()
{
    ReconnectPlan plan = connected();
    QCOMPARE(plan.hidden(0, false), Step::Nothing);
    QCOMPARE(tickThrough(plan, 0, 5 * Second, false), QStringList());
    QCOMPARE(plan.phase(), Phase::Up);
    // Once the changes are dealt with, the connection goes.
    QCOMPARE(plan.tick(6 * Second, true), Step::Disconnect);
    QCOMPARE(plan.phase(), Phase::Resting);
    QCOMPARE(plan.dueMs(), 66 * Second);
}

void TestReconnectPlan::shownWindowConnectsAgain()
{
    ReconnectPlan plan = connected();
    plan.hidden(0, true);
    QCOMPARE(plan.shown(5 * Second), Step::Connect);
    QCOMPARE(plan.phase(), Phase::Trying);
    // The service is gone meanwhile: the attempts go on as for a lost connection.
    plan.lost(5 * Second);
    QCOMPARE(plan.phase(), Phase::Waiting);
    QCOMPARE(plan.dueMs(), 5 * Second + ReconnectPlan::pauseBefore(2));

    // Shown in the middle of a look, the connection simply stays.
    plan.hidden(10 * Second, true);
    QCOMPARE(plan.phase(), Phase::Resting);
    QCOMPARE(plan.tick(70 * Second, true), Step::Connect);
    plan.established(70 * Second);
    QCOMPARE(plan.shown(71 * Second), Step::Nothing);
    QCOMPARE(plan.phase(), Phase::Up);
    QCOMPARE(plan.lookDone(), Step::Nothing);
}

void TestReconnectPlan::newFailures_data()
{
    QTest::addColumn<QString>("before"); // null: no list seen before
    QTest::addColumn<QString>("after");
    QTest::addColumn<QStringList>("expected");

    const QString ok = goodJob("Backup", "2026-05-01T10:00:00");
    const QString failed = failedJob("Backup", "2026-05-01T11:00:00", 3);
    QTest::newRow("nothing to compare with") << QString() << jobList(failed) << QStringList();
    QTest::newRow("became a failure") << jobList(ok) << jobList(failed) << QStringList{"Backup failed (exit 3)"};
    QTest::newRow("the same failure") << jobList(failed) << jobList(failed) << QStringList();
    QTest::newRow("failed again") << jobList(failed) << jobList(failedJob("Backup", "2026-05-01T12:00:00", 4))
                                  << QStringList{"Backup failed (exit 4)"};
    QTest::newRow("succeeded") << jobList(failed) << jobList(goodJob("Backup", "2026-05-01T12:00:00")) << QStringList();
    QTest::newRow("a new job that failed")
        << jobList(ok) << jobList(ok + failedJob("Sync &amp; copy", "2026-05-01T11:00:00", 12))
        << QStringList{"Sync & copy failed (exit 12)"};
    QTest::newRow("a broken list") << jobList(ok) << jobList(failed).chopped(20) << QStringList();
}

void TestReconnectPlan::newFailures()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QStringList, expected);
    FailureWatch watch;
    if (!before.isNull())
        watch.remember(before);
    QCOMPARE(watch.newFailures(after), expected);
}

QTEST_GUILESS_MAIN(TestReconnectPlan)
#include "TestReconnectPlan.moc"
