/*
 * Tests SystemdNotifier, which reads NOTIFY_SOCKET, WATCHDOG_USEC and WATCHDOG_PID, sends
 * notification datagrams to the socket and works out a keep-alive interval. NotifySocket plays the
 * service manager: it binds the address and next() returns each datagram received, empty when none
 * is waiting. setEnvironment sets or removes the three variables, and cleanup removes all of them
 * after each test. keepAliveIntervalFor is a static calculation tested against a table, with 4242
 * given as the caller's own pid.
 */
#include "host/SystemdNotifier.h"

#include "NotifySocket.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include <climits>

namespace {

void setEnvironment(const QByteArray &socket, const QByteArray &usec, const QByteArray &pid)
{
    const auto set = [](const char *name, const QByteArray &value) {
        // A null array removes the variable; a non-null empty one sets it to "", which is why the
        // "unset" and "empty" rows differ.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    };
    set("NOTIFY_SOCKET", socket);
    set("WATCHDOG_USEC", usec);
    set("WATCHDOG_PID", pid);
}

} // namespace

class TestSystemdNotifier : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { setEnvironment({}, {}, {}); }
    void tellsReadyKeepAliveAndStopping_data();
    void tellsReadyKeepAliveAndStopping();
    void doesNothingWithoutASocket_data();
    void doesNothingWithoutASocket();
    void keepAliveInterval_data();
    void keepAliveInterval();
};

void TestSystemdNotifier::tellsReadyKeepAliveAndStopping_data()
{
    QTest::addColumn<bool>("abstract");
    QTest::newRow("path") << false;
    QTest::newRow("abstract name") << true;
}

void TestSystemdNotifier::tellsReadyKeepAliveAndStopping()
{
    QFETCH(bool, abstract);
    QTemporaryDir dir;
    // An abstract address starts with "@" and carries the pid so parallel runs do not collide;
    // otherwise a file in a temporary folder is used.
    const QByteArray address = abstract ? "@vsl-notify-test-" + QByteArray::number(::getpid())
                                        : QFile::encodeName(dir.filePath(QStringLiteral("notify")));
    NotifySocket manager(address);
    QVERIFY(manager.isBound());
    // 6000000 microseconds is 6 s, and half of that gives the 3000 ms checked below.
    setEnvironment(address, "6000000", QByteArray::number(::getpid()));

    SystemdNotifier notifier;
    QVERIFY(notifier.isActive());
    QCOMPARE(notifier.address(), address);
    // Programs started by tasks must not inherit the service's line to systemd.
    QVERIFY(!qEnvironmentVariableIsSet("NOTIFY_SOCKET"));
    QVERIFY(!qEnvironmentVariableIsSet("WATCHDOG_USEC"));
    QVERIFY(!qEnvironmentVariableIsSet("WATCHDOG_PID"));
    QCOMPARE(notifier.keepAliveIntervalMs(), 3000);
    QVERIFY(notifier.isSendingKeepAlives());

    // READY=1 and STATUS go in one datagram on separate lines, with the newline inside the status
    // text turned into a space.
    notifier.notifyReady(QStringLiteral("Listening on /run/vslpro/vslpro_srv\nand TCP port 54210"));
    QCOMPARE(manager.next(), QByteArray("READY=1\nSTATUS=Listening on /run/vslpro/vslpro_srv and TCP port 54210"));
    notifier.sendKeepAlive();
    QCOMPARE(manager.next(), QByteArray("WATCHDOG=1"));
    // Stopping also ends the keep-alives, and the empty next() shows no further datagram was sent.
    notifier.notifyStopping();
    QCOMPARE(manager.next(), QByteArray("STOPPING=1"));
    QVERIFY(!notifier.isSendingKeepAlives());
    QCOMPARE(manager.next(), QByteArray());
}

void TestSystemdNotifier::doesNothingWithoutASocket_data()
{
    QTest::addColumn<QByteArray>("socket");
    QTest::newRow("unset") << QByteArray();
    QTest::newRow("empty") << QByteArray("");
    // Each row is an address the notifier must refuse: relative, a bare "@", longer than the
    // sun_path field of a Unix socket address, or not a Unix address at all.
    QTest::newRow("relative path") << QByteArray("run/notify");
    QTest::newRow("only @") << QByteArray("@");
    QTest::newRow("longer than a socket address") << "/" + QByteArray(200, 'x');
    QTest::newRow("not an AF_UNIX address") << QByteArray("vsock:2:1234");
}

void TestSystemdNotifier::doesNothingWithoutASocket()
{
    QFETCH(QByteArray, socket);
    setEnvironment(socket, "6000000", {});
    SystemdNotifier notifier;
    QVERIFY(!notifier.isActive());
    QVERIFY(!notifier.isSendingKeepAlives());
    // Without a socket, send reports failure and the notify calls do nothing.
    QVERIFY(!notifier.send("READY=1"));
    notifier.notifyReady(QStringLiteral("ready"));
    notifier.notifyStopping();
}

void TestSystemdNotifier::keepAliveInterval_data()
{
    QTest::addColumn<QByteArray>("usec");
    QTest::addColumn<QByteArray>("pid");
    QTest::addColumn<int>("intervalMs");

    // The interval is half of WATCHDOG_USEC in milliseconds: 60000000 µs is 60000 ms, giving
    // 30000.
    QTest::newRow("half of WatchdogSec=60") << QByteArray("60000000") << QByteArray() << 30000;
    QTest::newRow("for this process") << QByteArray("60000000") << QByteArray("4242") << 30000;
    // A WATCHDOG_PID naming another process, or one that is not a number, turns keep-alives off
    // with 0.
    QTest::newRow("for another process") << QByteArray("60000000") << QByteArray("4243") << 0;
    QTest::newRow("pid not a number") << QByteArray("60000000") << QByteArray("x") << 0;
    QTest::newRow("no watchdog") << QByteArray() << QByteArray() << 0;
    QTest::newRow("zero") << QByteArray("0") << QByteArray() << 0;
    QTest::newRow("not a number") << QByteArray("60s") << QByteArray() << 0;
    QTest::newRow("negative") << QByteArray("-1000") << QByteArray() << 0;
    // 1000 µs halves to 0.5 ms, which still gives 1 rather than 0, the value that means off.
    QTest::newRow("under a millisecond") << QByteArray("1000") << QByteArray() << 1;
    // The largest unsigned 64-bit value is capped at INT_MAX, not wrapped.
    QTest::newRow("beyond a timer") << QByteArray("18446744073709551615") << QByteArray() << INT_MAX;
}

void TestSystemdNotifier::keepAliveInterval()
{
    QFETCH(QByteArray, usec);
    QFETCH(QByteArray, pid);
    QFETCH(int, intervalMs);
    QCOMPARE(SystemdNotifier::keepAliveIntervalFor(usec, pid, 4242), intervalMs);
}

QTEST_GUILESS_MAIN(TestSystemdNotifier)
#include "TestSystemdNotifier.moc"
