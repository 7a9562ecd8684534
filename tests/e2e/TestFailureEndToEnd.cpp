#include "ServiceRig.h"

#include "NotifySocket.h"
#include "ctl/ExitCode.h"

#include <QFile>
#include <QTest>

namespace {

constexpr int WaitMs = 20000;

} // namespace

// A failing use of the real service: one record with its fields for the journal, and the
// job's program for failures run with what failed in its environment.
class TestFailureEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void failureIsJournalledAndItsProgramRuns();
};

void TestFailureEndToEnd::failureIsJournalledAndItsProgramRuns()
{
    ServiceRig rig;
    NotifySocket journal(QFile::encodeName(rig.journalSocketPath()));
    QVERIFY(journal.isBound());
    const QString told = rig.path("told");
    QVERIFY(rig.writeFile("tell.sh",
                          QStringLiteral("#!/bin/sh\necho \"$VSL_JOB/$VSL_TASK/$VSL_EXIT_CODE/$VSL_REASON\" "
                                         "> '%1.part' && cat \"$VSL_OUTPUT\" >> '%1.part' && mv '%1.part' '%1'\n")
                              .arg(told)
                              .toUtf8()));
    QVERIFY(QFile::setPermissions(rig.path("tell.sh"), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    QVERIFY(
        rig.writeFile("nightly.xml",
                      QStringLiteral("<Job Name='Nightly'><Main><Enabled>true</Enabled><OnFailure>%1</OnFailure></Main>"
                                     "<TaskList><Task Type='RunProgram'><Path>/bin/sh</Path>"
                                     "<Args>-c 'echo partial; exit 3'</Args><Enabled>true</Enabled>"
                                     "<UnlimitedUse>true</UnlimitedUse></Task></TaskList></Job>\n")
                          .arg(rig.path("tell.sh"))
                          .toUtf8()));
    QVERIFY2(rig.start(), qPrintable(rig.serviceOutput()));
    QCOMPARE(rig.ctl({"create", rig.path("nightly.xml")}).code, int(ExitOk));
    QCOMPARE(rig.ctl({"start", "Nightly"}).code, int(ExitOk));

    const QByteArray record = journal.next(WaitMs);
    QVERIFY2(record.contains("\nJOB=Nightly\n"), record.constData());
    QVERIFY(record.contains("\nTASK=1\n"));
    QVERIFY(record.contains("\nEXIT_CODE=3\n"));
    QVERIFY(record.contains("\nREASON=exit code 3\n"));
    QVERIFY(record.contains("\nPRIORITY=4\n"));
    QTRY_COMPARE_WITH_TIMEOUT(rig.readFile("told"), QByteArray("Nightly/1/3/exit code 3\npartial\n"), WaitMs);
    QVERIFY(rig.terminate());
    // Once, and not as a line on the service's output besides.
    QVERIFY(journal.next(0).isEmpty());
    QVERIFY2(!rig.serviceOutput().contains(QLatin1String("failed: exit code 3")), qPrintable(rig.serviceOutput()));
}

QTEST_GUILESS_MAIN(TestFailureEndToEnd)
#include "TestFailureEndToEnd.moc"
