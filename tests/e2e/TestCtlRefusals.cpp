#include "ServiceRig.h"

#include "common/FrameCodec.h"
#include "ctl/ExitCode.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHostInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QTest>

#include <memory>

#include <pwd.h>
#include <unistd.h>

// What vestrelctl hears when the real service turns it away, how --wait gets a script
// through a service that another client holds, and the window of the usage figures.
class TestCtlRefusals : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void occupiedNamesWhoAndSinceWhen();
    void waitGetsThroughOnceTheSlotIsFree();
    void waitGivesUpWithTheOccupiedCode();
    void remoteRefusalsSayWhy_data();
    void remoteRefusalsSayWhy();
    void statusStatesTheWindowOfItsFigures();

private:
    // Holds the one client slot on the local socket as a client that says who it is.
    std::unique_ptr<QLocalSocket> holdSlot();
    QString file(const QString &name, const QString &text)
    {
        m_rig->writeFile(name, text.toUtf8());
        return m_rig->path(name);
    }
    QStringList tcp() const { return {"--host", "127.0.0.1", "--port", QString::number(m_rig->port())}; }

    std::unique_ptr<ServiceRig> m_rig;
};

void TestCtlRefusals::initTestCase()
{
    m_rig = std::make_unique<ServiceRig>();
    QVERIFY(m_rig->isValid());
    QVERIFY2(m_rig->start(), qPrintable(m_rig->serviceOutput()));
}

void TestCtlRefusals::cleanupTestCase()
{
    if (m_rig)
        QVERIFY(m_rig->terminate());
}

std::unique_ptr<QLocalSocket> TestCtlRefusals::holdSlot()
{
    // The client before may still be on its way out: then the service says "Occupied".
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 5000) {
        auto holder = std::make_unique<QLocalSocket>();
        holder->connectToServer(m_rig->socketPath());
        if (!holder->waitForConnected(5000))
            return nullptr;
        holder->write(FrameCodec::encode(
            QStringLiteral("<Request Type='ClientInfo' User='hold&apos;er' Host='desk' Program='Holder'/>")));
        holder->write(FrameCodec::encode(QStringLiteral("<Request Type='Settings'/>")));
        // The answer shows that the service has taken us in and knows who we are.
        FrameCodec codec;
        while (!codec.hasMessage() && waited.elapsed() < 5000) {
            holder->waitForReadyRead(50);
            if (!codec.feed(holder->readAll()))
                return nullptr;
        }
        if (codec.hasMessage() && codec.takeMessage().contains(QLatin1String("Type='Settings'")))
            return holder;
        QTest::qWait(50);
    }
    return nullptr;
}

void TestCtlRefusals::occupiedNamesWhoAndSinceWhen()
{
    const QString password = file("password", "secret\n");
    QCOMPARE(m_rig->ctl({"settings", "--password-file", password}).code, int(ExitOk));
    const QDateTime before = QDateTime::currentDateTime();
    std::unique_ptr<QLocalSocket> holder = holdSlot();
    QVERIFY(holder);

    // The account comes from the socket, not from what the holder says; its claim is shown
    // as such. Either side of a minute's turn may be the one shown.
    const passwd *account = ::getpwuid(::geteuid());
    QVERIFY(account);
    const QString who = QStringLiteral("the service is busy: Holder from %1@%2 (local) (says it is hold'er@desk) has "
                                       "been connected since ")
                            .arg(QString::fromLocal8Bit(account->pw_name), QHostInfo::localHostName());
    const ServiceRig::Result local = m_rig->ctl({"status"});
    QCOMPARE(local.code, int(ExitOccupied));
    QVERIFY2(local.err.contains(who + before.toString("HH:mm")) ||
                 local.err.contains(who + before.addSecs(60).toString("HH:mm")),
             qPrintable(local.err));
    // A TCP client is turned away before it has given its password: it hears the name the
    // holder gave, as it always did, but not where the holder is nor since when.
    const ServiceRig::Result remote = m_rig->ctl(tcp() + QStringList{"--password-file", password, "status"});
    QCOMPARE(remote.code, int(ExitOccupied));
    QVERIFY2(remote.err.contains(QStringLiteral("the service is busy: Holder from hold'er@desk is connected")),
             qPrintable(remote.err));
    QVERIFY2(!remote.err.contains(QStringLiteral("(local)")), qPrintable(remote.err));
    holder->disconnectFromServer();
    QCOMPARE(m_rig->ctl({"settings", "--password-file", file("none", "")}).code, int(ExitOk));
}

void TestCtlRefusals::waitGetsThroughOnceTheSlotIsFree()
{
    std::unique_ptr<QLocalSocket> holder = holdSlot();
    QVERIFY(holder);
    std::unique_ptr<QProcess> waiting = m_rig->startCtl({"--wait", "20", "settings"});
    QVERIFY(waiting->waitForStarted(ServiceRig::CommandTimeoutMs));
    // Long enough for it to have been turned away at least once.
    QVERIFY(!waiting->waitForFinished(1500));
    holder->disconnectFromServer();
    QVERIFY(waiting->waitForFinished(ServiceRig::CommandTimeoutMs));
    QVERIFY2(waiting->exitCode() == ExitOk, waiting->readAllStandardError().constData());
    QVERIFY(waiting->readAllStandardOutput().contains("TCP port"));
}

void TestCtlRefusals::waitGivesUpWithTheOccupiedCode()
{
    std::unique_ptr<QLocalSocket> holder = holdSlot();
    QVERIFY(holder);
    QElapsedTimer elapsed;
    elapsed.start();
    const ServiceRig::Result result = m_rig->ctl({"--wait", "1", "settings"});
    QCOMPARE(result.code, int(ExitOccupied));
    QVERIFY2(result.err.contains("the service is busy: Holder from "), qPrintable(result.err));
    // Tried for its second, and not much longer: a pause never runs past the time given.
    QVERIFY2(elapsed.elapsed() >= 1000, qPrintable(QString::number(elapsed.elapsed())));
    QVERIFY2(elapsed.elapsed() < 15000, qPrintable(QString::number(elapsed.elapsed())));
    holder->disconnectFromServer();
}

void TestCtlRefusals::remoteRefusalsSayWhy_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("remote");
    QTest::addColumn<QString>("message");

    QTest::newRow("no password") << "" << "on" << "no password is set";
    QTest::newRow("remote access off") << "secret" << "off" << "remote access is off";
}

void TestCtlRefusals::remoteRefusalsSayWhy()
{
    QFETCH(QString, password);
    QFETCH(QString, remote);
    QFETCH(QString, message);
    const QString passwordFile = file("password", password + "\n");
    QCOMPARE(m_rig->ctl({"settings", "--password-file", passwordFile, "--remote", remote}).code, int(ExitOk));
    const ServiceRig::Result result = m_rig->ctl(tcp() + QStringList{"--password-file", passwordFile, "status"});
    QCOMPARE(result.code, int(ExitRemoteAccessDisabled));
    QVERIFY2(result.err.contains(message), qPrintable(result.err));
    QCOMPARE(m_rig->ctl({"settings", "--password-file", file("none", ""), "--remote", "on"}).code, int(ExitOk));
}

void TestCtlRefusals::statusStatesTheWindowOfItsFigures()
{
    ServiceRig::Result result = m_rig->ctl({"status"});
    QCOMPARE(result.code, int(ExitOk));
    const QRegularExpression line(QStringLiteral("^Processor \\d+ %, memory \\d+ %, disk (\\d+ %|n/a), network "
                                                 "(\\d+ %|n/a) \\(over (\\d\\.\\d) s\\)\n"));
    const QRegularExpressionMatch match = line.match(result.out);
    QVERIFY2(match.hasMatch(), qPrintable(result.out));
    // About the second it waited for; whole samples make it a little more or less.
    const double window = match.captured(3).toDouble();
    QVERIFY2(window >= 0.7 && window <= 1.2, qPrintable(result.out));

    result = m_rig->ctl({"status", "--json"});
    QCOMPARE(result.code, int(ExitOk));
    const QJsonObject usage = QJsonDocument::fromJson(result.out.toUtf8()).object().value("usage").toObject();
    for (const char *name : {"processor", "memory"}) {
        const QJsonObject figure = usage.value(QLatin1String(name)).toObject();
        QVERIFY2(figure.value("percent").isDouble(), name);
        QVERIFY2(figure.value("window_s").toDouble() >= 0.7 && figure.value("window_s").toDouble() <= 1.2, name);
        QVERIFY2(QDateTime::fromString(figure.value("time").toString(), Qt::ISODateWithMs).isValid(), name);
    }
}

QTEST_GUILESS_MAIN(TestCtlRefusals)
#include "TestCtlRefusals.moc"
