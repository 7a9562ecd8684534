#include "NotifySocket.h"
#include "ServiceRig.h"

#include "ctl/ExitCode.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <csignal>
#include <sys/stat.h>

namespace {

QString job(const QString &name)
{
    return QStringLiteral("<Job Name=\"%1\"><Main><Enabled>true</Enabled></Main><TaskList><Task Type=\"RunProgram\">"
                          "<Path>/bin/true</Path><Enabled>true</Enabled></Task></TaskList></Job>\n")
        .arg(name);
}

} // namespace

// Runs the command once and fails the test, with what vestrelctl said, unless it succeeded.
#define CTL_OK(command)                                                                                                \
    do {                                                                                                               \
        const ServiceRig::Result result_ = (command);                                                                  \
        QVERIFY2(result_.code == ExitOk,                                                                               \
                 qPrintable(QStringLiteral("exit %1: %2").arg(result_.code).arg(result_.err)));                        \
    } while (false)

// The real service across its life: what survives a restart, SIGTERM and SIGKILL, and
// that a data folder has one service at a time.
class TestServiceLifecycle : public QObject
{
    Q_OBJECT

private slots:
    void settingsSurviveARestart();
    void sigtermSavesEverything();
    void programCutOffByTheStopIsNoSuccess_data();
    void programCutOffByTheStopIsNoSuccess();
    void theStopWaitsForWhatProgramsLeftBehind();
    void killLosesNothingAccepted();
    void secondServiceOnTheSameDataRefuses();
    void refusesADataFolderOthersMayWrite();
    void fifosInPlaceOfItsFilesDoNotHangStartUp();
    void tellsSystemdReadyAliveAndStopping();
};

void TestServiceLifecycle::settingsSurviveARestart()
{
    ServiceRig rig;
    QVERIFY(rig.start());
    const quint16 port = ServiceRig::freePort();
    rig.writeFile("password", "restart me\n");
    CTL_OK(rig.ctl({"settings", "--port", QString::number(port), "--remote", "off", "--bandwidth", "7777",
                    "--password-file", rig.path("password")}));
    QVERIFY(rig.terminate());

    QVERIFY2(rig.start(), qPrintable(rig.serviceOutput()));
    QVERIFY(rig.serviceOutput().contains(QStringLiteral("Listening on TCP port %1").arg(port)));
    const ServiceRig::Result result = rig.ctl({"settings"});
    CTL_OK(result);
    QVERIFY2(result.out.contains(QStringLiteral("TCP port:       %1").arg(port)), qPrintable(result.out));
    QVERIFY(result.out.contains(QStringLiteral("Remote access:  off")));
    QVERIFY(result.out.contains(QStringLiteral("Password:       set")));
    QVERIFY(result.out.contains(QStringLiteral("Bandwidth:      7777 kbit/s")));
}

void TestServiceLifecycle::sigtermSavesEverything()
{
    ServiceRig rig;
    QVERIFY(rig.start());
    rig.writeFile("job.xml", job("Kept").toUtf8());
    CTL_OK(rig.ctl({"create", rig.path("job.xml")}));
    CTL_OK(rig.ctl({"toggle", "Kept"}));
    // At once, before any timed save could have come.
    QVERIFY(rig.terminate());
    const QString log = QString::fromUtf8(
        rig.readFile(QStringLiteral("data/logs/%1.txt").arg(QDate::currentDate().toString(Qt::ISODate))));
    // Newest line first.
    QVERIFY2(log.section('\n', 0, 0).endsWith(QStringLiteral("\tServer Shutdown ++")), qPrintable(log));

    QVERIFY(rig.start());
    const ServiceRig::Result result = rig.ctl({"status"});
    CTL_OK(result);
    QVERIFY2(result.out.contains(QRegularExpression(QStringLiteral("0  Kept +no"))), qPrintable(result.out));
    // The day's lines came back, and the next client is told all of them.
    QVERIFY(rig.ctl({"log"}).out.contains(QStringLiteral("Server Shutdown ++")));
}

void TestServiceLifecycle::programCutOffByTheStopIsNoSuccess_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<int>("times");
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("exitCode");
    const QString dies = QStringLiteral("touch {started}; exec sleep 60");
    QTest::newRow("SIGTERM") << int(SIGTERM) << 1 << dies << 143;
    QTest::newRow("SIGINT") << int(SIGINT) << 1 << dies << 143;
    QTest::newRow("SIGHUP") << int(SIGHUP) << 1 << dies << 143;
    // The second signal comes while the program still cleans up: the wait goes on.
    QTest::newRow("SIGTERM twice") << int(SIGTERM) << 2
                                   << "trap \"sleep 1; exit 3\" TERM; touch {started}; sleep 60 & wait" << 3;
}

void TestServiceLifecycle::programCutOffByTheStopIsNoSuccess()
{
    QFETCH(int, signalNumber);
    QFETCH(int, times);
    QFETCH(QString, script);
    QFETCH(int, exitCode);
    ServiceRig rig;
    QVERIFY(rig.start());
    // Its use before succeeded.
    rig.writeFile("job.xml", QStringLiteral("<Job Name=\"Backup\"><Main><Enabled>true</Enabled></Main><TaskList>"
                                            "<Task Type=\"RunProgram\"><Path>/bin/sh</Path>"
                                            "<Args>-c '%1'</Args><Enabled>true</Enabled>"
                                            "<LastUse>2024-01-01T00:00:00</LastUse><LastExitCode>0</LastExitCode>"
                                            "<LastUseSuccess>true</LastUseSuccess></Task></TaskList></Job>\n")
                                 .arg(script.replace("{started}", rig.path("started")).toHtmlEscaped())
                                 .toUtf8());
    CTL_OK(rig.ctl({"create", rig.path("job.xml")}));
    CTL_OK(rig.ctl({"start", "Backup"}));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(rig.path("started")), 10000);
    QVERIFY(rig.terminate(signalNumber, times));

    const QStringList log =
        QString::fromUtf8(
            rig.readFile(QStringLiteral("data/logs/%1.txt").arg(QDate::currentDate().toString(Qt::ISODate))))
            .split('\n');
    // Newest line first: the program's end is recorded before the service says goodbye.
    QVERIFY(log.size() > 3);
    QVERIFY2(log.at(0).endsWith(QStringLiteral("\tServer Shutdown ++")), qPrintable(log.join('\n')));
    QVERIFY2(log.at(1).endsWith(
                 QStringLiteral("\tTask finished \u00b4RunProgram\u00b4 in \u00b4Backup\u00b4 [0x%1]").arg(exitCode, 0, 16)),
             qPrintable(log.join('\n')));
    QVERIFY2(log.at(2).endsWith(
                 QStringLiteral("\tTask \u00b4RunProgram\u00b4 in \u00b4Backup\u00b4 ended because the service stopped")),
             qPrintable(log.join('\n')));

    QVERIFY(rig.start());
    const ServiceRig::Result shown = rig.ctl({"show", "Backup"});
    CTL_OK(shown);
    QVERIFY2(shown.out.contains(QStringLiteral("<LastUseSuccess>false</LastUseSuccess>")), qPrintable(shown.out));
    QVERIFY(shown.out.contains(QStringLiteral("<LastExitCode>%1</LastExitCode>").arg(exitCode)));
}

void TestServiceLifecycle::theStopWaitsForWhatProgramsLeftBehind()
{
    ServiceRig rig;
    QVERIFY(rig.start());
    // A helper in a session of its own that needs a moment to clean up after SIGTERM,
    // while the program itself dies at once: the service may not save and leave (killing
    // the helper with it) as soon as the program has gone.
    // Its own output goes nowhere: the program's pipes close when the program ends, and a
    // shell that reports its killed child there would die of SIGPIPE before cleaning up. It
    // loops rather than waits: a wait cut short by its child's end could run into the end
    // of the script before the trap.
    rig.writeFile("helper.sh", "exec >/dev/null 2>&1\ntrap 'sleep 1; touch \"$1\"; exit 0' TERM\ntouch \"$2\"\n"
                               "while :; do sleep 0.1; done\n");
    rig.writeFile("program.sh", "setsid sh \"$(dirname \"$0\")/helper.sh\" \"$1\" \"$2\" &\nexec sleep 60\n");
    const QString arguments =
        QStringLiteral("\"%1\" \"%2\" \"%3\"").arg(rig.path("program.sh"), rig.path("cleaned"), rig.path("started"));
    rig.writeFile("job.xml", QStringLiteral("<Job Name=\"Backup\"><Main><Enabled>true</Enabled></Main><TaskList>"
                                            "<Task Type=\"RunProgram\"><Path>/bin/sh</Path><Args>%1</Args>"
                                            "<Enabled>true</Enabled></Task></TaskList></Job>\n")
                                 .arg(arguments.toHtmlEscaped())
                                 .toUtf8());
    CTL_OK(rig.ctl({"create", rig.path("job.xml")}));
    CTL_OK(rig.ctl({"start", "Backup"}));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(rig.path("started")), 10000);
    QVERIFY(rig.terminate());
    QVERIFY(QFile::exists(rig.path("cleaned")));
}

void TestServiceLifecycle::killLosesNothingAccepted()
{
    ServiceRig rig;
    QVERIFY(rig.start());
    rig.writeFile("job.xml", job("Survivor").toUtf8());
    CTL_OK(rig.ctl({"create", rig.path("job.xml")}));
    const quint16 port = ServiceRig::freePort();
    CTL_OK(rig.ctl({"settings", "--port", QString::number(port)}));
    // Wait for the save on disk, bounded; then no orderly shutdown at all.
    QTRY_VERIFY_WITH_TIMEOUT(rig.readFile("data/jobs/0000.xml").contains("Survivor") &&
                                 rig.readFile("data/settings.xml").contains(QByteArray::number(port)),
                             5000);
    rig.kill();

    QVERIFY2(rig.start(), qPrintable(rig.serviceOutput()));
    QVERIFY(rig.serviceOutput().contains(QStringLiteral("Listening on TCP port %1").arg(port)));
    const ServiceRig::Result result = rig.ctl({"status"});
    CTL_OK(result);
    QVERIFY2(result.out.contains(QStringLiteral("0  Survivor")), qPrintable(result.out));
}

void TestServiceLifecycle::secondServiceOnTheSameDataRefuses()
{
    ServiceRig rig;
    QVERIFY(rig.start());
    const ServiceRig::Result second = rig.startSecond();
    QVERIFY2(second.code != 0 && second.code != -1, qPrintable(second.out + second.err));
    QVERIFY2(second.err.contains(QStringLiteral("in use")), qPrintable(second.err));
    // The first one is not disturbed.
    CTL_OK(rig.ctl({"status"}));
    QVERIFY(rig.terminate());
}

void TestServiceLifecycle::refusesADataFolderOthersMayWrite()
{
    ServiceRig rig;
    QCOMPARE(::chmod(QFile::encodeName(rig.dataDir()).constData(), 0777), 0);
    const ServiceRig::Result refused = rig.startSecond();
    QVERIFY2(refused.code > 0, qPrintable(refused.out + refused.err));
    QVERIFY2(refused.err.contains(QStringLiteral("Data folder %1 is writable by others; fix with: chmod go-w '%1'")
                                      .arg(rig.dataDir())),
             qPrintable(refused.err));
    // Nothing was read or written.
    QVERIFY(!QFileInfo::exists(rig.dataDir() + QStringLiteral("/logs")));

    // The command it gives is the fix.
    QCOMPARE(QProcess::execute(QStringLiteral("chmod"), {QStringLiteral("go-w"), rig.dataDir()}), 0);
    QVERIFY2(rig.start(), qPrintable(rig.serviceOutput()));
}

// A FIFO opened for reading waits for a writer: start-up must not.
void TestServiceLifecycle::fifosInPlaceOfItsFilesDoNotHangStartUp()
{
    ServiceRig rig;
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    QVERIFY(QDir().mkpath(rig.dataDir() + QStringLiteral("/jobs")));
    QVERIFY(QDir().mkpath(rig.dataDir() + QStringLiteral("/logs")));
    for (const QString &name : {QStringLiteral("/jobs/0000.xml"), QStringLiteral("/logs/") + today + ".txt",
                                QStringLiteral("/logs/.") + today + ".journal"})
        QCOMPARE(::mkfifo(QFile::encodeName(rig.dataDir() + name).constData(), 0600), 0);
    QVERIFY2(rig.start(), qPrintable(rig.serviceOutput()));
    const ServiceRig::Result log = rig.ctl({"log"});
    CTL_OK(log);
    QVERIFY2(log.out.contains(QStringLiteral("Job file rejected: 0000.xml")), qPrintable(log.out));
    QVERIFY(log.out.contains(QStringLiteral("Jobs found: 1")));
    QVERIFY(rig.terminate());
}

void TestServiceLifecycle::tellsSystemdReadyAliveAndStopping()
{
    ServiceRig rig;
    NotifySocket systemd(QFile::encodeName(rig.path(QStringLiteral("notify"))));
    QVERIFY(systemd.isBound());
    rig.setServiceEnvironment(QStringLiteral("NOTIFY_SOCKET"), rig.path(QStringLiteral("notify")));
    // WatchdogSec=0.2: a keep-alive every 100 ms.
    rig.setServiceEnvironment(QStringLiteral("WATCHDOG_USEC"), QStringLiteral("200000"));
    QVERIFY(rig.start());

    const QByteArray ready = systemd.next(ServiceRig::StartTimeoutMs);
    QCOMPARE(ready, QStringLiteral("READY=1\nSTATUS=Listening on %1 and TCP port %2")
                        .arg(rig.socketPath())
                        .arg(rig.port())
                        .toUtf8());
    QCOMPARE(systemd.next(ServiceRig::StartTimeoutMs), QByteArray("WATCHDOG=1"));

    // What a task starts does not inherit the line to systemd.
    const QString envFile = rig.path(QStringLiteral("task-environment"));
    rig.writeFile("job.xml", QStringLiteral("<Job Name=\"Env\"><Main><Enabled>true</Enabled></Main><TaskList>"
                                            "<Task Type=\"RunProgram\"><Path>/bin/sh</Path>"
                                            "<Args>-c 'env &gt; %1'</Args><Enabled>true</Enabled></Task>"
                                            "</TaskList></Job>\n")
                                 .arg(envFile)
                                 .toUtf8());
    CTL_OK(rig.ctl({"create", rig.path("job.xml")}));
    CTL_OK(rig.ctl({"start", "Env"}));
    QTRY_VERIFY_WITH_TIMEOUT(rig.readFile("task-environment").contains("VSLPRO_DATA_DIR="), 10000);
    const QList<QByteArray> environment = rig.readFile("task-environment").split('\n');
    for (const QByteArray &variable : environment)
        QVERIFY2(!variable.startsWith("NOTIFY_SOCKET=") && !variable.startsWith("WATCHDOG_"), variable);

    QVERIFY(rig.terminate());
    QByteArray message;
    do {
        message = systemd.next();
    } while (message == "WATCHDOG=1" || message == "READY=1");
    QCOMPARE(message, QByteArray("STOPPING=1"));
}

QTEST_GUILESS_MAIN(TestServiceLifecycle)
#include "TestServiceLifecycle.moc"
