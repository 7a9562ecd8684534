#include "platform/UseEnding.h"
#include "platform/UseProcesses.h"

#include <QList>
#include <QTest>

#include <csignal>
#include <memory>

namespace {

// Processes that never end: every signal is only written down.
class StubbornUse : public UseProcesses
{
public:
    explicit StubbornUse(QList<int> &sent) : m_sent(sent) {}
    void setLeader(qint64) override {}
    int signalAll(int signal) override
    {
        if (signal != 0)
            m_sent.push_back(signal);
        return 1;
    }

private:
    QList<int> &m_sent;
};

} // namespace

class TestUseEnding : public QObject
{
    Q_OBJECT

private slots:
    void aSecondRequestKeepsTheFirstOnesPace_data();
    void aSecondRequestKeepsTheFirstOnesPace();
};

void TestUseEnding::aSecondRequestKeepsTheFirstOnesPace_data()
{
    QTest::addColumn<int>("secondDelayMs");
    QTest::addColumn<QList<int>>("expected");
    // A program busy with its clean-up after the first SIGTERM must not get another one
    // (the service's stop after a time limit), nor have its SIGKILL put off or brought forward.
    QTest::newRow("same delay") << 60000 << QList<int>{SIGTERM};
    QTest::newRow("no delay") << 0 << QList<int>{SIGTERM};
}

void TestUseEnding::aSecondRequestKeepsTheFirstOnesPace()
{
    QFETCH(int, secondDelayMs);
    QFETCH(QList<int>, expected);
    QList<int> sent;
    UseEnding ending(std::make_unique<StubbornUse>(sent));
    ending.start(60000);
    ending.start(secondDelayMs);
    QCOMPARE(sent, expected);
    QVERIFY(!ending.isDone());
    // A kill asked for on purpose is no second request to end: it comes at once.
    ending.killNow();
    QCOMPARE(sent.back(), SIGKILL);
}

QTEST_GUILESS_MAIN(TestUseEnding)
#include "TestUseEnding.moc"
