#include "platform/LogindPowerControl.h"

#include "FakeClock.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QMutex>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <sys/prctl.h>

namespace {

// Stands in for systemd-logind on a private bus. It lives on its own thread because the
// power control waits for its answer on the test's thread.
class StandInLogind : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public:
    QStringList takeCalls()
    {
        QMutexLocker lock(&m_mutex);
        return std::exchange(m_calls, {});
    }
    void setRefuse(bool refuse)
    {
        QMutexLocker lock(&m_mutex);
        m_refuse = refuse;
    }

public slots:
    // Qt delivers a call only when its signature matches a slot, so 'st' and 'b' are the only
    // signatures these slots can ever record.
    void ScheduleShutdown(const QString &type, qulonglong usec) { record(QStringLiteral("%1 %2").arg(type).arg(usec)); }
    void Suspend(bool interactive) { record(interactive ? QStringLiteral("true") : QStringLiteral("false")); }
    void Hibernate(bool interactive) { record(interactive ? QStringLiteral("true") : QStringLiteral("false")); }

private:
    void record(const QString &arguments)
    {
        // The incoming message supplies the path, interface, member and signature the client
        // actually sent, which is what the rows check.
        const QDBusMessage &call = message();
        QMutexLocker lock(&m_mutex);
        m_calls << QStringList{call.path(), call.interface(), call.member(), call.signature(), arguments}.join(
            QLatin1Char('|'));
        // The error reply takes the place of the normal answer, so the caller sees a failure
        // although the call is still recorded.
        if (m_refuse)
            sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Interactive authentication required."));
    }

    QMutex m_mutex;
    QStringList m_calls;
    bool m_refuse = false;
};

} // namespace

class TestLogindPowerControl : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init() { m_logind->takeCalls(); }
    void callsUseLogindsNamesAndTypes_data();
    void callsUseLogindsNamesAndTypes();
    void refusedCallFails_data();
    void refusedCallFails();
    void noLogindOnTheBusFails();
    void noBusFails();

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
    QThread m_thread;
    StandInLogind *m_logind = nullptr;
};

void TestLogindPowerControl::initTestCase()
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty())
        QSKIP("dbus-daemon is not installed");
    QVERIFY(m_dir.isValid());

    // A bus of our own, listening only inside the temporary folder, and gone with the test
    // even when the test dies.
    m_daemon.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_daemon.start(daemon,
                   {QStringLiteral("--session"),
                    QStringLiteral("--address=unix:path=") + m_dir.filePath(QStringLiteral("bus")),
                    QStringLiteral("--nofork"), QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
    QVERIFY(m_daemon.waitForStarted());
    // With --print-address=1 the daemon writes its address as one line to stdout; keep waiting
    // until a whole line is there, up to 20 s per wait.
    while (!m_daemon.canReadLine())
        QVERIFY2(m_daemon.waitForReadyRead(20000), "the private bus gave no address");
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    QVERIFY(!m_address.isEmpty());

    QDBusConnection server = QDBusConnection::connectToBus(m_address, QStringLiteral("stand-in"));
    QVERIFY(server.isConnected());
    m_logind = new StandInLogind;
    m_logind->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_logind, &QObject::deleteLater);
    m_thread.start();
    QVERIFY(server.registerObject(LogindPowerControl::objectPath(), m_logind, QDBusConnection::ExportAllSlots));
    QVERIFY(server.registerService(LogindPowerControl::serviceName()));
}

void TestLogindPowerControl::cleanupTestCase()
{
    QDBusConnection::disconnectFromBus(QStringLiteral("stand-in"));
    QDBusConnection::disconnectFromBus(QStringLiteral("client"));
    m_thread.quit();
    m_thread.wait();
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        // terminate asks the daemon to end; if it has not exited within 5 s it is killed.
        if (!m_daemon.waitForFinished(5000))
            m_daemon.kill();
        m_daemon.waitForFinished();
    }
}

void TestLogindPowerControl::callsUseLogindsNamesAndTypes_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<qint64>("delay");
    QTest::addColumn<QString>("expected");

    // FakeClock's start, 2024-03-04 12:00 local, in microseconds since the epoch.
    const quint64 nowUs = quint64(QDateTime(QDate(2024, 3, 4), QTime(12, 0)).toMSecsSinceEpoch()) * 1000;
    const QString prefix = QStringLiteral("/org/freedesktop/login1|org.freedesktop.login1.Manager|");
    // With FakeClock fixed, a 30 s delay must arrive as an absolute time of nowUs + 30000000
    // microseconds.
    QTest::newRow("power off in 30 s") << "shutdown" << qint64(30)
                                       << prefix +
                                              QStringLiteral("ScheduleShutdown|st|poweroff %1").arg(nowUs + 30000000);
    QTest::newRow("reboot now") << "reboot" << qint64(0)
                                << prefix + QStringLiteral("ScheduleShutdown|st|reboot %1").arg(nowUs);
    // A negative delay is expected to become exactly nowUs, never a time in the past.
    QTest::newRow("negative delay is now")
        << "shutdown" << qint64(-30) << prefix + QStringLiteral("ScheduleShutdown|st|poweroff %1").arg(nowUs);
    QTest::newRow("suspend") << "suspend" << qint64(0) << prefix + QStringLiteral("Suspend|b|false");
    QTest::newRow("hibernate") << "hibernate" << qint64(0) << prefix + QStringLiteral("Hibernate|b|false");
}

namespace {

// Maps a row's request text to a call; any text other than shutdown, reboot or suspend falls
// through to hibernate.
bool request(LogindPowerControl &power, const QString &what, qint64 delay)
{
    if (what == QLatin1String("shutdown"))
        return power.scheduleShutdown(false, delay);
    if (what == QLatin1String("reboot"))
        return power.scheduleShutdown(true, delay);
    if (what == QLatin1String("suspend"))
        return power.suspend();
    return power.hibernate();
}

} // namespace

void TestLogindPowerControl::callsUseLogindsNamesAndTypes()
{
    QFETCH(QString, request);
    QFETCH(qint64, delay);
    QFETCH(QString, expected);

    FakeClock clock;
    LogindPowerControl power(QDBusConnection::connectToBus(m_address, QStringLiteral("client")));
    power.setTimeoutMs(20000);
    // lastError is printed when the request fails, so the log says why.
    QVERIFY2(::request(power, request, delay), qPrintable(power.lastError()));
    QCOMPARE(m_logind->takeCalls(), QStringList{expected});
    QVERIFY(power.lastError().isEmpty());
}

void TestLogindPowerControl::refusedCallFails_data()
{
    QTest::addColumn<QString>("request");
    QTest::newRow("shutdown") << "shutdown";
    QTest::newRow("suspend") << "suspend";
    QTest::newRow("hibernate") << "hibernate";
}

void TestLogindPowerControl::refusedCallFails()
{
    QFETCH(QString, request);

    m_logind->setRefuse(true);
    LogindPowerControl power(QDBusConnection::connectToBus(m_address, QStringLiteral("client")));
    power.setTimeoutMs(20000);
    const bool accepted = ::request(power, request, 10);
    m_logind->setRefuse(false);
    QVERIFY(!accepted);
    QVERIFY(power.lastError().contains(QLatin1String("AccessDenied")));
    QCOMPARE(m_logind->takeCalls().size(), 1);
}

void TestLogindPowerControl::noLogindOnTheBusFails()
{
    QDBusConnection server(QStringLiteral("stand-in"));
    // With the service name released, calls addressed to logind find no owner on the bus, though
    // the object stays registered.
    QVERIFY(server.unregisterService(LogindPowerControl::serviceName()));
    LogindPowerControl power(QDBusConnection::connectToBus(m_address, QStringLiteral("client")));
    power.setTimeoutMs(20000);
    const bool accepted = power.scheduleShutdown(false, 0);
    // The name is taken back before the checks, for the same reason refusal is reset first in
    // refusedCallFails.
    QVERIFY(server.registerService(LogindPowerControl::serviceName()));
    QVERIFY(!accepted);
    QVERIFY(!power.lastError().isEmpty());
    QVERIFY(m_logind->takeCalls().isEmpty());
}

void TestLogindPowerControl::noBusFails()
{
    // A connection name that was never connected gives a disconnected QDBusConnection, and every
    // kind of request must fail on it.
    LogindPowerControl power(QDBusConnection(QStringLiteral("never connected")));
    QVERIFY(!power.scheduleShutdown(true, 5));
    QVERIFY(!power.suspend());
    QVERIFY(!power.hibernate());
    QVERIFY(!power.lastError().isEmpty());
}

QTEST_GUILESS_MAIN(TestLogindPowerControl)
#include "TestLogindPowerControl.moc"
