/*
 * Drives a real Core through its local and TCP sockets with framed XML requests, then reads the
 * event log lines of the day that appeared after a count taken earlier. Client wraps one socket
 * and uses a Settings request as a barrier, so every earlier request has been handled before the
 * log is read. init builds the Core in a fresh temporary folder without starting it, so a test can
 * change its config or seed files first, and start() then brings it up with one job. The last test
 * pins the clock just before midnight and checks which pre-made day files are pruned at startup
 * and at the next timeout.
 */
#include "base/EventLog.h"
#include "common/FrameCodec.h"
#include "core/ConnectionServer.h"
#include "core/Core.h"
#include "jobs/JobRegistry.h"

#include "CoreFixture.h"
#include "FakeClock.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QSysInfo>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <pwd.h>
#include <unistd.h>

namespace {

// Serves as the configured access hash, as the hash sent in Authorization and as the AccessHash in
// a settings update.
const QString kHash = QStringLiteral("0123456789abcdef0123456789abcdef01234567");

// A client that says what it is told and counts the answers.
class Client
{
public:
    // Takes ownership of the socket, which the destructor deletes.
    explicit Client(QIODevice *socket) : m_socket(socket) {}
    ~Client()
    {
        // Aborting drops the connection at once and discards unwritten data before the socket is
        // deleted.
        if (auto *local = qobject_cast<QLocalSocket *>(m_socket))
            local->abort();
        else if (auto *tcp = qobject_cast<QTcpSocket *>(m_socket))
            tcp->abort();
        delete m_socket;
    }
    // Each message is framed by FrameCodec::encode; nothing waits for the write to finish.
    void send(const QString &message) { m_socket->write(FrameCodec::encode(message)); }
    // Sends the requests and then Settings, and waits for its answer: every request before
    // it has been handled by then.
    bool sendAndSync(const QStringList &requests)
    {
        for (const QString &request : requests)
            send(request);
        send(QStringLiteral("<Request Type='Settings'/>"));
        // qWaitFor keeps the event loop running and polls the lambda until it returns true or 5000
        // ms pass, in which case the result is false.
        return QTest::qWaitFor([this] {
            // A false result from feed ends this poll without taking any message; the next poll
            // tries again with whatever has arrived since.
            if (!m_codec.feed(m_socket->readAll()))
                return false;
            // Answers other than Settings are taken and dropped, so the codec holds no backlog of
            // them.
            while (m_codec.hasMessage()) {
                // The first Settings answer ends the wait, even when the request list itself held
                // a Settings request.
                if (m_codec.takeMessage().startsWith(QLatin1String("<Response Type='Settings'")))
                    return true;
            }
            return false;
        }, 5000);
    }

private:
    QIODevice *m_socket;
    FrameCodec m_codec;
};

QString thisAccount()
{
    // Used to build the expected "by" text, because the service names a local peer by the kernel's
    // account and not by what the client claims.
    const passwd *entry = ::getpwuid(::geteuid());
    // An empty name when getpwuid finds no entry for the effective user id.
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString();
}

QStringList linesSince(qsizetype count)
{
    // Lines written after an earlier count of today's lines; mid gives an empty list when the
    // count is at or past the end.
    return EventLog::instance().todayLines().mid(count);
}

QString textOf(const QString &line)
{
    // Drops the first tab-separated field, the time in the day files, and keeps everything after
    // the first tab, including any further tabs.
    return line.section(QLatin1Char('\t'), 1);
}

} // namespace

// What the service writes to the event log about its clients: nothing for what only
// reads, and who made each change, as the kernel or the login tells it.
class TestLogUse : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void onlyTheDesktopClientsVisitsAreLogged_data();
    void onlyTheDesktopClientsVisitsAreLogged();
    void changesNameThePeer_data();
    void changesNameThePeer();
    void tcpChangesNameTheAddressAndTheClaim();
    void expiredDayFilesGoAtStartAndAtMidnight_data();
    void expiredDayFilesGoAtStartAndAtMidnight();

private:
    // Any failed check here returns only from start, not from the calling test function.
    void start();
    Client *connectLocal();

    // Held by pointer so that cleanup can destroy the core before the folder it uses.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Core> m_core;
};

void TestLogUse::init()
{
    // EventLog is a single shared instance, so lines from earlier tests are cleared before this
    // one counts.
    EventLog::instance().reset();
    m_dir = std::make_unique<QTemporaryDir>();
    // Created but not started: the TCP test sets the access hash first, and the day-file test
    // writes settings and logs before startUp.
    m_core = CoreFixture::create(m_dir->filePath(QStringLiteral("data")));
}

void TestLogUse::start()
{
    QVERIFY(m_core->startUp());
    QVERIFY(m_core->server().listenLocal(m_dir->filePath(QStringLiteral("run"))));
    // Port 0 lets the system choose a free port, which tests read back through tcpPort().
    QVERIFY(m_core->server().listenTcp(0));
    // One enabled job with one enabled RunProgram task, so in requests Top 0 with Sub -1 is the
    // job and Sub 0 is its task.
    m_core->jobRegistry().create(QStringLiteral("<Job Name='Nightly'><Main><Enabled>true</Enabled></Main><TaskList>"
                                                "<Task Type='RunProgram'><Enabled>true</Enabled></Task></TaskList></Job>"));
}

void TestLogUse::cleanup()
{
    // The core goes first so it is done with its files before the temporary folder is removed.
    m_core.reset();
    m_dir.reset();
}

Client *TestLogUse::connectLocal()
{
    auto *socket = new QLocalSocket;
    socket->connectToServer(m_core->server().localSocketPath());
    // A failed connect only warns; the returned Client then makes sendAndSync time out. The caller
    // owns the Client.
    if (!socket->waitForConnected(5000))
        qWarning() << socket->errorString();
    return new Client(socket);
}

void TestLogUse::onlyTheDesktopClientsVisitsAreLogged_data()
{
    QTest::addColumn<QString>("program"); // the ClientInfo Program attribute; none when empty
    QTest::addColumn<QStringList>("lines");
    // Expected lines are the texts after the time field, in order; only the row named command line
    // expects none.
    QTest::newRow("command line") << "vestrelctl" << QStringList();
    QTest::newRow("desktop client")
        << "VestrelPro"
        << QStringList{"ann@pc has connected to the server", "ann@pc has disconnected from the server"};
    QTest::newRow("older client that names no program")
        << "" << QStringList{"ann@pc has connected to the server", "ann@pc has disconnected from the server"};
}

void TestLogUse::onlyTheDesktopClientsVisitsAreLogged()
{
    QFETCH(QString, program);
    QFETCH(QStringList, lines);
    start();
    // Counted after start(), since startup and job creation may write lines of their own.
    const qsizetype before = EventLog::instance().todayLines().size();
    {
        std::unique_ptr<Client> client(connectLocal());
        // An empty program leaves the attribute out altogether rather than sending an empty value.
        const QString programAttribute = program.isEmpty() ? QString() : QStringLiteral(" Program='%1'").arg(program);
        // Every request that only reads, as status, list, show and log make them.
        QVERIFY(client->sendAndSync({QStringLiteral("<Request Type='ClientInfo' User='ann' Host='pc'%1/>").arg(programAttribute),
                                     QStringLiteral("<Request Type='Refresh' Rate='250'/>"),
                                     QStringLiteral("<Request Type='Edit' Top='0' Sub='-1'/>"),
                                     QStringLiteral("<Request Type='RefreshProcList'/>"),
                                     QStringLiteral("<Request Type='Settings'/>")}));
    }
    // Leaving the block destroys the client; waiting until the server sees it gone makes sure any
    // disconnect line is written before reading.
    QTRY_VERIFY(!m_core->server().isClientConnected());
    QStringList texts;
    for (const QString &line : linesSince(before))
        texts << textOf(line);
    QCOMPARE(texts, lines);
}

void TestLogUse::changesNameThePeer_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("change"); // the line before " by"; no line at all when empty
    // start() already made a job named Nightly, and the expected line names the created one
    // Nightly#.
    QTest::newRow("create") << "<Request Type='Create'><Job Name='Nightly'/></Request>"
                            << "Job \u00b4Nightly#\u00b4 created";
    QTest::newRow("replace") << "<Request Type='Replace'><Job Name='Nightly' OldName='Nightly'/></Request>"
                             << "Job \u00b4Nightly\u00b4 replaced";
    QTest::newRow("replace under a new name")
        << "<Request Type='Replace'><Job Name='Daily' OldName='Nightly'/></Request>"
        << "Job \u00b4Nightly\u00b4 replaced with \u00b4Daily\u00b4";
    QTest::newRow("disable") << "<Request Type='ToggleStatus' Top='0' Sub='-1'/>" << "Job \u00b4Nightly\u00b4 disabled";
    QTest::newRow("disable a task") << "<Request Type='ToggleStatus' Top='0' Sub='0'/>"
                                    << "Task \u00b4RunProgram\u00b4 in \u00b4Nightly\u00b4 disabled";
    QTest::newRow("stop") << "<Request Type='Stop' Top='0' Sub='-1'/>" << "Job \u00b4Nightly\u00b4 stopped";
    QTest::newRow("remove a task") << "<Request Type='Remove' Top='0' Sub='0'/>"
                                   << "Task \u00b4RunProgram\u00b4 removed from \u00b4Nightly\u00b4";
    QTest::newRow("remove") << "<Request Type='Remove' Top='0' Sub='-1'/>" << "Job \u00b4Nightly\u00b4 removed";
    // Sub 5 is past the job's single task, so nothing changes and nothing is logged.
    QTest::newRow("no such task") << "<Request Type='Remove' Top='0' Sub='5'/>" << "";
    QTest::newRow("rejected document") << "<Request Type='Create'><Nothing/></Request>" << "";
    QTest::newRow("settings")
        << "<Request Type='UpdateSettings'><Data><AllowRemoteAccess>false</AllowRemoteAccess>"
           "<KeepLogDays>30</KeepLogDays><AccessHash>" + kHash + "</AccessHash></Data></Request>"
        << "Settings changed (remote access off, password set, log files kept 30 days)";
    // Setting remote access to the value it already has must write no line.
    QTest::newRow("settings as they were") << "<Request Type='UpdateSettings'><Data><AllowRemoteAccess>true"
                                              "</AllowRemoteAccess></Data></Request>"
                                           << "";
}

void TestLogUse::changesNameThePeer()
{
    QFETCH(QString, request);
    QFETCH(QString, change);
    start();
    std::unique_ptr<Client> client(connectLocal());
    // What the client says of its user and host counts for nothing on the local socket.
    QVERIFY(client->sendAndSync({QStringLiteral("<Request Type='ClientInfo' User='mallory' Host='forged' "
                                                "Program='vestrelctl'/>")}));
    // Counted after ClientInfo so only lines caused by the request under test are compared.
    const qsizetype before = EventLog::instance().todayLines().size();
    QVERIFY(client->sendAndSync({request}));
    const QStringList lines = linesSince(before);
    if (change.isEmpty()) {
        QCOMPARE(lines, QStringList());
        return;
    }
    QCOMPARE(lines.size(), 1);
    // The expected suffix is the effective account and this machine's host name, with the claimed
    // program in brackets.
    QCOMPARE(textOf(lines.constFirst()),
             change + QStringLiteral(" by %1@%2 (vestrelctl)").arg(thisAccount(), QSysInfo::machineHostName()));
}

void TestLogUse::tcpChangesNameTheAddressAndTheClaim()
{
    // Set before start so the Authorization request below is accepted.
    m_core->mutableConfig().accessHash = kHash;
    start();
    auto *socket = new QTcpSocket;
    socket->connectToHost(QHostAddress::LocalHost, quint16(m_core->server().tcpPort()));
    QVERIFY(socket->waitForConnected(5000));
    Client client(socket);
    // Sent without waiting; the barrier in sendAndSync also covers it.
    client.send(QStringLiteral("<Request Type='Authorization' Hash='%1'/>").arg(kHash));
    QVERIFY(client.sendAndSync({QStringLiteral("<Request Type='ClientInfo' User='alice' Host='pc' Program='vestrelctl'/>"),
                                QStringLiteral("<Request Type='Stop' Top='0' Sub='-1'/>")}));
    // In all of today's lines exactly one contains " by ", and it is the last line, the one for
    // the stop.
    QCOMPARE(EventLog::instance().todayLines().filter(QStringLiteral(" by ")),
             QStringList{EventLog::instance().todayLines().constLast()});
    QCOMPARE(textOf(EventLog::instance().todayLines().constLast()),
             QStringLiteral("Job \u00b4Nightly\u00b4 stopped by 127.0.0.1 (vestrelctl, says alice@pc)"));
}

void TestLogUse::expiredDayFilesGoAtStartAndAtMidnight_data()
{
    // The service starts on 2024-03-04 just before midnight, with a day file for each of
    // the ten days before.
    QTest::addColumn<QString>("keepSetting"); // the KeepLogDays element of settings.xml
    QTest::addColumn<QString>("oldestAtStart");
    QTest::addColumn<QString>("oldestAfterMidnight");
    QTest::newRow("3 days") << "<KeepLogDays>3</KeepLogDays>" << "2024-03-01" << "2024-03-02";
    // 0 keeps every file, so the oldest, ten days back, stays throughout.
    QTest::newRow("forever") << "<KeepLogDays>0</KeepLogDays>" << "2024-02-23" << "2024-02-23";
    // With no element, and with one that is not a number, all ten days stay, as they would under a
    // 90-day limit.
    QTest::newRow("a file from before the setting gets 90 days") << "" << "2024-02-23" << "2024-02-23";
    QTest::newRow("no number gets 90 days") << "<KeepLogDays>x</KeepLogDays>" << "2024-02-23" << "2024-02-23";
}

void TestLogUse::expiredDayFilesGoAtStartAndAtMidnight()
{
    QFETCH(QString, keepSetting);
    QFETCH(QString, oldestAtStart);
    QFETCH(QString, oldestAfterMidnight);
    // One second before midnight on 2024-03-04.
    FakeClock clock(QDateTime(QDate(2024, 3, 4), QTime(23, 59, 59)));
    const QString data = m_dir->filePath(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(data + QStringLiteral("/logs")));
    // The data folder is left with owner-only access before startUp reads it.
    QFile::setPermissions(data, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile settings(data + QStringLiteral("/settings.xml"));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write(("<Settings>" + keepSetting + "</Settings>").toUtf8());
    settings.close();
    // Ten files, 2024-02-23 through 2024-03-03, each holding one line.
    for (int i = 1; i <= 10; ++i) {
        QFile day(data + QStringLiteral("/logs/") + QDate(2024, 3, 4).addDays(-i).toString(Qt::ISODate) +
                  QStringLiteral(".txt"));
        QVERIFY(day.open(QIODevice::WriteOnly));
        day.write("00:00:00\tServer Start up ++\n");
    }
    // ISO dates sort by name in date order, so the first file is the oldest; value(0) gives an
    // empty name when none remain, and left(10) strips ".txt".
    const auto oldestDay = [&] {
        QStringList days = QDir(data + QStringLiteral("/logs")).entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
        return days.value(0).left(10);
    };

    QVERIFY(m_core->startUp());
    // For 3 days at start on 03-04, files from 03-01 on stay; after midnight the day is 03-05 and
    // 03-01 goes, leaving 03-02 as the oldest.
    QCOMPARE(oldestDay(), oldestAtStart);
    // 2000 ms moves the clock to 00:00:01 on 2024-03-05; onTimeOut is then called directly instead
    // of waiting for the timer.
    clock.advance(2000);
    m_core->onTimeOut();
    QCOMPARE(oldestDay(), oldestAfterMidnight);
}

QTEST_GUILESS_MAIN(TestLogUse)
#include "TestLogUse.moc"
