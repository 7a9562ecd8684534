#include "ServiceRig.h"

#include "ctl/ExitCode.h"

#include <QDomDocument>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

namespace {

constexpr int WaitMs = 20000;

QByteArray job(const QString &name, const QString &command)
{
    return QStringLiteral("<Job Name=\"%1\"><Main><Enabled>true</Enabled></Main><TaskList><Task Type=\"RunProgram\">"
                          "<Path>/bin/sh</Path><Args>-c '%2'</Args><Enabled>true</Enabled>"
                          "<UnlimitedUse>true</UnlimitedUse></Task></TaskList></Job>\n")
        .arg(name, command)
        .toUtf8();
}

// The newest use of the job as history --json tells it; empty when there is none.
QJsonObject newest(const ServiceRig &rig, const QString &name)
{
    const ServiceRig::Result result = rig.ctl({"history", name, "--json", "-n", "1"});
    const QJsonArray uses = QJsonDocument::fromJson(result.out.toUtf8()).array();
    return result.code == ExitOk && !uses.isEmpty() ? uses.first().toObject() : QJsonObject();
}

// The job's Recent and LastUse attributes in the job list the service sends; empty when
// the job is not in it.
QStringList recentOf(const ServiceRig &rig, const QString &name)
{
    const ServiceRig::Result status = rig.ctl({"status", "--xml"});
    QDomDocument answer;
    if (status.code != ExitOk || !answer.setContent(status.out))
        return {};
    const QDomNodeList jobs = answer.elementsByTagName(QStringLiteral("Job"));
    for (int i = 0; i < jobs.size(); ++i) {
        const QDomElement job = jobs.at(i).toElement();
        if (job.attribute(QStringLiteral("Name")) == name)
            return {job.attribute(QStringLiteral("Recent")), job.attribute(QStringLiteral("LastUse"))};
    }
    return {};
}

} // namespace

#define CTL_OK(command)                                                                                                \
    do {                                                                                                               \
        const ServiceRig::Result result_ = (command);                                                                  \
        QVERIFY2(result_.code == ExitOk,                                                                               \
                 qPrintable(QStringLiteral("exit %1: %2").arg(result_.code).arg(result_.err)));                        \
    } while (false)

// The run history of the real service through vestrelctl: kept across a restart, a use
// cut short by a killed service recorded as such, and read back as a script would.
class TestHistoryEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void historySurvivesRestartAndCrash();
    void jobListTellsHowTheLastUsesEnded();
};

void TestHistoryEndToEnd::historySurvivesRestartAndCrash()
{
    ServiceRig rig;
    QVERIFY(rig.start());
    rig.writeFile("nightly.xml", job("Nightly", "echo first line; echo more; exit 3"));
    rig.writeFile("slow.xml", job("Slow", "echo begun; exec sleep 10"));
    CTL_OK(rig.ctl({"create", rig.path("nightly.xml")}));
    CTL_OK(rig.ctl({"create", rig.path("slow.xml")}));
    CTL_OK(rig.ctl({"settings", "--history-uses", "5"}));
    CTL_OK(rig.ctl({"start", "Nightly"}));
    QTRY_VERIFY_WITH_TIMEOUT(newest(rig, "Nightly")[QLatin1String("end")].isString(), WaitMs);
    CTL_OK(rig.ctl({"start", "Slow"}));
    // Its output reaches the database within a flush interval of being written.
    QTRY_VERIFY_WITH_TIMEOUT(newest(rig, "Slow")[QLatin1String("output")] == QLatin1String("begun"), WaitMs);
    rig.kill();

    QVERIFY2(rig.start(), qPrintable(rig.serviceOutput()));
    const QJsonObject slow = newest(rig, "Slow");
    QCOMPARE(slow[QLatin1String("reason")].toString(), QStringLiteral("interrupted by a crash"));
    QCOMPARE(slow[QLatin1String("success")].toBool(true), false);
    QVERIFY(!slow[QLatin1String("end")].isNull());

    // A user's script, reading the answer with nothing but the standard library.
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        QSKIP("python3 is not installed");
    const ServiceRig::Result listed = rig.ctl({"history", "Nightly", "--json", "--failed", "--since", "1d"});
    CTL_OK(listed);
    QProcess script;
    script.start(python, {QStringLiteral("-c"),
                          QStringLiteral("import json, sys\n"
                                         "uses = json.load(sys.stdin)\n"
                                         "u = uses[0]\n"
                                         "print(len(uses), u['exitCode'], u['signal'], u['success'], u['reason'],\n"
                                         "      u['output'], u['startedBy'].startswith('Start by'),\n"
                                         "      u['durationMs'] >= 0, u['start'] <= u['end'])\n")});
    QVERIFY(script.waitForStarted(WaitMs));
    script.write(listed.out.toUtf8());
    script.closeWriteChannel();
    QVERIFY(script.waitForFinished(WaitMs));
    QCOMPARE(QString::fromUtf8(script.readAllStandardOutput()).trimmed(),
             QStringLiteral("1 3 None False None first line True True True"));

    const ServiceRig::Result output = rig.ctl({"output", "Nightly"});
    CTL_OK(output);
    QCOMPARE(output.out, QStringLiteral("first line\nmore\n"));
    const ServiceRig::Result settings = rig.ctl({"settings"});
    QVERIFY2(settings.out.contains(QLatin1String("the newest 5 uses per job")), qPrintable(settings.out));
}

void TestHistoryEndToEnd::jobListTellsHowTheLastUsesEnded()
{
    ServiceRig rig;
    QVERIFY(rig.start());
    // Each use exits with the code the file holds at the time.
    const QString code = rig.path("code");
    rig.writeFile("flaky.xml", job("Flaky", QStringLiteral("exit $(cat %1)").arg(code)));
    CTL_OK(rig.ctl({"create", rig.path("flaky.xml")}));
    QCOMPARE(recentOf(rig, "Flaky"), (QStringList{QString(), QString()}));
    qint64 newestId = 0;
    for (const char *exitCode : {"0", "3", "0"}) {
        QVERIFY(rig.writeFile("code", exitCode));
        CTL_OK(rig.ctl({"start", "Flaky"}));
        QTRY_VERIFY_WITH_TIMEOUT(newest(rig, "Flaky")[QLatin1String("use")].toInteger() > newestId &&
                                     newest(rig, "Flaky")[QLatin1String("end")].isString(),
                                 WaitMs);
        newestId = newest(rig, "Flaky")[QLatin1String("use")].toInteger();
    }
    const QStringList expected{QStringLiteral("101"), QString::number(newestId)};
    QTRY_COMPARE_WITH_TIMEOUT(recentOf(rig, "Flaky"), expected, WaitMs);

    // A new start learns them from the history.
    QVERIFY(rig.terminate());
    QVERIFY2(rig.start(), qPrintable(rig.serviceOutput()));
    QCOMPARE(recentOf(rig, "Flaky"), expected);

    // Renamed, the job keeps them.
    rig.writeFile("renamed.xml", job("Renamed", QStringLiteral("exit $(cat %1)").arg(code)));
    CTL_OK(rig.ctl({"replace", rig.path("renamed.xml"), "--old-name", "Flaky"}));
    QCOMPARE(recentOf(rig, "Renamed"), expected);
    QVERIFY(recentOf(rig, "Flaky").isEmpty());

    // A use after the restart is told by the history's number for it, which goes on from
    // before the restart, as a client that asks for that use needs it.
    QVERIFY(rig.writeFile("code", "3"));
    CTL_OK(rig.ctl({"start", "Renamed"}));
    QTRY_VERIFY_WITH_TIMEOUT(newest(rig, "Renamed")[QLatin1String("use")].toInteger() > newestId &&
                                 newest(rig, "Renamed")[QLatin1String("end")].isString(),
                             WaitMs);
    newestId = newest(rig, "Renamed")[QLatin1String("use")].toInteger();
    QTRY_COMPARE_WITH_TIMEOUT(recentOf(rig, "Renamed"),
                              (QStringList{QStringLiteral("1010"), QString::number(newestId)}), WaitMs);
}

QTEST_GUILESS_MAIN(TestHistoryEndToEnd)
#include "TestHistoryEndToEnd.moc"
