/*
 * Tests the generator of the systemd unit text and the controller that installs, removes and stops
 * the service through a command runner. SystemdUnit is checked as pure functions: the whole unit
 * text, how the program path is written into ExecStart, and the filter for account names.
 * ServiceControl runs over a FakeCommandRunner, whose recorded calls, failing commands and
 * scripted is-active answers stand in for systemctl, with a temporary folder as the unit
 * directory. The stop cases swap the controller's sleeper for one that advances a FakeClock, so
 * waiting costs no real time and the time spent can still be measured.
 */
#include "host/ServiceControl.h"
#include "host/SystemdUnit.h"

#include "FakeClock.h"
#include "FakeCommandRunner.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

// Each private slot is one Qt Test case; a slot ending in _data supplies the rows for the slot of
// the same name without that suffix.
class TestServiceControl : public QObject
{
    Q_OBJECT

private slots:
    void unitText();
    void execPath_data();
    void execPath();
    void account_data();
    void account();
    void installWritesAReadableUnitAndReloads();
    void installRefusedByDaemonReloadLeavesNoUnit();
    void installIntoUnwritableFolderFails();
    void removeDisablesDeletesAndReloads();
    void stopWaitsWithinTheBudget_data();
    void stopWaitsWithinTheBudget();
};

// Checks the unit line by line rather than as one string, so the order of unrelated directives may
// change without breaking the test. An empty account drops User= entirely, and a relative program
// path or an account holding a line break makes text() return an empty string instead of a unit.
void TestServiceControl::unitText()
{
    const QString unit = SystemdUnit::text(QStringLiteral("/opt/vsl/VSLProSvc"), QStringLiteral("vsl"));
    // qPrintable(unit) prints the whole generated unit when this check fails, which shows what
    // went wrong.
    QVERIFY2(!unit.contains(QLatin1Char('@')), qPrintable(unit));
    const QStringList lines = unit.split(QLatin1Char('\n'));
    const qsizetype service = lines.indexOf(QStringLiteral("[Service]"));
    const qsizetype exec = lines.indexOf(QStringLiteral("ExecStart=/opt/vsl/VSLProSvc"));
    // indexOf returns -1 for a missing [Install], so exec < -1 would fail; the check therefore
    // also proves that section exists.
    QVERIFY(service >= 0 && exec > service && exec < lines.indexOf(QStringLiteral("[Install]")));
    // QStringList::value returns an empty string past the end, so a missing User line fails the
    // compare instead of reading out of range.
    QCOMPARE(lines.value(exec + 1), QStringLiteral("User=vsl"));
    // The service tells systemd when it is ready and that it lives; systemd gives any
    // account the runtime folder for the socket; a stop reaches the service alone, which
    // ends its programs itself and records how.
    const QStringList expected = {
        QStringLiteral("Description=Performs tasks autonomously and allows clients to be connected."),
        QStringLiteral("Type=notify"),
        QStringLiteral("RuntimeDirectory=vslpro"),
        QStringLiteral("WatchdogSec=60"),
        QStringLiteral("TimeoutStopSec=30"),
        QStringLiteral("KillMode=mixed"),
        QStringLiteral("WantedBy=multi-user.target"),
    };
    for (const QString &line : expected)
        QVERIFY2(lines.contains(line), qPrintable(line));
    QVERIFY(!SystemdUnit::text(QStringLiteral("/opt/vsl/VSLProSvc"), QString()).contains(QLatin1String("User=")));
    QVERIFY(SystemdUnit::text(QStringLiteral("VSLProSvc"), QString()).isEmpty());
    // A line break in the account would begin a new directive line, so text() refuses the whole
    // unit rather than writing it.
    QVERIFY(SystemdUnit::text(QStringLiteral("/opt/vsl/VSLProSvc"), QStringLiteral("x\nUser=root")).isEmpty());
}

// Each row pairs an input path with the ExecStart value expected back. A plain absolute path stays
// bare; a blank, '%', '$', quote, backslash or non-ASCII letter makes it quoted, with '%' doubled
// to '%%', '$' doubled to '$$', and '"' and '\' each escaped by a backslash. Relative, empty,
// line-break and tab paths all yield an empty string.
void TestServiceControl::execPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("exec");
    QTest::newRow("plain") << "/usr/local/bin/VSLProSvc"
                           << "/usr/local/bin/VSLProSvc";
    QTest::newRow("blank") << "/opt/Vestrel Pro/VSLProSvc"
                           << "\"/opt/Vestrel Pro/VSLProSvc\"";
    QTest::newRow("specifier") << "/opt/100%u/VSLProSvc"
                               << "\"/opt/100%%u/VSLProSvc\"";
    QTest::newRow("variable") << "/opt/$HOME/VSLProSvc"
                              << "\"/opt/$$HOME/VSLProSvc\"";
    // Without the C++ escapes the input is /opt/a"b\c and the expected value is "/opt/a\"b\\c",
    // including the outer quotes.
    QTest::newRow("quote and backslash") << "/opt/a\"b\\c"
                                         << "\"/opt/a\\\"b\\\\c\"";
    QTest::newRow("non-ASCII") << "/opt/Zürich/VSLProSvc"
                               << "\"/opt/Zürich/VSLProSvc\"";
    QTest::newRow("relative") << "bin/VSLProSvc"
                              << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("line break") << "/opt/x\nExecStartPre=/bin/evil"
                                << "";
    QTest::newRow("tab") << "/opt/x\ty"
                         << "";
}

void TestServiceControl::execPath()
{
    QFETCH(QString, path);
    QFETCH(QString, exec);
    QCOMPARE(SystemdUnit::execPath(path), exec);
}

// The rows accept letters, digits, underscore, dot and dash, including an all-digit id, and refuse
// an empty name, a blank, a leading dash, '%', a backslash and a line break.
void TestServiceControl::account_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<bool>("valid");
    QTest::newRow("name") << "vslpro" << true;
    QTest::newRow("underscore, dot, dash") << "_vsl.pro-svc" << true;
    QTest::newRow("numeric id") << "1001" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("blank") << "vsl pro" << false;
    QTest::newRow("leading dash") << "-rf" << false;
    QTest::newRow("specifier") << "%u" << false;
    QTest::newRow("windows domain") << "DOMAIN\\user" << false;
    QTest::newRow("line break") << "vsl\nUser=root" << false;
}

void TestServiceControl::account()
{
    QFETCH(QString, account);
    QFETCH(bool, valid);
    QCOMPARE(SystemdUnit::isValidAccount(account), valid);
}

// The "system" subfolder does not exist yet, so this passes only if install creates it before
// writing VSLProSvc.service there.
void TestServiceControl::installWritesAReadableUnitAndReloads()
{
    QTemporaryDir dir;
    FakeCommandRunner runner;
    ServiceControl control(runner, dir.filePath(QStringLiteral("system")));
    QVERIFY(!control.isInstalled());
    QString error;
    QVERIFY(control.install(QStringLiteral("/opt/vsl/VSLProSvc"), QString(), &error));
    QVERIFY(control.isInstalled());
    QCOMPARE(control.unitFilePath(), dir.filePath(QStringLiteral("system/VSLProSvc.service")));
    QFile unit(control.unitFilePath());
    QVERIFY(unit.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(unit.readAll()), SystemdUnit::text(QStringLiteral("/opt/vsl/VSLProSvc"), QString()));
    // Masking out group write, other write and owner execute must leave no bits set, while the
    // next check still requires the unit to be readable by everyone.
    QCOMPARE(unit.permissions() & (QFile::WriteGroup | QFile::WriteOther | QFile::ExeOwner), QFile::Permissions());
    QVERIFY(unit.permissions() & QFile::ReadOther);
    // Install runs only daemon-reload; it neither enables nor starts the unit.
    QCOMPARE(runner.calls, QStringList{"daemon-reload"});
}

// With daemon-reload failing, install must hand back the runner's error text and must not leave
// the unit file behind.
void TestServiceControl::installRefusedByDaemonReloadLeavesNoUnit()
{
    QTemporaryDir dir;
    FakeCommandRunner runner;
    runner.failing << QStringLiteral("daemon-reload");
    ServiceControl control(runner, dir.path());
    QString error;
    QVERIFY(!control.install(QStringLiteral("/opt/vsl/VSLProSvc"), QString(), &error));
    QCOMPARE(error, QStringLiteral("boom"));
    QVERIFY(!control.isInstalled());
}

// An existing regular file is passed where the unit folder should be, so writing fails before any
// systemctl command can run and the call list stays empty.
void TestServiceControl::installIntoUnwritableFolderFails()
{
    QTemporaryDir dir;
    QFile blocker(dir.filePath(QStringLiteral("file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    FakeCommandRunner runner;
    ServiceControl control(runner, blocker.fileName()); // a file where the folder should be
    QString error;
    QVERIFY(!control.install(QStringLiteral("/opt/vsl/VSLProSvc"), QString(), &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(runner.calls.isEmpty());
}

// Remove must run disable before daemon-reload and delete the file; a second remove then fails
// because no unit is left.
void TestServiceControl::removeDisablesDeletesAndReloads()
{
    QTemporaryDir dir;
    FakeCommandRunner runner;
    ServiceControl control(runner, dir.path());
    QString error;
    QVERIFY(control.install(QStringLiteral("/opt/vsl/VSLProSvc"), QString(), &error));
    // Drops the daemon-reload from install so that only the calls made by remove are compared.
    runner.calls.clear();
    QVERIFY(control.remove(&error));
    QVERIFY(!control.isInstalled());
    QCOMPARE(runner.calls, (QStringList{"disable VSLProSvc.service", "daemon-reload"}));
    QVERIFY(!control.remove(&error));
}

// Each row gives the is-active answers in order, whether stop() reports success, the exact
// diagnostics printed, and whether a no-block stop was sent; an empty answer models a failing
// systemctl. A service found deactivating is waited on without sending a stop unless it turns
// active again, and one found inactive is a failure with no stop sent.
void TestServiceControl::stopWaitsWithinTheBudget_data()
{
    QTest::addColumn<QStringList>("states");
    QTest::addColumn<bool>("stopped");
    QTest::addColumn<QString>("diagnostics");
    QTest::addColumn<bool>("stopSent");

    QTest::newRow("stops at once") << QStringList{"active", "inactive"} << true << "" << true;
    QTest::newRow("stops after a while") << QStringList{"active", "deactivating", "deactivating", "inactive"} << true
                                         << "" << true;
    // After a stop was sent, "failed" counts as stopped just like "inactive".
    QTest::newRow("ends failed") << QStringList{"activating", "failed"} << true << "" << true;
    QTest::newRow("never stops") << QStringList{"active"} << false << "Wait timed out\n" << true;
    QTest::newRow("pending, then stopped")
        << QStringList{"deactivating", "inactive"} << true << "Service stop pending...\nService stopped successfully.\n"
        << false;
    QTest::newRow("pending forever") << QStringList{"deactivating"} << false
                                     << QString("Service stop pending...\n").repeated(31) + "Service stop timed out.\n"
                                     << false;
    QTest::newRow("pending, then running again")
        << QStringList{"deactivating", "active", "inactive"} << true << "Service stop pending...\n"
        << true;
    QTest::newRow("already stopped") << QStringList{"inactive"} << false << "Service is already stopped.\n" << false;
    QTest::newRow("no systemd") << QStringList{""} << false << "systemctl is-active failed (1)\n" << false;
    QTest::newRow("systemd goes away") << QStringList{"active", ""} << false << "systemctl is-active failed (1)\n"
                                       << true;
}

// Elapsed fake time shows how long stop() would really have waited, and the final check allows at
// most one poll interval beyond StopBudgetMs.
void TestServiceControl::stopWaitsWithinTheBudget()
{
    QFETCH(QStringList, states);
    QFETCH(bool, stopped);
    QFETCH(QString, diagnostics);
    QFETCH(bool, stopSent);

    FakeClock clock;
    const qint64 begin = clock.monotonicMs();
    FakeCommandRunner runner;
    runner.states = states;
    // Several rows expect success although no unit file exists in this folder, so stop() depends
    // only on the runner.
    ServiceControl control(runner, QStringLiteral("/nonexistent"));
    control.setSleeper([&clock](int ms) { clock.advance(ms); });
    QString printed;
    QTextStream out(&printed);
    control.setDiagnostics(&out);

    QString error;
    QCOMPARE(control.stop(&error), stopped);
    QCOMPARE(printed, diagnostics);
    // A failed stop must leave a message in error, and a successful one must leave it empty.
    QCOMPARE(error.isEmpty(), stopped);
    QCOMPARE(runner.calls.contains(QStringLiteral("stop --no-block VSLProSvc.service")), stopSent);
    // However it ends, it never waits much past its budget.
    QVERIFY(clock.monotonicMs() - begin <= ServiceControl::StopBudgetMs + ServiceControl::PendingPollMs);
}

// Runs the cases under a QCoreApplication, with no GUI application object.
QTEST_GUILESS_MAIN(TestServiceControl)
#include "TestServiceControl.moc"
