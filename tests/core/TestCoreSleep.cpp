/*
 * Checks how long the Core plans to wait before its next pass, reading nextPassDelayMs after
 * driving passes with onTimeOut on a FakeClock that starts at Noon. init hands the wall-clock and
 * sleep watches to the Core, so tests can emit wallClockSet and resumed to make it replan. Jobs
 * are built from the XML helpers below. start creates the single job and runs a first pass, and
 * sleepThrough advances the fake clock by the planned delay and runs the passes that come due.
 * Most expected delays are the time to a trigger's moment or to midnight, whichever comes first.
 */
#include "base/EventLog.h"
#include "core/ConnectionServer.h"
#include "core/Core.h"
#include "jobs/JobRegistry.h"
#include "jobs/JobServer.h"
#include "platform/SleepWatch.h"
#include "platform/WallClockWatch.h"
#include "triggers/TriggerBase.h"

#include "CoreFixture.h"
#include "FakeClock.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>

namespace {

// 2024-03-04 is a Monday; the fake clock starts at noon.
const QDateTime Noon(QDate(2024, 3, 4), QTime(12, 0));
// Milliseconds in an hour; ToMidnight is the twelve hours from Noon to the end of the day, the
// sleep when nothing is due sooner.
constexpr int Hour = 3'600'000;
constexpr int ToMidnight = 12 * Hour;

QString jobWith(const QString &trigger)
{
    return QStringLiteral("<Job Name='J'><Main><Enabled>true</Enabled></Main><TriggerList>%1</TriggerList>"
                          "<TaskList/></Job>")
        .arg(trigger);
}

// A countdown of whole hours that can fire any number of times.
QString countdown(int hours)
{
    return QStringLiteral("<Trigger Type='Countdown'><Enabled>true</Enabled><UnlimitedUse>true</UnlimitedUse>"
                          "<Hours>%1</Hours></Trigger>")
        .arg(hours);
}

// Every day at the given time.
QString daily(const QString &time)
{
    return QStringLiteral("<Trigger Type='ScheduleTime'><Enabled>true</Enabled><UnlimitedUse>true</UnlimitedUse>"
                          "<Mode>0</Mode><Time>%1</Time></Trigger>")
        .arg(time);
}

// A countdown in seconds, for delays shorter than an hour down to zero.
QString seconds(int value, int reUseSeconds = 0)
{
    return QStringLiteral("<Trigger Type='Countdown'><Enabled>true</Enabled><UnlimitedUse>true</UnlimitedUse>"
                          "<Seconds>%1</Seconds><ReUseTimeValue>%2</ReUseTimeValue><ReUseTimeUnit>0</ReUseTimeUnit>"
                          "</Trigger>")
        .arg(value)
        .arg(reUseSeconds);
}

void setZone(const QByteArray &zone)
{
    // tzset makes the C library read the new TZ; without it local time would stay in the old zone.
    qputenv("TZ", zone);
    ::tzset();
}

QString usage(const QString &type)
{
    // A trigger of the given usage type with a threshold of 90.
    return QStringLiteral("<Trigger Type='%1'><Enabled>true</Enabled><UnlimitedUse>true</UnlimitedUse>"
                          "<ThresholdMark>90</ThresholdMark></Trigger>")
        .arg(type);
}

} // namespace

// The service between due moments: how long it sleeps, and what wakes it early.
class TestCoreSleep : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void asleepUntilDue_data();
    void asleepUntilDue();
    void clockSetWhileAsleep_data();
    void clockSetWhileAsleep();
    void resumeFromSuspendFiresWhatRanOut();
    void clientConnectsWhileAsleep();
    void machineWatchingTriggersKeepTheHeartbeat_data();
    void machineWatchingTriggersKeepTheHeartbeat();
    void newJobEndsTheSleep();
    void countdownOfZeroDoesNotSpin_data();
    void countdownOfZeroDoesNotSpin();
    void heartbeatPassComesAtTheDueMoment();
    void zoneChangeReplansAtWakeUp_data();
    void zoneChangeReplansAtWakeUp();

private:
    // Each test creates at most one job, so index 0 is that job.
    JobServer &onlyJob() const { return *m_core->jobRegistry().job(0); }
    // Starts the service with one job (none for an empty text) and runs its first pass.
    void start(const QString &jobText);
    // Lets the planned sleep run out on the fake clock and runs the pass it ends in,
    // and the passes that follow at once.
    void sleepThrough();

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<WallClockWatch> m_clockWatch;
    std::unique_ptr<SleepWatch> m_sleepWatch;
    std::unique_ptr<Core> m_core;
};

void TestCoreSleep::init()
{
    EventLog::instance().reset();
    m_folder = std::make_unique<QTemporaryDir>();
    m_clock = std::make_unique<FakeClock>(Noon);
    m_clockWatch = std::make_unique<WallClockWatch>();
    m_sleepWatch = std::make_unique<SleepWatch>();
    m_core = CoreFixture::create(m_folder->path());
    // The watches are set before startUp, which start calls later.
    m_core->setWallClockWatch(m_clockWatch.get());
    m_core->setSleepWatch(m_sleepWatch.get());
}

void TestCoreSleep::cleanup()
{
    m_core.reset();
    m_clock.reset();
}

void TestCoreSleep::start(const QString &jobText)
{
    QVERIFY(m_core->startUp());
    // An empty text starts the service with no jobs at all.
    if (!jobText.isEmpty())
        QVERIFY(m_core->jobRegistry().create(jobText));
    // The first pass plans the first sleep, which nextPassDelayMs then reports.
    m_core->onTimeOut();
}

void TestCoreSleep::sleepThrough()
{
    m_clock->advance(m_core->nextPassDelayMs());
    m_core->onTimeOut();
    // Bounded at MaxImmediatePasses + 1 passes, so passes that keep planning no delay cannot hang
    // the test.
    for (int i = 0; i <= Core::MaxImmediatePasses && m_core->nextPassDelayMs() == 0; ++i)
        m_core->onTimeOut();
}

void TestCoreSleep::asleepUntilDue_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<int>("sleepMs");
    QTest::addColumn<QDateTime>("firedAt");
    QTest::addColumn<int>("sleepAfterMs");

    // With a daily 12:30 the window opens at 12:29:59, 1,799,000 ms after Noon; after the firing,
    // midnight is 11 h 30 min 1 s away, ToMidnight - Hour / 2 + 1000.
    QTest::newRow("no jobs: until the day is over") << QString() << ToMidnight << QDateTime() << ToMidnight;
    QTest::newRow("countdown: until it runs out, then again")
        << countdown(2) << 2 * Hour << Noon.addMSecs(2 * Hour) << 2 * Hour;
    // The window opens a second before the moment; after a firing the next moment is
    // tomorrow, but the day's end comes first.
    QTest::newRow("daily: until its window opens") << daily(QStringLiteral("12:30:00")) << Hour / 2 - 1000
                                                   << Noon.addMSecs(Hour / 2 - 1000) << ToMidnight - Hour / 2 + 1000;
}

void TestCoreSleep::asleepUntilDue()
{
    QFETCH(QString, trigger);
    QFETCH(int, sleepMs);
    QFETCH(QDateTime, firedAt);
    QFETCH(int, sleepAfterMs);

    start(trigger.isEmpty() ? QString() : jobWith(trigger));
    QCOMPARE(m_core->nextPassDelayMs(), sleepMs);
    // With only timed triggers nothing is sampled while asleep.
    QVERIFY(!m_core->isSamplingUsage());
    if (!firedAt.isValid())
        return;
    // Nothing has fired at the first pass.
    QVERIFY(!onlyJob().lastRun().isValid());

    sleepThrough();
    QCOMPARE(onlyJob().lastRun(), firedAt);
    QCOMPARE(m_core->nextPassDelayMs(), sleepAfterMs);
}

void TestCoreSleep::clockSetWhileAsleep_data()
{
    QTest::addColumn<qint64>("shiftMs");
    QTest::addColumn<bool>("fires");
    QTest::addColumn<int>("sleepMs");

    // Asleep for an hour until 13:00's window; the clock is set while it sleeps.
    QTest::newRow("forward into the window") << qint64(Hour - 500) << true << ToMidnight - Hour;
    QTest::newRow("forward past the moment") << qint64(3 * Hour) << false << ToMidnight - 3 * Hour;
    QTest::newRow("back an hour") << qint64(-Hour) << false << 2 * Hour - 1000;
}

void TestCoreSleep::clockSetWhileAsleep()
{
    QFETCH(qint64, shiftMs);
    QFETCH(bool, fires);
    QFETCH(int, sleepMs);

    start(jobWith(daily(QStringLiteral("13:00:00"))));
    QCOMPARE(m_core->nextPassDelayMs(), Hour - 1000);

    m_clock->set(Noon.addMSecs(shiftMs));
    // wallClockSet makes the Core replan without sleeping out its old delay first.
    emit m_clockWatch->wallClockSet();
    // QTRY_COMPARE runs the event loop until the new plan shows.
    QTRY_COMPARE(m_core->nextPassDelayMs(), fires ? sleepMs + 500 : sleepMs);
    QCOMPARE(onlyJob().lastRun().isValid(), fires);
}

void TestCoreSleep::resumeFromSuspendFiresWhatRanOut()
{
    start(jobWith(countdown(2)));
    QCOMPARE(m_core->nextPassDelayMs(), 2 * Hour);

    // The steady clock of the sleep stood still through an eight-hour suspend; the
    // boot-time clock and the wall clock went on.
    m_clock->advance(8 * Hour);
    emit m_sleepWatch->resumed();
    // The countdown that ran out during the suspend fires at the resume, 20:00, not at 14:00 when
    // it was due.
    QTRY_VERIFY(onlyJob().lastRun().isValid());
    QCOMPARE(onlyJob().lastRun(), Noon.addMSecs(8 * Hour));
    // The countdown then starts again from the resume, two hours once more.
    QTRY_COMPARE(m_core->nextPassDelayMs(), 2 * Hour);
}

void TestCoreSleep::clientConnectsWhileAsleep()
{
    start(jobWith(countdown(2)));
    QCOMPARE(m_core->nextPassDelayMs(), 2 * Hour);

    // A connected client switches the Core to the heartbeat and to sampling usage.
    emit m_core->server().clientConnectedChanged(true);
    QTRY_COMPARE(m_core->nextPassDelayMs(), Core::HeartbeatMs);
    QVERIFY(m_core->isSamplingUsage());

    m_clock->advance(Hour);
    emit m_core->server().clientConnectedChanged(false);
    // After the disconnect and one pass, the sleep is the hour left of the two-hour countdown.
    m_core->onTimeOut();
    QCOMPARE(m_core->nextPassDelayMs(), Hour);
    QVERIFY(!m_core->isSamplingUsage());
}

void TestCoreSleep::machineWatchingTriggersKeepTheHeartbeat_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<bool>("samples");

    // A usage trigger is sampled; a process trigger keeps the heartbeat without sampling usage.
    QTest::newRow("usage") << usage(QStringLiteral("CpuUsage")) << true;
    QTest::newRow("process") << QStringLiteral(
                                    "<Trigger Type='ProcessState'><Enabled>true</Enabled>"
                                    "<UnlimitedUse>true</UnlimitedUse><ProcessName>x</ProcessName></Trigger>")
                             << false;
}

void TestCoreSleep::machineWatchingTriggersKeepTheHeartbeat()
{
    QFETCH(QString, trigger);
    QFETCH(bool, samples);

    start(jobWith(trigger));
    QCOMPARE(m_core->nextPassDelayMs(), Core::HeartbeatMs);
    m_core->onTimeOut();
    QCOMPARE(m_core->isSamplingUsage(), samples);

    // A disabled job watches nothing.
    m_core->jobRegistry().toggle(0, -1);
    QTRY_COMPARE(m_core->nextPassDelayMs(), ToMidnight);
    QVERIFY(!m_core->isSamplingUsage());
}

void TestCoreSleep::newJobEndsTheSleep()
{
    start(QString());
    QCOMPARE(m_core->nextPassDelayMs(), ToMidnight);
    // Creating the job replans without a pass from the test.
    QVERIFY(m_core->jobRegistry().create(jobWith(countdown(1))));
    QTRY_COMPARE(m_core->nextPassDelayMs(), Hour);
}

void TestCoreSleep::countdownOfZeroDoesNotSpin_data()
{
    QTest::addColumn<bool>("connected");
    QTest::newRow("asleep") << false;
    QTest::newRow("client connected") << true;
}

void TestCoreSleep::countdownOfZeroDoesNotSpin()
{
    QFETCH(bool, connected);
    // A zero-second countdown would be due at every pass.
    start(jobWith(seconds(0)));
    if (connected)
        emit m_core->server().clientConnectedChanged(true);
    int firings = 0;
    connect(onlyJob().trigger(0), &TriggerBase::trigger, this, [&] { ++firings; });

    // A simulated second of passes, each when the one before planned it.
    int passes = 0;
    // Each step advances the fake clock by exactly the delay the pass before planned, until a
    // simulated second is spent; delays of 0 would never add up, so the passes < 100 check ends
    // the loop.
    for (qint64 spent = 0; spent < 1000; ++passes) {
        const int delay = m_core->nextPassDelayMs();
        spent += delay;
        m_clock->advance(delay);
        m_core->onTimeOut();
        QVERIFY2(passes < 100, "the passes follow each other without a pause");
    }
    // In one second, at most 1000 / MinFiringGapMs firings, and at most twice the number of
    // heartbeats that fit into it in passes.
    QVERIFY2(firings <= 1000 / TriggerBase::MinFiringGapMs, qPrintable(QString::number(firings)));
    QVERIFY2(passes <= 2 * 1000 / Core::HeartbeatMs, qPrintable(QString::number(passes)));
}

void TestCoreSleep::heartbeatPassComesAtTheDueMoment()
{
    start(jobWith(seconds(90)));
    emit m_core->server().clientConnectedChanged(true);
    QTRY_COMPARE(m_core->nextPassDelayMs(), Core::HeartbeatMs);

    // Heartbeats up to 100 ms before the countdown runs out; the next pass is at its moment.
    m_clock->advance(90'000 - 100);
    m_core->onTimeOut();
    QCOMPARE(m_core->nextPassDelayMs(), 100);
    m_clock->advance(100);
    m_core->onTimeOut();
    // At the moment itself the delay is 0, and one more pass fires the job at 12:01:30.
    QCOMPARE(m_core->nextPassDelayMs(), 0);
    m_core->onTimeOut();
    QCOMPARE(onlyJob().lastRun(), Noon.addSecs(90));
}

void TestCoreSleep::zoneChangeReplansAtWakeUp_data()
{
    QTest::addColumn<bool>("resume");
    QTest::newRow("clock set") << false;
    QTest::newRow("resume") << true;
}

void TestCoreSleep::zoneChangeReplansAtWakeUp()
{
    QFETCH(bool, resume);
    const QByteArray testZone = qgetenv("TZ");
    // Puts the test's own TZ back even when a failed check leaves the function early.
    const auto restore = qScopeGuard([&] { setZone(testZone); });
    setZone("UTC");
    // 02:00 UTC on the test day, kept as an instant so the same moment can be set again under the
    // second zone.
    const qint64 twoAm = QDateTime(QDate(2024, 3, 4), QTime(2, 0), Qt::UTC).toMSecsSinceEpoch();
    m_clock->set(QDateTime::fromMSecsSinceEpoch(twoAm));
    start(jobWith(daily(QStringLiteral("09:00:00"))));
    // In UTC the daily 09:00 window opens 7 h less a second away.
    QCOMPARE(m_core->nextPassDelayMs(), 7 * Hour - 1000);

    // 09:00 in Kolkata is 03:30 UTC.
    setZone("Asia/Kolkata");
    m_clock->set(QDateTime::fromMSecsSinceEpoch(twoAm));
    if (resume)
        emit m_sleepWatch->resumed();
    else
        emit m_clockWatch->wallClockSet();
    // The same instant is 07:30 in the new zone, so local 09:00 is 1 h 30 min away, less the
    // second before the window.
    QTRY_COMPARE(m_core->nextPassDelayMs(), 3 * Hour / 2 - 1000);
    // nextRun reports the moment itself, 03:30 UTC, not the opening of its window.
    QCOMPARE(onlyJob().nextRun().toMSecsSinceEpoch(), twoAm + 3 * Hour / 2);
}

QTEST_GUILESS_MAIN(TestCoreSleep)
#include "TestCoreSleep.moc"
