#include "ServiceRig.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

namespace {

constexpr int kDriverMs = 50000;
const char *const kJobName = "Backup at night";

int count(const QString &text, const QString &what)
{
    return int(text.count(what));
}

} // namespace

// A new user's first hour, end to end: the real client under a virtual X screen, driven
// only through the desktop accessibility bus as a screen reader would (desktop/first_hour.py),
// against the real service; then the service itself is asked, through the real vestrelctl,
// what the user made.
class TestFirstHour : public QObject
{
    Q_OBJECT

private slots:
    void weeklyJobMadeWithTheDefaultsKeepsRepeating();

private:
    ServiceRig m_rig;
};

void TestFirstHour::weeklyJobMadeWithTheDefaultsKeepsRepeating()
{
    QVERIFY(m_rig.isValid());
    for (const char *program : {"Xvfb", "dbus-daemon"})
        QVERIFY2(!QStandardPaths::findExecutable(QLatin1String(program)).isEmpty(),
                 qPrintable(QStringLiteral("%1 is missing: scripts/deps installs it").arg(QLatin1String(program))));
    QVERIFY2(QFile::exists(QStringLiteral("/usr/libexec/at-spi-bus-launcher")),
             "The accessibility bus is missing (Debian package at-spi2-core): scripts/deps installs it");
    QVERIFY2(m_rig.start(), qPrintable(m_rig.serviceOutput()));

    QProcess driver;
    driver.setProcessChannelMode(QProcess::MergedChannels);
    driver.setStandardInputFile(QProcess::nullDevice());
    // Debian's own Python: the accessibility bindings are a Debian package.
    driver.start(QStringLiteral(VSL_SYSTEM_PYTHON),
                 {QStringLiteral(VSL_DESKTOP_SCRIPTS "/first_hour.py"), QStringLiteral(VSL_CLIENT_PATH),
                  m_rig.runtimeDir(), m_rig.path(QStringLiteral("desktop"))});
    QVERIFY2(driver.waitForStarted(), qPrintable(driver.errorString()));
    const bool ended = driver.waitForFinished(kDriverMs);
    if (!ended) {
        // Its own group: the screen, the buses and the client end with it.
        driver.terminate();
        if (!driver.waitForFinished(10000))
            driver.kill();
        driver.waitForFinished(10000);
    }
    const QString said = QString::fromUtf8(driver.readAll());
    qInfo().noquote() << said;
    QVERIFY2(ended, "The first hour did not end in time");
    QVERIFY2(driver.exitStatus() == QProcess::NormalExit && driver.exitCode() == 0, "The first hour failed");

    // The service's own word, now that the client has let go of it.
    const ServiceRig::Result status =
        m_rig.ctl({QStringLiteral("--wait"), QStringLiteral("10"), QStringLiteral("status")});
    QVERIFY2(status.code == 0, qPrintable(status.err));
    const QString jobLine = status.out.split(QLatin1Char('\n')).filter(QLatin1String(kJobName)).value(0);
    // Enabled, and a next run to come on a weekday at 22:00.
    static const QRegularExpression repeating(QStringLiteral(R"(\byes\s+armed\s+\d{4}-\d\d-\d\d 22:00:00)"));
    QVERIFY2(repeating.match(jobLine).hasMatch(), qPrintable(status.out));
    static const QRegularExpression taskEnabled(QStringLiteral(R"(\n\s+0 RunProgram\s+yes\b)"));
    QVERIFY2(taskEnabled.match(status.out).hasMatch(), qPrintable(status.out));

    const ServiceRig::Result shown = m_rig.ctl({QStringLiteral("show"), QLatin1String(kJobName)});
    QVERIFY2(shown.code == 0, qPrintable(shown.err));
    const QString &document = shown.out;
    QCOMPARE(count(document, QStringLiteral("<Trigger ")), 1);
    QVERIFY2(document.contains(QStringLiteral("Type=\"ScheduleTime\"")) ||
                 document.contains(QStringLiteral("Type='ScheduleTime'")),
             qPrintable(document));
    for (const char *day : {"<Day1>true", "<Day2>true", "<Day3>true", "<Day4>true", "<Day5>true", "<Day6>false",
                            "<Day7>false", "<Time>22:00:00"})
        QVERIFY2(document.contains(QLatin1String(day)), day);
    QCOMPARE(count(document, QStringLiteral("<Task ")), 1);
    // The trigger and the task both run every time.
    QCOMPARE(count(document, QStringLiteral("<UnlimitedUse>true</UnlimitedUse>")), 2);
    QVERIFY2(document.contains(QStringLiteral("/bin/true")), qPrintable(document));
}

QTEST_GUILESS_MAIN(TestFirstHour)
#include "TestFirstHour.moc"
