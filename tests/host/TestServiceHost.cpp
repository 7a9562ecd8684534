/*
 * Tests ServiceHost, the command-line front end that maps single-letter options to ServiceControl
 * actions, prints results to its out and err streams and returns an exit code. Each case builds a
 * Fixture: a FakeCommandRunner scripted with is-active answers and failing commands, a
 * ServiceControl over a temporary unit folder whose sleeper advances a FakeClock, and a host whose
 * server callback only counts its runs. The option rows check the printed text, the exact
 * systemctl calls in order and whether a unit file exists afterwards. The other cases cover the
 * written unit, running the server only under systemd, signal handling in the foreground, and that
 * the packaged unit equals the generated one.
 */
#include "host/ServiceControl.h"
#include "host/ServiceHost.h"
#include "host/ServiceNotifier.h"
#include "host/SystemdUnit.h"

#include "FakeClock.h"
#include "FakeCommandRunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>

#include <csignal>

namespace {

// Absolute program path handed to the host so that install writes a known ExecStart.
const QString Program = QStringLiteral("/opt/vsl/VSLProSvc");

// The host's help text, compared byte for byte, so any change to the help must be made here as
// well; it is printed for an unknown, empty or missing option.
const QString Usage = QStringLiteral("\nService usage: ./VSLProSvc -[i|u|s|t]\n"
                                     "(Optionally) Install by user account: -i [account] [password]\n\n"
                                     " -i Install\n"
                                     " -u Uninstall\n"
                                     " -s Start\n"
                                     " -t Terminate\n"
                                     " -m Enable manual startup\n"
                                     " -a Enable automatic startup\n"
                                     " -f Run in the foreground\n");

// Stands in for systemd's notification socket.
struct FakeNotifier : ServiceNotifier
{
    // Only counts calls; the argument passed to notifyReady is ignored.
    void notifyReady(const QString &) override { ++ready; }
    void notifyStopping() override { ++stopping; }
    int ready = 0;
    int stopping = 0;
};

// One host over a fake systemd and a temporary unit folder, with its output captured.
struct Fixture
{
    // control is built from runner and dir, and host from control, so the member order below must
    // keep dir and runner before control and control before host, just as each string comes before
    // its stream.
    Fixture() : control(runner, dir.path())
    {
        control.setSleeper([this](int ms) { clock.advance(ms); });
        host.setStreams(&outStream, &errStream);
        // Acts as a console start, so an empty argument list prints usage instead of running the
        // server.
        host.setStartedBySystemd(false);
    }

    // Prepends the program name as the first argument, so tests pass only the options.
    int run(const QStringList &arguments) { return host.run(QStringList{QStringLiteral("./VSLProSvc")} + arguments); }
    // Writes a stub unit so the host sees the service as installed; by default it holds only a
    // [Service] header.
    void installUnit(const QString &text = QStringLiteral("[Service]\n"))
    {
        QFile file(control.unitFilePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }
    // Returns an empty string when no unit file exists, so callers can compare directly against
    // the expected text.
    QString unit() const
    {
        QFile file(control.unitFilePath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    FakeClock clock;
    QTemporaryDir dir;
    FakeCommandRunner runner;
    ServiceControl control;
    int serverRuns = 0;
    int serverCode = 0;
    // Counts each run of the server and returns serverCode, so a test can tell whether the host
    // ran the server and which code it passed on.
    ServiceHost host{control, [this] {
                         ++serverRuns;
                         return serverCode;
                     }};
    QString out;
    QString err;
    QTextStream outStream{&out};
    QTextStream errStream{&err};
};

} // namespace

class TestServiceHost : public QObject
{
    Q_OBJECT

private slots:
    void options_data();
    void options();
    void installWritesTheUnit_data();
    void installWritesTheUnit();
    void installUsesTheProgramsOwnPathNotTheCurrentFolder();
    void noOptionRunsTheServerOnlyUnderSystemd();
    void foregroundRunsUntilSigterm_data();
    void foregroundRunsUntilSigterm();
    void packagedUnitMatchesTheWrittenOne();
};

// Columns: the arguments, whether a unit exists beforehand, the is-active answers, the commands
// that fail, the exit code, the out and err text, the systemctl calls in order, and whether a unit
// exists afterwards. Option letters match in either case, and a longer word such as -install
// matches none of them.
void TestServiceHost::options_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QStringList>("states");
    QTest::addColumn<QStringList>("failing");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<bool>("installedAfter");

    using L = QStringList;
    const L none;
    const QString nothing;
    const QString stopped = QStringLiteral("VSLProSvc service has been stopped\n");

    QTest::newRow("-s") << L{"-s"} << true << none << none << 0 << "VSLProSvc service has been started\n"
                        << nothing << L{"start VSLProSvc.service"} << true;
    QTest::newRow("-S upper case") << L{"-S"} << true << none << none << 0 << "VSLProSvc service has been started\n"
                                   << nothing << L{"start VSLProSvc.service"} << true;
    // A refused start exits with -4 and prints the runner's error on the line after the failure
    // message.
    QTest::newRow("-s refused") << L{"-s"} << true << none << L{"start VSLProSvc.service"} << -4 << nothing
                                << "VSLProSvc service could not start\nboom\n"
                                << L{"start VSLProSvc.service"} << true;
    QTest::newRow("-a") << L{"-a"} << true << none << none << 0 << "VSLProSvc service is set to automatic startup\n"
                        << nothing << L{"enable VSLProSvc.service"} << true;
    QTest::newRow("-m") << L{"-M"} << true << none << none << 0 << "VSLProSvc service is set to manual startup\n"
                        << nothing << L{"disable VSLProSvc.service"} << true;
    // Unlike a refused start, a refused change of startup type still exits with 0; only err shows
    // the failure.
    QTest::newRow("-m refused") << L{"-m"} << true << none << L{"disable VSLProSvc.service"} << 0 << nothing
                                << "The service startup type could not be changed: boom\n"
                                << L{"disable VSLProSvc.service"} << true;
    // -t asks is-active first, sends a no-block stop while the service is active, then polls until
    // it reads inactive.
    QTest::newRow("-t running") << L{"-t"} << true << L{"active", "inactive"} << none << 0 << stopped << nothing
                                << L{"is-active VSLProSvc.service", "stop --no-block VSLProSvc.service",
                                     "is-active VSLProSvc.service"}
                                << true;
    // The stop's own diagnostics go to out and the reason for failing goes to err, while the exit
    // code stays 0 and no stop is sent.
    QTest::newRow("-t while stopped") << L{"-t"} << true << L{"inactive"} << none << 0
                                      << "Service is already stopped.\n"
                                      << "The service could not be stopped: VSLProSvc.service is not running\n"
                                      << L{"is-active VSLProSvc.service"} << true;
    // A stop already in progress is waited on; no second stop is sent.
    QTest::newRow("-t while stopping") << L{"-t"} << true << L{"deactivating", "inactive"} << none << 0
                                       << "Service stop pending...\nService stopped successfully.\n" + stopped
                                       << nothing << L{"is-active VSLProSvc.service", "is-active VSLProSvc.service"}
                                       << true;
    QTest::newRow("-t stop refused") << L{"-t"} << true << L{"active"} << L{"stop --no-block VSLProSvc.service"} << 0
                                     << "systemctl stop failed (1)\n"
                                     << "The service could not be stopped: boom\n"
                                     << L{"is-active VSLProSvc.service", "stop --no-block VSLProSvc.service"} << true;
    // An empty answer makes is-active fail, and err is expected to read "Failed to connect to
    // bus".
    QTest::newRow("-t without systemd") << L{"-t"} << true << L{""} << none << 0 << "systemctl is-active failed (1)\n"
                                        << "The service could not be stopped: Failed to connect to bus\n"
                                        << L{"is-active VSLProSvc.service"} << true;
    QTest::newRow("-u not installed") << L{"-u"} << false << none << none << 0 << nothing
                                      << "The service VSLProSvc is not installed\n"
                                      << none << false;
    QTest::newRow("-u stopped") << L{"-u"} << true << L{"inactive"} << none << 0
                                << "VSLProSvc service has been uninstalled\n"
                                << nothing
                                << L{"is-active VSLProSvc.service", "disable VSLProSvc.service", "daemon-reload"}
                                << false;
    // Uninstall asks is-active once for itself, then stop() asks again, sends the stop and polls
    // twice, from deactivating to inactive, and only then do disable and daemon-reload run.
    QTest::newRow("-u while running") << L{"-u"} << true << L{"active", "active", "deactivating", "inactive"} << none
                                      << 0 << "VSLProSvc service has been uninstalled\n"
                                      << nothing
                                      << L{"is-active VSLProSvc.service",
                                           "is-active VSLProSvc.service",
                                           "stop --no-block VSLProSvc.service",
                                           "is-active VSLProSvc.service",
                                           "is-active VSLProSvc.service",
                                           "disable VSLProSvc.service",
                                           "daemon-reload"}
                                      << false;
    // Even when the stop cannot be sent, uninstall still disables, reloads and deletes the unit,
    // and exits with 0.
    QTest::newRow("-u, stop fails, removed all the same")
        << L{"-u"} << true << L{"active"} << L{"stop --no-block VSLProSvc.service"} << 0
        << "systemctl stop failed (1)\nVSLProSvc service has been uninstalled\n"
        << "The service could not be stopped: boom\n"
        << L{"is-active VSLProSvc.service", "is-active VSLProSvc.service", "stop --no-block VSLProSvc.service",
             "disable VSLProSvc.service", "daemon-reload"}
        << false;
    // Without systemd only the is-active probe fails; uninstall carries on and removes the unit.
    QTest::newRow("-u without systemd") << L{"-u"} << true << L{""} << none << 0
                                        << "VSLProSvc service has been uninstalled\n"
                                        << nothing
                                        << L{"is-active VSLProSvc.service", "disable VSLProSvc.service",
                                             "daemon-reload"}
                                        << false;
    // With a unit already present, -i writes nothing and runs no command.
    QTest::newRow("-i twice") << L{"-i"} << true << none << none << 0 << nothing
                              << "VSLProSvc service is already installed\n"
                              << none << true;
    // When daemon-reload is refused, install exits with -1 and leaves no unit behind.
    QTest::newRow("-i reload refused") << L{"-i"} << false << none << L{"daemon-reload"} << -1 << nothing
                                       << "VSLProSvc service could not be installed\nboom\n"
                                       << L{"daemon-reload"} << false;
    // The account is refused before any file is written or command run, and err repeats the name
    // as given, line break included.
    QTest::newRow("-i bad account") << L{"-i", "root\nExecStartPre=/bin/sh"} << false << none << none << -1 << nothing
                                    << "VSLProSvc service could not be installed\n"
                                       "not a valid account name: root\nExecStartPre=/bin/sh\n"
                                    << none << false;
    // Once the unit is written and reloaded, a refused enable still reports the service as
    // installed and exits with 0, and the unit stays.
    QTest::newRow("-i enable refused") << L{"-i"} << false << none << L{"enable VSLProSvc.service"} << 0
                                       << "VSLProSvc service has been installed\n"
                                       << "The service startup type could not be changed: boom\n"
                                       << L{"daemon-reload", "enable VSLProSvc.service"} << true;
    // -x is unknown: usage is printed with exit code 0, and the existing unit stays untouched.
    QTest::newRow("-x") << L{"-x"} << true << none << none << 0 << Usage << nothing << none << true;
    QTest::newRow("/?") << L{"/?"} << false << none << none << 0 << Usage << nothing << none << false;
    QTest::newRow("empty option") << L{""} << false << none << none << 0 << Usage << nothing << none << false;
    QTest::newRow("-install is no -i") << L{"-install"} << false << none << none << 0 << Usage << nothing << none
                                       << false;
    // With no option and no systemd the host prints usage and never runs the server.
    QTest::newRow("no option, from a console")
        << none << false << none << none << 0 << Usage << nothing << none << false;
}

void TestServiceHost::options()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, installed);
    QFETCH(QStringList, states);
    QFETCH(QStringList, failing);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QFETCH(QStringList, calls);
    QFETCH(bool, installedAfter);

    Fixture f;
    f.host.setProgramPath(Program);
    if (installed)
        f.installUnit();
    f.runner.states = states;
    // The failing column is a list, and the runner takes it as a set.
    f.runner.failing = QSet<QString>(failing.begin(), failing.end());

    QCOMPARE(f.run(arguments), exitCode);
    QCOMPARE(f.out, out);
    QCOMPARE(f.err, err);
    QCOMPARE(f.runner.calls, calls);
    QCOMPARE(f.control.isInstalled(), installedAfter);
    // No option row may start the server, whatever its outcome.
    QCOMPARE(f.serverRuns, 0);
}

// Rows vary the install arguments: the option letter in either case, an empty or a given account,
// a password that draws a warning, and extra arguments. The account column is the one expected in
// the written unit.
void TestServiceHost::installWritesTheUnit_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("err");

    QTest::newRow("as root") << QStringList{"-i"} << ""
                             << "";
    QTest::newRow("-I upper case") << QStringList{"-I"} << ""
                                   << "";
    QTest::newRow("empty account") << QStringList{"-i", ""} << ""
                                   << "";
    QTest::newRow("account") << QStringList{"-i", "vslpro"} << "vslpro"
                             << "";
    QTest::newRow("account and password")
        << QStringList{"-i", "vslpro", "secret"} << "vslpro"
        << "The password is not needed and was ignored: systemd starts the service as the account without one.\n";
    // An empty password draws no warning, and the fourth argument is ignored.
    QTest::newRow("more arguments ignored") << QStringList{"-i", "vslpro", "", "extra"} << "vslpro"
                                            << "";
}

void TestServiceHost::installWritesTheUnit()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, account);
    QFETCH(QString, err);

    Fixture f;
    f.host.setProgramPath(Program);
    QCOMPARE(f.run(arguments), 0);
    QCOMPARE(f.out, QStringLiteral("VSLProSvc service has been installed\n"));
    QCOMPARE(f.err, err);
    QCOMPARE(f.unit(), SystemdUnit::text(Program, account));
    // -i reloads and then enables, which leaves the service set to automatic startup.
    QCOMPARE(f.runner.calls, (QStringList{"daemon-reload", "enable VSLProSvc.service"}));
}

// Without setProgramPath the host uses the test binary's own absolute path; changing the current
// folder first shows the path is not built from it.
void TestServiceHost::installUsesTheProgramsOwnPathNotTheCurrentFolder()
{
    Fixture f;
    QTemporaryDir elsewhere;
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(elsewhere.path()));
    const int code = f.run({QStringLiteral("-i")});
    // Restores the folder before any check, since a failing QCOMPARE returns at once and would
    // otherwise leave it changed.
    QDir::setCurrent(before);
    QCOMPARE(code, 0);
    const QString own = QCoreApplication::applicationFilePath();
    QVERIFY(own.startsWith(QLatin1Char('/')));
    QCOMPARE(f.unit(), SystemdUnit::text(own, QString()));
    QVERIFY(!f.unit().contains(elsewhere.path()));
}

// Under systemd with no option the host runs the server once and returns its code, 3 here, yet
// still prints usage and issues no systemctl command.
void TestServiceHost::noOptionRunsTheServerOnlyUnderSystemd()
{
    Fixture f;
    f.host.setStartedBySystemd(true);
    f.serverCode = 3;
    QCOMPARE(f.run({}), 3);
    QCOMPARE(f.serverRuns, 1);
    QCOMPARE(f.out, Usage);
    QVERIFY(f.runner.calls.isEmpty());
}

// The foreground run must end in the same way for each of these signals.
void TestServiceHost::foregroundRunsUntilSigterm_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGHUP") << SIGHUP;
}

// The server callback raises the signal itself and then enters the event loop, so the host must
// turn the signal into a quit of that loop with code 0; if it does not, the timer ends the loop
// with 99 after 20 seconds.
void TestServiceHost::foregroundRunsUntilSigterm()
{
    QFETCH(int, signalNumber);

    FakeCommandRunner runner;
    QTemporaryDir dir;
    ServiceControl control(runner, dir.path());
    bool loopEnded = false;
    ServiceHost host(control, [&] {
        // Should the signal not arrive, this ends the loop with a code the test rejects.
        QTimer::singleShot(20000, [] { QCoreApplication::exit(99); });
        ::raise(signalNumber);
        const int code = QCoreApplication::exec();
        loopEnded = true;
        return code;
    });
    QString out;
    QTextStream outStream(&out);
    host.setStreams(&outStream, &outStream);
    FakeNotifier notifier;
    host.setNotifier(&notifier);
    // As a fresh service starts: an earlier stop in this process left the signal ignored.
    struct sigaction before = {};
    before.sa_handler = SIG_DFL;
    sigemptyset(&before.sa_mask);
    QCOMPARE(::sigaction(signalNumber, &before, nullptr), 0);
    // -F in upper case runs in the foreground; the checks below expect nothing printed and no
    // systemctl command issued.
    QCOMPARE(host.run({QStringLiteral("VSLProSvc"), QStringLiteral("-F")}), 0);
    QVERIFY(loopEnded);
    // systemd hears that the service is stopping while it still saves.
    QCOMPARE(notifier.stopping, 1);
    QCOMPARE(notifier.ready, 0);
    QVERIFY(out.isEmpty());
    QVERIFY(runner.calls.isEmpty());
    // The stop was asked: a repeat of it while the process exits is ignored, so it cannot
    // kill a service that has saved.
    struct sigaction after = {};
    // Installing SIG_DFL again while reading the old action both checks that the handler was
    // SIG_IGN and leaves the next data row with the default handler.
    QCOMPARE(::sigaction(signalNumber, &before, &after), 0);
    QVERIFY(after.sa_handler == SIG_IGN);
}

// VSL_PACKAGED_UNIT names the packaged unit file. The regular expression takes its ExecStart path,
// which must be absolute and end in /sbin/VSLProSvc, and the whole file must then equal text() for
// that path with no account, so the two units cannot drift apart.
void TestServiceHost::packagedUnitMatchesTheWrittenOne()
{
    QFile file(QStringLiteral(VSL_PACKAGED_UNIT));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString packaged = QString::fromUtf8(file.readAll());
    // The installed program, wherever the build was configured to install it.
    static const QRegularExpression exec(QStringLiteral("^ExecStart=(/\\S*/sbin/VSLProSvc)$"),
                                         QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = exec.match(packaged);
    QVERIFY2(match.hasMatch(), qPrintable(packaged));
    QCOMPARE(packaged, SystemdUnit::text(match.captured(1), QString()));
}

// Runs under a QCoreApplication, which exec() and applicationFilePath() above rely on.
QTEST_GUILESS_MAIN(TestServiceHost)
#include "TestServiceHost.moc"
