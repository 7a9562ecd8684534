/*
 * Drives VersionCheck end to end against UpdateServer, a loopback HTTP server that records each
 * complete request and answers it with a preset body or stays silent. QuietCheck overrides the
 * hooks that show boxes and open addresses, so each outcome can be read back as a string. Before
 * every test, init clears the stored last-check setting, builds a fresh server and check, points
 * the check at the server with loopback HTTP allowed, and fixes the check's idea of today to
 * m_today. Results are read from the finished signal, the recorded hooks and GlobalSettings.
 * UpdateAddress and VersionReply are also tested directly, and the last test drives the real
 * QMessageBox through timers.
 */
#include "desktop/GlobalSettings.h"
#include "update/UpdateAddress.h"
#include "update/VersionCheck.h"
#include "update/VersionReply.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QMessageBox>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// A small HTTP server on loopback: every request is answered with the body it is told,
// or not at all; it keeps what was asked.
class UpdateServer : public QObject
{
public:
    // Sent as the reply body to every complete request while answer is true, so it must be set
    // before check() runs.
    QByteArray body;
    // When false, complete requests are still recorded but never answered, so only the client's
    // own timeout can end the check.
    bool answer = true;
    // Each complete request, headers and body together, in arrival order.
    QList<QByteArray> requests;

    UpdateServer()
    {
        // Listens on a port chosen by the system; a failing QVERIFY only returns from the
        // constructor and marks the current test failed.
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // Drains every pending connection on each signal, since several may queue before the
            // slot runs; each socket then gets its own buffer in m_pending.
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
        });
    }
    // The path here is the one asksWithTheFormFields expects in the request line.
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/check").arg(m_server.serverPort())); }

private:
    // Buffers per socket because one request may arrive over several readyRead calls, and acts
    // only once the header terminator and the whole Content-Length body are in.
    void serve(QTcpSocket *socket)
    {
        QByteArray &request = m_pending[socket];
        request += socket->readAll();
        const qsizetype end = request.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QByteArray lengthHeader = "content-length: ";
        const qsizetype at = request.toLower().indexOf(lengthHeader);
        // The header name is matched case-insensitively on a lowered copy, whose offsets equal the
        // original's. A missing header means a body of zero bytes. Example: a header line reading
        // 'Content-Length: 42' followed by CRLF yields '42' after the split at '\r', so length is
        // 42.
        const int length = at < 0 ? 0 : request.mid(at + lengthHeader.size()).split('\r').first().toInt();
        // end + 4 skips the blank line. Example: with end 100 and length 20, at least 124 bytes
        // must have arrived.
        if (request.size() < end + 4 + length)
            return;
        // Recorded before the answer flag is looked at, so unanswered requests still count.
        requests << request;
        if (!answer)
            return;
        // Connection: close plus disconnectFromHost ends the exchange once the write is flushed,
        // so the client gets a complete reply with an explicit length.
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_pending;
};

// A check whose boxes are remembered instead of shown.
class QuietCheck : public VersionCheck
{
public:
    using VersionCheck::VersionCheck;
    // One tag per call of a show hook, in call order; it stays empty when the check stayed silent.
    QStringList shown;
    QList<QUrl> opened;
    QUrl changes;
    QUrl download;
    QString latestText;

protected:
    void showFailure(const QString &error) override { shown << "failure:" + error; }
    void showNothingToAsk() override { shown << "nothing"; }
    void showLatest() override { shown << "latest"; }
    // Keeps latest and info exactly as received, so tests can compare them with the reply text,
    // and stores both addresses the check passed on.
    void showOutdated(const QString &latest, const QString &info, const QUrl &c, const QUrl &d) override
    {
        shown << "outdated:" + latest + '|' + info;
        changes = c;
        download = d;
    }
    // Records the address instead of handing it to the desktop.
    void openUrl(const QUrl &url) override { opened << url; }
};

} // namespace

// The version check against a server on loopback: what it asks, what it makes of each
// answer, and when it does not ask at all.
class TestVersionCheck : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void replies_data();
    void replies();
    void asksWithTheFormFields();
    void noAnswerTimesOut();
    void todaysCheckIsSkipped_data();
    void todaysCheckIsSkipped();
    void overlappingChecksKeepTheirOwnFlag();
    void noEndpointSendsNothing();
    void refreshTicksStartTheDailyCheck();
    void addresses_data();
    void addresses();
    void replyLines_data();
    void replyLines();
    void outdatedBoxEscapesAndOpensOnlyWhatIsPressed();

private:
    QTemporaryDir m_home;
    std::unique_ptr<UpdateServer> m_server;
    std::unique_ptr<QuietCheck> m_check;
    // A fixed day; stored last-check values in the data rows are written relative to it, in the
    // day.month.year text the check stores.
    QDate m_today{2026, 5, 14};
};

// On Linux, QSettings honours XDG_CONFIG_HOME, so settings written by the tests land in the
// temporary directory. The application version set here reappears as itm_vers in
// asksWithTheFormFields.
void TestVersionCheck::initTestCase()
{
    QVERIFY(m_home.isValid());
    qputenv("XDG_CONFIG_HOME", m_home.path().toUtf8());
    QCoreApplication::setOrganizationName("VestrelTest");
    QCoreApplication::setApplicationName("VersionCheck");
    QCoreApplication::setApplicationVersion("1.2.0.9");
}

// Runs before every test. Removing the last-check setting keeps an earlier test from making a
// check be skipped, and rebuilding the server and check starts every recorded list empty.
void TestVersionCheck::init()
{
    GlobalSettings::instance().remove(GlobalSettings::NetworkLastVersionCheck);
    m_server = std::make_unique<UpdateServer>();
    m_check = std::make_unique<QuietCheck>(nullptr);
    m_check->setEndpoint(m_server->url());
    // The loopback server speaks plain HTTP, which the check would otherwise refuse, as the
    // addresses rows show.
    m_check->setAllowLoopbackHttp(true);
    // The check asks this function for today, so stored dates are compared with m_today rather
    // than the real clock.
    m_check->setToday([this] { return m_today; });
}

// Each row holds the reply body, whether the check is forced, the expected Outcome as an int, the
// one expected hook tag (or empty for none), and whether today should be stored.
void TestVersionCheck::replies_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("forced");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("stored"); // today's date stored as the last check

    // The markup in latest and info reaches showOutdated untouched. The download address is plain
    // http while changes is https, which replies then checks.
    const QByteArray news = "outdated=1\nlatest=2.0<b>x</b>\ninfo=<img src=x>\n"
                            "changes=https://example.org/changes\ndownload=http://example.org/setup\n";
    QTest::newRow("outdated, automatic") << news << false << int(VersionCheck::Outcome::Outdated)
                                         << "outdated:2.0<b>x</b>|<img src=x>" << true;
    QTest::newRow("latest, forced") << QByteArray("outdated=false\n") << true << int(VersionCheck::Outcome::Latest)
                                    << "latest" << true;
    // An automatic check that finds the latest version shows nothing but still stores today.
    QTest::newRow("latest, automatic is silent")
        << QByteArray("outdated=0\n") << false << int(VersionCheck::Outcome::Latest) << "" << true;
    // A body without key=value lines fails. A forced check shows a generic failure text, and
    // nothing is stored.
    QTest::newRow("malformed, forced") << QByteArray("<html>busy</html>") << true << int(VersionCheck::Outcome::Failed)
                                       << "failure:Data transmission failure" << false;
    // 'outdated = true' has spaces around the sign, which replyLines shows is not read as the key,
    // so the reply is invalid even though latest is present.
    QTest::newRow("malformed, automatic is a failure too")
        << QByteArray("latest=3\noutdated = true\n") << false << int(VersionCheck::Outcome::Failed) << "" << false;
}

void TestVersionCheck::replies()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, forced);
    QFETCH(int, outcome);
    QFETCH(QString, shown);
    QFETCH(bool, stored);

    m_server->body = body;
    QSignalSpy finished(m_check.get(), &VersionCheck::finished);
    m_check->check(forced);
    QVERIFY(finished.wait(5000));
    // The Outcome travels as the first argument of finished.
    QCOMPARE(finished.first().at(0).value<VersionCheck::Outcome>(), VersionCheck::Outcome(outcome));
    // An empty expected tag means no hook was called at all, not one call with an empty text.
    QCOMPARE(m_check->shown, shown.isEmpty() ? QStringList() : QStringList{shown});
    // An absent setting reads back as an empty string.
    QCOMPARE(GlobalSettings::instance().value(GlobalSettings::NetworkLastVersionCheck).toString(),
             stored ? QStringLiteral("14.05.2026") : QString());
    if (VersionCheck::Outcome(outcome) == VersionCheck::Outcome::Outdated) {
        // Only https addresses of the reply are offered.
        QCOMPARE(m_check->changes, QUrl("https://example.org/changes"));
        QVERIFY(m_check->download.isEmpty());
    }
}

// Expects a POST to the endpoint path with a URL-encoded form body. Fields are checked in order up
// to sys_arch, whose value depends on the machine, and usr_lang only by its presence.
void TestVersionCheck::asksWithTheFormFields()
{
    m_server->body = "outdated=0";
    QSignalSpy finished(m_check.get(), &VersionCheck::finished);
    m_check->check(true);
    QVERIFY(finished.wait(5000));
    QCOMPARE(m_server->requests.size(), 1);
    const QByteArray request = m_server->requests.first();
    QVERIFY(request.startsWith("POST /check "));
    QVERIFY(request.toLower().contains("content-type: application/x-www-form-urlencoded"));
    const QByteArray form = request.mid(request.indexOf("\r\n\r\n") + 4);
    QVERIFY2(form.startsWith("itm_name=vestrel_pro&itm_vers=1.2.0.9&sys_type=linux&sys_arch="), form.constData());
    QVERIFY(form.contains("&usr_lang="));
}

void TestVersionCheck::noAnswerTimesOut()
{
    // The server records the request but never answers, so only the 300 ms timeout can end this
    // forced check, with exactly one failure text.
    m_server->answer = false;
    m_check->setTimeoutMs(300);
    QSignalSpy finished(m_check.get(), &VersionCheck::finished);
    m_check->check(true);
    QVERIFY(finished.wait(5000));
    QCOMPARE(finished.first().at(0).value<VersionCheck::Outcome>(), VersionCheck::Outcome::Failed);
    QCOMPARE(m_check->shown.size(), 1);
    QVERIFY(m_check->shown.first().startsWith("failure:No answer within"));
    // The server's address is not part of the text.
    QVERIFY(!m_check->shown.first().contains("127.0.0.1"));
}

// Only a stored date equal to today stops an automatic check; a forced one asks even then. A date
// after today, or one not in day.month.year form, does not stop asking.
void TestVersionCheck::todaysCheckIsSkipped_data()
{
    QTest::addColumn<QString>("last");
    QTest::addColumn<bool>("forced");
    QTest::addColumn<bool>("asked");
    QTest::newRow("today, automatic") << "14.05.2026" << false << false;
    QTest::newRow("today, forced") << "14.05.2026" << true << true;
    QTest::newRow("yesterday") << "13.05.2026" << false << true;
    QTest::newRow("in the future") << "15.05.2026" << false << true;
    QTest::newRow("unreadable") << "2026-05-14" << false << true;
}

void TestVersionCheck::todaysCheckIsSkipped()
{
    QFETCH(QString, last);
    QFETCH(bool, forced);
    QFETCH(bool, asked);
    GlobalSettings::instance().setValue(GlobalSettings::NetworkLastVersionCheck, last);
    m_server->body = "outdated=0";
    QSignalSpy finished(m_check.get(), &VersionCheck::finished);
    m_check->check(forced);
    // A skipped check may emit finished before check() returns, and wait only sees new emissions,
    // so the count is looked at first.
    QVERIFY(finished.count() == 1 || finished.wait(5000));
    QCOMPARE(m_server->requests.size(), asked ? 1 : 0);
    QCOMPARE(finished.first().at(0).value<VersionCheck::Outcome>(),
             asked ? VersionCheck::Outcome::Latest : VersionCheck::Outcome::Skipped);
}

void TestVersionCheck::overlappingChecksKeepTheirOwnFlag()
{
    // An automatic check still running when the user asks: the user hears the answer to
    // the question asked, and the automatic one stays silent.
    m_server->body = "outdated=0";
    // finished carries the forced flag as its second argument. The order of the two emissions is
    // not fixed, hence the sort before comparing.
    QSignalSpy finished(m_check.get(), &VersionCheck::finished);
    m_check->check(false);
    m_check->check(true);
    // Polls while processing events until both checks have finished or 5 s pass.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 5000);
    QList<bool> flags{finished.at(0).at(1).toBool(), finished.at(1).at(1).toBool()};
    std::sort(flags.begin(), flags.end());
    QCOMPARE(flags, (QList<bool>{false, true}));
    QCOMPARE(m_check->shown, QStringList{"latest"});
}

void TestVersionCheck::noEndpointSendsNothing()
{
    // With an empty endpoint both checks finish within check() itself, as the count is taken right
    // after the calls. Only the forced one tells the user there is nothing to ask.
    m_check->setEndpoint(QUrl());
    QSignalSpy finished(m_check.get(), &VersionCheck::finished);
    m_check->check(true);
    m_check->check(false);
    QCOMPARE(finished.count(), 2);
    QCOMPARE(m_check->shown, QStringList{"nothing"});
    // Gives any stray connection time to reach the server before asserting none arrived.
    QTest::qWait(50);
    QVERIFY(m_server->requests.isEmpty());
}

void TestVersionCheck::refreshTicksStartTheDailyCheck()
{
    m_server->body = "outdated=0";
    QSignalSpy finished(m_check.get(), &VersionCheck::finished);
    // The check counts onRefreshTick calls. Example: with 10 seconds and 4 ticks per second, 40
    // ticks pass silently and the 41st starts the first check.
    const int firstCheck = VersionCheck::FirstCheckAfterSeconds * VersionCheck::TicksPerSecond;
    for (int i = 0; i < firstCheck; ++i)
        m_check->onRefreshTick();
    QCOMPARE(finished.count(), 0);
    m_check->onRefreshTick();
    QVERIFY(finished.wait(5000));
    QCOMPARE(finished.count(), 1);
    // The next one a day of ticks later, and only when the user allows it.
    GlobalSettings::instance().setValue(GlobalSettings::NetworkAutoVersionCheck, false);
    // The <= runs TicksPerDay + 1 ticks, more than a day, so a check would be due if the automatic
    // setting allowed it.
    for (int i = 0; i <= VersionCheck::TicksPerDay; ++i)
        m_check->onRefreshTick();
    QCOMPARE(finished.count(), 1);
    // Restores the default so later tests check automatically again.
    GlobalSettings::instance().remove(GlobalSettings::NetworkAutoVersionCheck);
}

// Accepted: https with a host and no user part, and http to a loopback host only when loopbackHttp
// is set. Everything else is refused, including an empty address.
void TestVersionCheck::addresses_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("loopbackHttp");
    QTest::addColumn<bool>("acceptable");
    QTest::newRow("https") << "https://updates.example.org/check" << false << true;
    QTest::newRow("http") << "http://updates.example.org/check" << false << false;
    QTest::newRow("http even in tests when not loopback") << "http://updates.example.org/" << true << false;
    QTest::newRow("http loopback in tests") << "http://127.0.0.1:8080/" << true << true;
    QTest::newRow("http loopback outside tests") << "http://127.0.0.1:8080/" << false << false;
    QTest::newRow("empty") << "" << false << false;
    QTest::newRow("file") << "file:///etc/passwd" << false << false;
    QTest::newRow("no host") << "https:///x" << false << false;
    QTest::newRow("with a user") << "https://me@example.org/" << false << false;
}

void TestVersionCheck::addresses()
{
    QFETCH(QString, url);
    QFETCH(bool, loopbackHttp);
    QFETCH(bool, acceptable);
    QCOMPARE(UpdateAddress::isAcceptable(QUrl(url), loopbackHttp), acceptable);
}

// Rows show that lines are trimmed of surrounding spaces and CR and split at the first '='. Keys
// must match exactly, empty values count as absent, and a repeated key keeps its last value. A
// reply is valid only with an outdated value: true and yes count as outdated, false and 0 do not.
void TestVersionCheck::replyLines_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("outdated");
    QTest::addColumn<QString>("latest");
    QTest::newRow("plain") << QByteArray("outdated=true\nlatest=2.1") << true << true << "2.1";
    QTest::newRow("later line wins") << QByteArray("latest=1\nlatest=2\noutdated=yes") << true << true << "2";
    QTest::newRow("spaces around the sign") << QByteArray("outdated = true") << false << false << "";
    QTest::newRow("empty value skipped") << QByteArray("outdated=\nlatest=") << false << false << "";
    QTest::newRow("false") << QByteArray("  outdated=false  \r\n") << true << false << "";
    QTest::newRow("value with equals sign") << QByteArray("outdated=0\nlatest=a=b") << true << false << "a=b";
}

void TestVersionCheck::replyLines()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, valid);
    QFETCH(bool, outdated);
    QFETCH(QString, latest);
    const VersionReply reply = VersionReply::parse(body);
    QCOMPARE(reply.isValid(), valid);
    QCOMPARE(reply.isOutdated(), outdated);
    // A key that is absent gives an empty string.
    QCOMPARE(reply.value("latest"), latest);
}

namespace {

// The real box, with only the desktop left out.
class BoxCheck : public VersionCheck
{
public:
    using VersionCheck::VersionCheck;
    // Only the desktop call is replaced; the QMessageBox is the check's own.
    QList<QUrl> opened;

protected:
    void openUrl(const QUrl &url) override { opened << url; }
};

} // namespace

// The box is shown three times and one button is pressed each time: What's new twice, then
// Download, after which finished is awaited. The press function finds the box by its object name
// and records its two texts.
void TestVersionCheck::outdatedBoxEscapesAndOpensOnlyWhatIsPressed()
{
    QWidget window;
    BoxCheck check(&window);
    check.setEndpoint(m_server->url());
    check.setAllowLoopbackHttp(true);
    m_server->body = "outdated=1\nlatest=2.0<img src=x>\ninfo=<a href='x'>here</a>\n"
                     "changes=https://example.org/changes\ndownload=https://example.org/get\n";
    QStringList texts;
    QStringList presses{"What's new", "What's new", "Download"};
    // Runs from timers so it can act while the box is open, and retries every 20 ms until the box
    // is visible.
    std::function<void()> press = [&] {
        auto *box = window.findChild<QMessageBox *>("version_check");
        if (!box || !box->isVisible()) {
            QTimer::singleShot(20, press);
            return;
        }
        texts << box->text() + '|' + box->informativeText();
        const QString label = presses.takeFirst();
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == label) {
                // The click is queued, so press returns before the box reacts to it.
                QTimer::singleShot(0, button, &QAbstractButton::click);
                break;
            }
        }
        // The next press waits 50 ms, giving the box time to close and be shown again.
        if (!presses.isEmpty())
            QTimer::singleShot(50, press);
    };
    QTimer::singleShot(0, press);
    QSignalSpy finished(&check, &VersionCheck::finished);
    check.check(false);
    QVERIFY(finished.wait(10000));
    QCOMPARE(texts.size(), 3);
    // Both texts are HTML-escaped, so markup from the reply shows as plain text; only the bold
    // around the version comes from the check itself.
    QCOMPARE(texts.first(), QStringLiteral("New version <b>2.0&lt;img src=x&gt;</b> available.|"
                                           "&lt;a href='x'&gt;here&lt;/a&gt;"));
    // changes is opened once for each What's new press and download once; merely showing the box
    // opens nothing.
    QCOMPARE(check.opened, (QList<QUrl>{QUrl("https://example.org/changes"), QUrl("https://example.org/changes"),
                                        QUrl("https://example.org/get")}));
}

QTEST_MAIN(TestVersionCheck)
#include "TestVersionCheck.moc"
