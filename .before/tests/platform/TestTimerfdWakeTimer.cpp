/*
 * Tests TimerfdWakeTimer by reading its descriptor back with timerfd_gettime, read and fcntl. Each
 * test owns one timer: armAt sets a one-shot absolute expiry, and destroying the timer closes the
 * descriptor.
 */
#include "platform/TimerfdWakeTimer.h"

#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <sys/timerfd.h>
#include <unistd.h>

// Only CLOCK_REALTIME timers are ever armed here: they behave like the alarm clock but
// cannot wake the machine. The alarm clock itself is only created, never armed.
class TestTimerfdWakeTimer : public QObject
{
    Q_OBJECT

private slots:
    void alarmTimerIsCreatedOrRefusedCleanly();
    void armsOneShotAtTheAbsoluteTime();
    void reArmingMovesTheTimer();
    void overdueTimeFiresAtOnce();
    void invalidTimeIsRefused();
    void destroyingClosesTheTimer();
};

void TestTimerfdWakeTimer::alarmTimerIsCreatedOrRefusedCleanly()
{
    TimerfdWakeTimer direct;
    // Creating the default timer may fail on some systems; either outcome passes when errorString
    // and armAt agree with isValid.
    if (direct.isValid()) {
        QVERIFY(direct.errorString().isEmpty());
        itimerspec current{};
        QCOMPARE(::timerfd_gettime(direct.descriptor(), &current), 0);
        // A zero it_value means the timer is disarmed.
        QCOMPARE(current.it_value.tv_sec, time_t(0)); // created disarmed
        QCOMPARE(current.it_value.tv_nsec, 0L);
    } else {
        QVERIFY(!direct.errorString().isEmpty());
        QVERIFY(!direct.armAt(QDateTime::currentDateTime().addYears(50)));
    }
    // The factory gives a usable timer or none at all.
    QCOMPARE(TimerfdWakeTimer::create() != nullptr, direct.isValid());
}

void TestTimerfdWakeTimer::armsOneShotAtTheAbsoluteTime()
{
    TimerfdWakeTimer timer(CLOCK_REALTIME);
    QVERIFY(timer.isValid());
    const QDateTime due = QDateTime::currentDateTime().addSecs(3600);
    QVERIFY(timer.armAt(due));

    itimerspec current{};
    QCOMPARE(::timerfd_gettime(timer.descriptor(), &current), 0);
    QCOMPARE(current.it_interval.tv_sec, time_t(0));
    QCOMPARE(current.it_interval.tv_nsec, 0L);
    // Remaining time in ms from seconds plus nanoseconds, compared with the wanted hour with a
    // minute of slack for a slow run.
    const qint64 remainingMs = qint64(current.it_value.tv_sec) * 1000 + current.it_value.tv_nsec / 1000000;
    const qint64 expectedMs = QDateTime::currentDateTime().msecsTo(due);
    QVERIFY2(qAbs(remainingMs - expectedMs) < 60000, qPrintable(QString::number(remainingMs)));
}

void TestTimerfdWakeTimer::reArmingMovesTheTimer()
{
    TimerfdWakeTimer timer(CLOCK_REALTIME);
    // The second armAt replaces the two-day expiry, so at most 600 s remain afterwards.
    QVERIFY(timer.armAt(QDateTime::currentDateTime().addDays(2)));
    QVERIFY(timer.armAt(QDateTime::currentDateTime().addSecs(600)));
    itimerspec current{};
    QCOMPARE(::timerfd_gettime(timer.descriptor(), &current), 0);
    QVERIFY(current.it_value.tv_sec <= 600);
    QVERIFY(current.it_value.tv_sec > 0);
}

void TestTimerfdWakeTimer::overdueTimeFiresAtOnce()
{
    // An hour-old time, the epoch and a time before the epoch must all expire at once; the last is
    // negative in epoch terms.
    const QList<QDateTime> overdue{QDateTime::currentDateTime().addSecs(-60),
                                   QDateTime::fromMSecsSinceEpoch(0, Qt::UTC),
                                   QDateTime(QDate(1960, 1, 1), QTime(0, 0), Qt::UTC)};
    for (const QDateTime &when : overdue) {
        TimerfdWakeTimer timer(CLOCK_REALTIME);
        QVERIFY(timer.armAt(when));
        quint64 expirations = 0;
        // A read that returns one expiration shows the timer has already fired.
        QCOMPARE(::read(timer.descriptor(), &expirations, sizeof expirations), ssize_t(sizeof expirations));
        QCOMPARE(expirations, quint64(1));
    }
}

void TestTimerfdWakeTimer::invalidTimeIsRefused()
{
    TimerfdWakeTimer timer(CLOCK_REALTIME);
    QVERIFY(!timer.armAt(QDateTime()));
}

void TestTimerfdWakeTimer::destroyingClosesTheTimer()
{
    int fd = -1;
    {
        TimerfdWakeTimer timer(CLOCK_REALTIME);
        QVERIFY(timer.armAt(QDateTime::currentDateTime().addSecs(3600)));
        fd = timer.descriptor();
        // F_GETFD succeeds only on an open descriptor.
        QVERIFY(::fcntl(fd, F_GETFD) != -1);
    }
    QCOMPARE(::fcntl(fd, F_GETFD), -1);
    // EBADF confirms the destructor closed the descriptor.
    QCOMPARE(errno, EBADF);
}

QTEST_GUILESS_MAIN(TestTimerfdWakeTimer)
#include "TestTimerfdWakeTimer.moc"
