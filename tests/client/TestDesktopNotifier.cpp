#include "desktop/DesktopNotifier.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/prctl.h>

namespace {

// Stands in for the desktop's notification service on a private bus: records each Notify
// call and answers with a new id, as a desktop would.
class StandInNotifications : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // One recorded Notify call; the icon argument is not kept.
    struct Call
    {
        QString appName;
        uint replacesId = 0;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int timeout = 0;
    };
    QList<Call> calls;
    // Notify increments before returning, so ids start at 41; a test compares the id reported by
    // shown with lastId to see that the service's answer was passed on.
    uint lastId = 40;

public slots:
    // Exported as a D-Bus method by ExportAllSlots in initTestCase; its argument list has to match
    // the interface's Notify signature for the call to reach it.
    uint Notify(const QString &appName, uint replacesId, const QString & /*icon*/, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int timeout)
    {
        calls.append({appName, replacesId, summary, body, actions, hints, timeout});
        return ++lastId;
    }
};

} // namespace

// The desktop notifier against a real session bus of the test's own, with a stand-in for
// the notification service: the calls and signals are the real interface's.
class TestDesktopNotifier : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void notifyCarriesPlainTextAndTheAction();
    void actionTellsTheJob_data();
    void actionTellsTheJob();
    void withoutServiceItIsNotShown_data();
    void withoutServiceItIsNotShown();

private:
    void emitSignal(const QString &name, const QVariantList &arguments);

    // Holds the daemon's configuration and its listening socket; the "none" path in it is never
    // created, which gives an address nobody listens on.
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
    // Lives as long as the test object, so its recorded calls pile up across tests unless a test
    // clears them.
    StandInNotifications m_service;
};

void TestDesktopNotifier::initTestCase()
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    // Without a dbus-daemon binary the whole test case is skipped rather than failed.
    if (daemon.isEmpty())
        QSKIP("dbus-daemon is not installed");
    QVERIFY(m_dir.isValid());
    // Gone with the test even when the test dies.
    m_daemon.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // A session bus of the daemon's own configuration, but without the desktop's service
    // files: a notification service installed on the machine must not be started by it.
    QFile config(m_dir.filePath(QStringLiteral("session.conf")));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                                "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                "<busconfig><type>session</type><listen>unix:path=%1</listen>"
                                "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
                     .arg(m_dir.filePath(QStringLiteral("bus")))
                     .toUtf8());
    config.close();
    // --nofork keeps the daemon as this QProcess's own child so terminate reaches it, and
    // --print-address=1 writes the bus address to standard output, read just below.
    m_daemon.start(daemon, {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
                            QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
    QVERIFY(m_daemon.waitForStarted());
    // Loops until a whole line is buffered, since the address may arrive in pieces; each wait
    // allows 20 s.
    while (!m_daemon.canReadLine())
        QVERIFY2(m_daemon.waitForReadyRead(20000), "the private bus gave no address");
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    QVERIFY(!m_address.isEmpty());

    // A named connection, so cleanupTestCase, emitSignal and withoutServiceItIsNotShown can reach
    // it again by that name.
    QDBusConnection server = QDBusConnection::connectToBus(m_address, QStringLiteral("stand-in"));
    QVERIFY(server.isConnected());
    QVERIFY(server.registerObject(DesktopNotifier::objectPath(), &m_service, QDBusConnection::ExportAllSlots));
    QVERIFY(server.registerService(DesktopNotifier::serviceName()));
}

void TestDesktopNotifier::cleanupTestCase()
{
    // Connections are dropped before the daemon is stopped.
    QDBusConnection::disconnectFromBus(QStringLiteral("stand-in"));
    QDBusConnection::disconnectFromBus(QStringLiteral("client"));
    if (m_daemon.state() != QProcess::NotRunning) {
        // Asks the daemon to stop first; after 5 s without exit it is killed, then waited on
        // without a limit.
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000))
            m_daemon.kill();
        m_daemon.waitForFinished();
    }
}

// Sends a signal as if the notification service had emitted it. A failing QVERIFY here only
// returns from this helper; the test is still marked failed.
void TestDesktopNotifier::emitSignal(const QString &name, const QVariantList &arguments)
{
    QDBusMessage signal =
        QDBusMessage::createSignal(DesktopNotifier::objectPath(), DesktopNotifier::interfaceName(), name);
    signal.setArguments(arguments);
    QVERIFY(QDBusConnection(QStringLiteral("stand-in")).send(signal));
}

void TestDesktopNotifier::notifyCarriesPlainTextAndTheAction()
{
    m_service.calls.clear();
    DesktopNotifier notifier(QDBusConnection::connectToBus(m_address, QStringLiteral("client")));
    QSignalSpy shown(&notifier, &DesktopNotifier::shown);
    QSignalSpy notShown(&notifier, &DesktopNotifier::notShown);
    // Markup-like text in all three arguments shows which of them the notifier escapes.
    notifier.show(QStringLiteral("Back<up> failed"), QStringLiteral("exit code 3 & \"more\" <b>x</b>\nRun program"),
                  QStringLiteral("Back<up>"));
    QVERIFY(shown.wait(10000));
    QCOMPARE(notShown.size(), 0);
    QCOMPARE(shown.at(0).at(0).toUInt(), m_service.lastId);

    QCOMPARE(m_service.calls.size(), 1);
    const StandInNotifications::Call &call = m_service.calls.at(0);
    QCOMPARE(call.appName, DesktopNotifier::appName());
    QCOMPARE(call.replacesId, 0u);
    // The summary arrives unchanged, angle brackets included.
    QCOMPARE(call.summary, QStringLiteral("Back<up> failed"));
    // In the body &, < and > become entities while quotes and the line break pass through; <b>
    // arrives as &lt;b&gt;.
    QCOMPARE(call.body, QStringLiteral("exit code 3 &amp; \"more\" &lt;b&gt;x&lt;/b&gt;\nRun program"));
    // Pairs of key and label; the history action among them.
    QCOMPARE(call.actions.size() % 2, 0);
    const qsizetype history = call.actions.indexOf(DesktopNotifier::historyAction());
    // An even index puts the history key in a key position, so its label is the entry right after.
    QVERIFY(history >= 0 && history % 2 == 0);
    QCOMPARE(call.actions.at(history + 1), QStringLiteral("Show history"));
    QCOMPARE(call.hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("VestrelPro"));
    // -1 leaves the expiry to the service's own default.
    QCOMPARE(call.timeout, -1);
}

void TestDesktopNotifier::actionTellsTheJob_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("closedFirst");
    QTest::addColumn<bool>("told");

    // The history action and the default action, a click on the notification, both report; any
    // other key does not, and after the notification was closed even the history action is
    // ignored.
    QTest::newRow("show history") << "history" << false << true;
    QTest::newRow("click on the notification") << "default" << false << true;
    QTest::newRow("another action") << "dismiss" << false << false;
    QTest::newRow("after it was closed") << "history" << true << false;
}

void TestDesktopNotifier::actionTellsTheJob()
{
    QFETCH(QString, action);
    QFETCH(bool, closedFirst);
    QFETCH(bool, told);

    DesktopNotifier notifier(QDBusConnection::connectToBus(m_address, QStringLiteral("client")));
    QSignalSpy shown(&notifier, &DesktopNotifier::shown);
    QSignalSpy history(&notifier, &DesktopNotifier::historyRequested);
    notifier.show(QStringLiteral("Backup failed"), QStringLiteral("exit code 3"), QStringLiteral("Backup"));
    QVERIFY(shown.wait(10000));
    const uint id = shown.at(0).at(0).toUInt();
    // Another client's notification: not ours to act on.
    emitSignal(QStringLiteral("ActionInvoked"), {id + 1000, QStringLiteral("history")});
    if (closedFirst)
        emitSignal(QStringLiteral("NotificationClosed"), {id, 2u});
    emitSignal(QStringLiteral("ActionInvoked"), {id, action});
    if (told) {
        QVERIFY(history.wait(10000));
        QCOMPARE(history.size(), 1);
        // The job name given to show comes back with the request.
        QCOMPARE(history.at(0).at(0).toString(), QStringLiteral("Backup"));
    } else {
        // A signal that makes a round trip after the action: by then the action has arrived.
        QSignalSpy later(&notifier, &DesktopNotifier::shown);
        notifier.show(QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z"));
        QVERIFY(later.wait(10000));
        QCOMPARE(history.size(), 0);
    }
}

void TestDesktopNotifier::withoutServiceItIsNotShown_data()
{
    QTest::addColumn<bool>("bus");
    // With a bus, the name is released so Notify has no one to reach; without one, the address
    // points at a socket that was never created.
    QTest::newRow("nobody owns the name") << true;
    QTest::newRow("no session bus") << false;
}

void TestDesktopNotifier::withoutServiceItIsNotShown()
{
    QFETCH(bool, bus);

    QDBusConnection stand(QStringLiteral("stand-in"));
    if (bus)
        QVERIFY(stand.unregisterService(DesktopNotifier::serviceName()));
    const QDBusConnection connection =
        bus ? QDBusConnection::connectToBus(m_address, QStringLiteral("client"))
            : QDBusConnection::connectToBus(QStringLiteral("unix:path=") + m_dir.filePath(QStringLiteral("none")),
                                            QStringLiteral("nowhere"));
    // Confirms each row builds the failure it is meant to: the "nowhere" connection must not
    // connect.
    QCOMPARE(connection.isConnected(), bus);
    const qsizetype before = m_service.calls.size();
    DesktopNotifier notifier(connection);
    QSignalSpy shown(&notifier, &DesktopNotifier::shown);
    QSignalSpy notShown(&notifier, &DesktopNotifier::notShown);
    notifier.show(QStringLiteral("Backup failed"), QStringLiteral("exit <3>"), QStringLiteral("Backup"));
    // Held rather than verified at once, so the steps below still run when it failed.
    const bool failed = notShown.wait(10000);
    // Taken back before any check can end the test, so later tests still find the service.
    if (bus)
        QVERIFY(stand.registerService(DesktopNotifier::serviceName()));
    QDBusConnection::disconnectFromBus(QStringLiteral("nowhere"));
    QVERIFY(failed);
    QCOMPARE(shown.size(), 0);
    QCOMPARE(m_service.calls.size(), before);
    // Handed back as it came, for a tray message that shows plain text.
    QCOMPARE(notShown.at(0), (QVariantList{"Backup failed", "exit <3>", "Backup"}));
}

QTEST_GUILESS_MAIN(TestDesktopNotifier)
#include "TestDesktopNotifier.moc"
