/*
 * Checks the metrics file that the running service writes for node_exporter's textfile collector,
 * end to end. It turns the file on through vestrelctl, runs one failing and one succeeding job,
 * has promtool validate the file, and reads individual samples back with value(). It then checks
 * that a stop marks the service down, that a restart restores the counters, and that turning the
 * setting off removes the file for good. The steps must run in this order, because each one
 * depends on the uses and settings left by the steps before it.
 */
#include "ServiceRig.h"

#include "ctl/ExitCode.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

namespace {

constexpr int WaitMs = 20000;

// The job name a collector must keep whole in one label.
const QString kBadName = QStringLiteral("Bad \"one\"\\x");
// kBadName as it must appear inside a label value: each quote and backslash is preceded by a
// backslash, as the Prometheus text format requires.
const QString kBadLabel = QStringLiteral("job_name=\"Bad \\\"one\\\"\\\\x\"");

// Returns one enabled job whose single RunProgram task runs command through /bin/sh -c inside
// single quotes, with no use limit. xmlName goes into the attribute unescaped, so the caller must
// pass it already XML-escaped.
QByteArray job(const QString &xmlName, const QString &command)
{
    return QStringLiteral("<Job Name=\"%1\"><Main><Enabled>true</Enabled></Main><TaskList><Task Type=\"RunProgram\">"
                          "<Path>/bin/sh</Path><Args>-c '%2'</Args><Enabled>true</Enabled>"
                          "<UnlimitedUse>true</UnlimitedUse></Task></TaskList></Job>\n")
        .arg(xmlName, command)
        .toUtf8();
}

// An unreadable or missing file gives an empty string, which value() turns into NaN rather than a
// failed read.
QString read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The value of the one sample whose name and labels start the line; NaN when there is none.
double value(const QString &text, const QString &series)
{
    // The trailing space in the match keeps a series from matching a longer name, so
    // "vestrel_jobs" does not match "vestrel_jobs_x 5". The first matching line wins, and text
    // that does not parse gives 0.
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (line.startsWith(series + QLatin1Char(' ')))
            return line.mid(series.size() + 1).toDouble();
    }
    return qQNaN();
}

} // namespace

// Evaluates command once and fails the test with the exit code and stderr unless it returned
// ExitOk.
#define CTL_OK(command)                                                                                                \
    do {                                                                                                               \
        const ServiceRig::Result result_ = (command);                                                                  \
        QVERIFY2(result_.code == ExitOk,                                                                               \
                 qPrintable(QStringLiteral("exit %1: %2").arg(result_.code).arg(result_.err)));                        \
    } while (false)

// The metrics file of the real service as node_exporter's textfile collector would read it,
// checked by the real promtool.
class TestMetricsEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void metricsFileOfARealService();
};

void TestMetricsEndToEnd::metricsFileOfARealService()
{
    // Without promtool the format check cannot run, so the whole test is skipped rather than
    // failed.
    const QString promtool = QStandardPaths::findExecutable(QStringLiteral("promtool"));
    if (promtool.isEmpty())
        QSKIP("promtool is not installed (Debian package prometheus)");
    ServiceRig rig;
    QVERIFY(rig.start());
    // The folder must exist before the setting is given, because the service only writes the file
    // and does not create its folder.
    QVERIFY(QDir().mkpath(rig.path("textfile")));
    const QString metrics = rig.path("textfile/vestrel.prom");

    CTL_OK(rig.ctl({"settings", "--metrics-file", metrics}));
    const ServiceRig::Result settings = rig.ctl({"settings", "--json"});
    CTL_OK(settings);
    QCOMPARE(QJsonDocument::fromJson(settings.out.toUtf8()).object().value("metricsFile").toString(), metrics);
    // The file appears some time after the setting is accepted, not at once.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(metrics), WaitMs);

    // The &quot; entities make the job's real name equal kBadName once the XML is parsed.
    rig.writeFile("bad.xml", job(QStringLiteral("Bad &quot;one&quot;\\x"), QStringLiteral("exit 3")));
    rig.writeFile("good.xml", job(QStringLiteral("Good"), QStringLiteral("sleep 0.2")));
    CTL_OK(rig.ctl({"create", rig.path("bad.xml")}));
    CTL_OK(rig.ctl({"create", rig.path("good.xml")}));
    // The name contains a quote and a backslash, so the job is started by name explicitly.
    CTL_OK(rig.ctl({"start", "--by-name", kBadName}));
    CTL_OK(rig.ctl({"start", "Good"}));

    // arg fills %1 with the label and leaves %2, which the later .arg("failure") fills, giving
    // ...{job_name=...,task="1",result="failure"}.
    const QString badUses = QStringLiteral("vestrel_job_uses_total{%1,task=\"1\",result=\"%2\"}").arg(kBadLabel);
    const QString goodUses = QStringLiteral("vestrel_job_uses_total{job_name=\"Good\",task=\"1\",result=\"%1\"}");
    // Written after each use ends, not only at the minute.
    QTRY_VERIFY_WITH_TIMEOUT(value(read(metrics), badUses.arg("failure")) == 1 &&
                                 value(read(metrics), goodUses.arg("success")) == 1,
                             WaitMs);
    // One snapshot, so every check below reads the same contents.
    const QString text = read(metrics);

    // promtool check metrics reads the exposition from stdin. On failure its output and the file
    // text are printed together.
    QProcess check;
    check.setStandardInputFile(metrics);
    check.start(promtool, {QStringLiteral("check"), QStringLiteral("metrics")});
    QVERIFY(check.waitForFinished(WaitMs));
    QVERIFY2(check.exitStatus() == QProcess::NormalExit && check.exitCode() == 0,
             qPrintable(QString::fromUtf8(check.readAllStandardOutput() + check.readAllStandardError()) + text));

    QCOMPARE(value(text, "vestrel_up"), 1.0);
    QCOMPARE(value(text, "vestrel_jobs"), 2.0);
    QCOMPARE(value(text, QStringLiteral("vestrel_job_last_exit_code{%1,task=\"1\"}").arg(kBadLabel)), 3.0);
    QCOMPARE(value(text, "vestrel_job_last_exit_code{job_name=\"Good\",task=\"1\"}"), 0.0);
    // The success series of the failing job exists and reads 0, rather than being absent.
    QCOMPARE(value(text, badUses.arg("success")), 0.0);
    // The task ran sleep 0.2, so its duration cannot be shorter than that.
    QVERIFY(value(text, "vestrel_job_last_duration_seconds{job_name=\"Good\",task=\"1\"}") >= 0.2);
    const double goodEnd = value(text, "vestrel_job_last_use_end_timestamp_seconds{job_name=\"Good\",task=\"1\"}");
    // The Good job's last use succeeded, so its success time equals its end time.
    QCOMPARE(value(text, "vestrel_job_last_success_timestamp_seconds{job_name=\"Good\",task=\"1\"}"), goodEnd);
    QVERIFY(qAbs(goodEnd - QDateTime::currentSecsSinceEpoch()) < 600);
    // The failing job never succeeded, so it has no success-time sample at all and value() returns
    // NaN.
    QVERIFY(qIsNaN(value(text, QStringLiteral("vestrel_job_last_success_timestamp_seconds{%1,task=\"1\"}").arg(kBadLabel))));
    // This rig's client connection is gone by the time the file is read.
    QVERIFY(text.contains(QRegularExpression(QStringLiteral("\nvestrel_connected_clients [01]\n"))));
    QVERIFY(text.contains(QStringLiteral("\nvestrel_build_info{version=\"" VSL_VERSION "\"} 1\n")));
    QFileInfo info(metrics);
    // Others may read the file but not write it.
    QCOMPARE(int(info.permissions() & (QFile::ReadOther | QFile::WriteOther)), int(QFile::ReadOther));

    // A stop leaves the file saying so; the counters come back after a restart.
    QVERIFY(rig.terminate());
    // The file already shows the service as down right after terminate returns, with no wait.
    QCOMPARE(value(read(metrics), "vestrel_up"), 0.0);
    QVERIFY2(rig.start(), qPrintable(rig.serviceOutput()));
    QTRY_COMPARE_WITH_TIMEOUT(value(read(metrics), "vestrel_up"), 1.0, WaitMs);
    QCOMPARE(value(read(metrics), badUses.arg("failure")), 1.0);
    QCOMPARE(value(read(metrics), goodUses.arg("success")), 1.0);

    // Off: the file goes, and no use brings it back.
    CTL_OK(rig.ctl({"settings", "--metrics-file", ""}));
    QVERIFY(!QFile::exists(metrics));
    CTL_OK(rig.ctl({"start", "Good"}));
    // The history has the use's end before the file would have been written for it.
    const auto endedUses = [&rig] {
        int ended = 0;
        for (const QJsonValue use : QJsonDocument::fromJson(rig.ctl({"history", "Good", "--json"}).out.toUtf8()).array())
            ended += use.toObject().value(QLatin1String("end")).isString() ? 1 : 0;
        return ended;
    };
    // Two finished uses: the one from before the restart and the one just started.
    QTRY_COMPARE_WITH_TIMEOUT(endedUses(), 2, WaitMs);
    QVERIFY(!QFile::exists(metrics));
}

QTEST_GUILESS_MAIN(TestMetricsEndToEnd)
#include "TestMetricsEndToEnd.moc"
