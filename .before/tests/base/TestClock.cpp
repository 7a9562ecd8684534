#include "base/Clock.h"

#include <QTest>

#include <ctime>

namespace {

qint64 bootTimeMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

} // namespace

class TestClock : public QObject
{
    Q_OBJECT

private slots:
    // Countdowns, re-use pauses and hold times measure with this clock: it must go on while
    // the machine is suspended, as the boot-time clock does and the monotonic one does not.
    void steadyClockCountsTimeInSuspend()
    {
        const qint64 before = bootTimeMs();
        const qint64 value = Clock::current().monotonicMs();
        const qint64 after = bootTimeMs();
        QVERIFY2(before <= value && value <= after,
                 qPrintable(QStringLiteral("%1 <= %2 <= %3").arg(before).arg(value).arg(after)));
    }
};

QTEST_GUILESS_MAIN(TestClock)
#include "TestClock.moc"
