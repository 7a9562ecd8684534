#include "host/SignalWatcher.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <csignal>

// Signals are only ever raised at this test's own process, with a watcher installed.
class TestSignalWatcher : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void signalQuitsTheLoop_data();
    void signalQuitsTheLoop();
    void signalBeforeTheLoopRunsIsNotLost();
    void secondWatcherStaysInactive();
    void handlerAfterTheWatcher_data();
    void handlerAfterTheWatcher();
    void inheritedIgnoreStays();
};

namespace {

int g_previousHits = 0;
void previousHandler(int)
{
    ++g_previousHits;
}

// Runs the event loop; a watcher that fails leaves it to the guard, whose code the tests reject.
int runLoop()
{
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(20000);
    return QCoreApplication::exec();
}

} // namespace

// A watcher that saw a stop leaves the signals ignored for the rest of the process; each
// test starts as a fresh service would.
void TestSignalWatcher::cleanup()
{
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP})
        ::signal(signalNumber, SIG_DFL);
}

void TestSignalWatcher::signalQuitsTheLoop_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGHUP") << SIGHUP;
}

void TestSignalWatcher::signalQuitsTheLoop()
{
    QFETCH(int, signalNumber);
    SignalWatcher watcher;
    QVERIFY(watcher.isActive());
    QSignalSpy spy(&watcher, &SignalWatcher::signalReceived);
    QTimer::singleShot(0, [signalNumber] { ::raise(signalNumber); });
    QCOMPARE(runLoop(), 0);
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), signalNumber);
}

void TestSignalWatcher::signalBeforeTheLoopRunsIsNotLost()
{
    SignalWatcher watcher;
    QSignalSpy spy(&watcher, &SignalWatcher::signalReceived);
    ::raise(SIGTERM);
    ::raise(SIGTERM);
    QCOMPARE(runLoop(), 0);
    QCOMPARE(spy.size(), 2);
}

void TestSignalWatcher::secondWatcherStaysInactive()
{
    SignalWatcher first;
    QVERIFY(first.isActive());
    {
        SignalWatcher second;
        QVERIFY(!second.isActive());
    }
    // The first one still works after the second has gone.
    QSignalSpy spy(&first, &SignalWatcher::signalReceived);
    ::raise(SIGINT);
    QCOMPARE(runLoop(), 0);
    QCOMPARE(spy.size(), 1);
}

void TestSignalWatcher::handlerAfterTheWatcher_data()
{
    QTest::addColumn<bool>("stopAsked");
    QTest::addColumn<int>("hits");
    // Nothing was asked: whatever was there before is back.
    QTest::newRow("no stop asked") << false << 1;
    // A stop was asked: a repeat while the process exits must neither count nor, as the
    // default would, kill.
    QTest::newRow("stop asked") << true << 0;
}

void TestSignalWatcher::handlerAfterTheWatcher()
{
    QFETCH(bool, stopAsked);
    QFETCH(int, hits);
    struct sigaction own = {};
    own.sa_handler = previousHandler;
    sigemptyset(&own.sa_mask);
    struct sigaction saved = {};
    QCOMPARE(::sigaction(SIGTERM, &own, &saved), 0);
    {
        SignalWatcher watcher;
        QVERIFY(watcher.isActive());
        if (stopAsked) {
            ::raise(SIGTERM);
            QCOMPARE(runLoop(), 0);
        }
    }
    g_previousHits = 0;
    ::raise(SIGTERM);
    QCOMPARE(g_previousHits, hits);
    struct sigaction after = {};
    QCOMPARE(::sigaction(SIGTERM, &saved, &after), 0);
    QVERIFY(after.sa_handler == (stopAsked ? SIG_IGN : previousHandler));
}

void TestSignalWatcher::inheritedIgnoreStays()
{
    // As nohup leaves it; SIGTERM is a stop all the same.
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction saved = {};
    QCOMPARE(::sigaction(SIGHUP, &ignore, &saved), 0);
    {
        SignalWatcher watcher;
        QVERIFY(watcher.isActive());
        QSignalSpy spy(&watcher, &SignalWatcher::signalReceived);
        ::raise(SIGHUP);
        ::raise(SIGTERM);
        QCOMPARE(runLoop(), 0);
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), SIGTERM);
    }
    struct sigaction after = {};
    QCOMPARE(::sigaction(SIGHUP, &saved, &after), 0);
    QVERIFY(after.sa_handler == SIG_IGN);
}

QTEST_GUILESS_MAIN(TestSignalWatcher)
#include "TestSignalWatcher.moc"
