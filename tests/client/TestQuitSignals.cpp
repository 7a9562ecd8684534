#include "app/QuitSignals.h"

#include <QSignalSpy>
#include <QTest>

#include <csignal>

// A signal sent to the client reaches the event loop as a request to quit, instead of
// ending the process where it stands.
class TestQuitSignals : public QObject
{
    Q_OBJECT

private slots:
    void signalBecomesQuitRequest_data();
    void signalBecomesQuitRequest();
};

void TestQuitSignals::signalBecomesQuitRequest_data()
{
    QTest::addColumn<int>("number");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGHUP") << SIGHUP;
}

void TestQuitSignals::signalBecomesQuitRequest()
{
    QFETCH(int, number);
    QuitSignals watcher;
    QSignalSpy quit(&watcher, &QuitSignals::quitRequested);
    // Only this test process gets the signal.
    QCOMPARE(::raise(number), 0);
    QVERIFY(quit.wait(2000));
    QCOMPARE(quit.first().at(0).toInt(), number);
}

QTEST_GUILESS_MAIN(TestQuitSignals)
#include "TestQuitSignals.moc"
