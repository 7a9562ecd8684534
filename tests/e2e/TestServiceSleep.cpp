#include "ServiceRig.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

namespace {

const char *const kFakeTimeLibrary = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";

// 2026-12-14 is a Monday. The service's clocks start at 09:50 and run twenty times as
// fast: its ten minutes until the moment pass in half a minute.
const QDateTime FakeStart(QDate(2026, 12, 14), QTime(9, 50), Qt::UTC);
const QDateTime Moment(QDate(2026, 12, 14), QTime(10, 0), Qt::UTC);
constexpr int SpeedUp = 20;

QByteArray weeklyJob()
{
    return "<Job Name=\"Weekly\"><Main><Enabled>true</Enabled></Main><TriggerList><Trigger Type=\"ScheduleTime\">"
           "<Enabled>true</Enabled><UnlimitedUse>true</UnlimitedUse><Mode>0</Mode><Time>10:00:00</Time>"
           "<Day1>true</Day1></Trigger></TriggerList><TaskList/></Job>\n";
}

QDateTime lastTriggerEvent(const QByteArray &document)
{
    static const QRegularExpression pattern(QStringLiteral("<LastTriggerEvent>([^<]+)</LastTriggerEvent>"));
    const QRegularExpressionMatch match = pattern.match(QString::fromUtf8(document));
    if (!match.hasMatch())
        return QDateTime();
    QDateTime value = QDateTime::fromString(match.captured(1), Qt::ISODate);
    value.setTimeSpec(Qt::UTC);
    return value;
}

} // namespace

// The real service asleep between due moments, under a wall clock shifted and sped up
// by libfaketime: it must still wake in time for a weekly moment.
class TestServiceSleep : public QObject
{
    Q_OBJECT

private slots:
    void weeklyMomentFiresAfterATenMinuteSleep();
};

void TestServiceSleep::weeklyMomentFiresAfterATenMinuteSleep()
{
    if (!QFile::exists(QString::fromLatin1(kFakeTimeLibrary)))
        QSKIP("libfaketime is not installed (scripts/deps installs it)");

    ServiceRig rig;
    QVERIFY(rig.isValid());
    QVERIFY(rig.writeSettings(ServiceRig::freePort()));
    QVERIFY(QDir().mkpath(rig.path(QStringLiteral("data/jobs"))));
    QVERIFY(rig.writeFile(QStringLiteral("data/jobs/0000.xml"), weeklyJob()));
    rig.setServiceEnvironment(QStringLiteral("TZ"), QStringLiteral("UTC"));
    rig.setServiceEnvironment(QStringLiteral("LD_PRELOAD"), QString::fromLatin1(kFakeTimeLibrary));
    // A service built with AddressSanitizer refuses to start when another library is
    // loaded before the sanitizer's runtime; the preloaded clock is harmless to it.
    QString sanitizerOptions = qEnvironmentVariable("ASAN_OPTIONS");
    if (!sanitizerOptions.isEmpty())
        sanitizerOptions += QLatin1Char(':');
    rig.setServiceEnvironment(QStringLiteral("ASAN_OPTIONS"), sanitizerOptions + QStringLiteral("verify_asan_link_order=0"));
    rig.setServiceEnvironment(QStringLiteral("FAKETIME"),
                              QStringLiteral("@%1 x%2").arg(FakeStart.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")))
                                  .arg(SpeedUp));
    QVERIFY(rig.start());

    // Ten minutes of the service's time are 30 s here; a minute more is plenty of slack
    // on a busy machine, and the moment itself is checked on the service's own clock.
    const QString jobFile = QStringLiteral("data/jobs/0000.xml");
    QTRY_VERIFY_WITH_TIMEOUT(lastTriggerEvent(rig.readFile(jobFile)).isValid(), 90'000);
    const QDateTime fired = lastTriggerEvent(rig.readFile(jobFile));
    QVERIFY2(fired >= Moment.addSecs(-1) && fired <= Moment.addSecs(2), qPrintable(fired.toString(Qt::ISODate)));
    QVERIFY(rig.terminate());
}

QTEST_GUILESS_MAIN(TestServiceSleep)
#include "TestServiceSleep.moc"
