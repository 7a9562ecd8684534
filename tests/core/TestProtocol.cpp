/*
 * Runs a complete Core whose ConnectionServer listens on a local socket in a temporary directory
 * and on a TCP port, and talks to it through Peer, which frames requests with FrameCodec and keeps
 * every decoded answer. init builds a fresh Core and clears the EventLog singleton before each
 * test, and cleanup destroys the Core before its directory. Local clients are served without a
 * password; TCP clients stay guests until they send Authorization with the configured accessHash,
 * and the tests check what guests learn, how many may wait, when they are dropped and how their
 * departures are summed up in the log. Tests that depend on pauses or periods construct a
 * FakeClock and advance it, while QTRY_ macros turn the event loop until the server has acted.
 */
#include "base/EventLog.h"
#include "common/FrameCodec.h"
#include "core/ConnectionServer.h"
#include "core/Core.h"
#include "core/GuestConnection.h"
#include "core/GuestTally.h"
#include "core/PasswordGate.h"
#include "jobs/JobRegistry.h"
#include "monitor/UsageMonitor.h"

#include "CoreFixture.h"
#include "FakeClock.h"

#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QHostInfo>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <pwd.h>
#include <unistd.h>

namespace {

const QString kHash = QStringLiteral("0123456789abcdef0123456789abcdef01234567");

// A peer that speaks the wire format and collects every answer.
class Peer : public QObject
{
public:
    // Peer takes the socket over: its destructor aborts it and schedules its deletion.
    explicit Peer(QIODevice *socket) : m_socket(socket)
    {
        connect(socket, &QIODevice::readyRead, this, &Peer::read);
        // An answer may have arrived before anyone listened.
        QMetaObject::invokeMethod(this, &Peer::read, Qt::QueuedConnection);
    }
    ~Peer() override
    {
        // Hang up, as a client that goes away does.
        if (auto *local = qobject_cast<QLocalSocket *>(m_socket))
            local->abort();
        else if (auto *tcp = qobject_cast<QTcpSocket *>(m_socket))
            tcp->abort();
        m_socket->deleteLater();
    }
    // Whatever is buffered goes to the codec, and each complete message is moved out; a partial
    // frame waits in the codec for more bytes. When feed returns false, nothing is taken out.
    void read()
    {
        if (!m_codec.feed(m_socket->readAll()))
            return;
        while (m_codec.hasMessage())
            messages << m_codec.takeMessage();
    }
    void send(const QString &message) { m_socket->write(FrameCodec::encode(message)); }
    void sendRaw(const QByteArray &bytes) { m_socket->write(bytes); }
    // The message is parsed again on every call; an index past the end yields an empty text from
    // value(), so the Type comes back empty.
    QString type(int i) const
    {
        QDomDocument doc;
        doc.setContent(messages.value(i));
        return doc.documentElement().attribute(QStringLiteral("Type"));
    }
    QDomElement element(int i) const
    {
        QDomDocument doc;
        doc.setContent(messages.value(i));
        return doc.documentElement();
    }

    // Decoded answers in arrival order, read and counted directly by the tests.
    QStringList messages;

private:
    QIODevice *m_socket;
    FrameCodec m_codec;
};

} // namespace

class TestProtocol : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void refreshSendsFiguresJobsAndPendingLines();
    void requestsReachTheJobs();
    void secondClientIsOccupiedWithEscapedName();
    void clientInfoCannotForgeLogLines();
    void passwordGateOverTcp();
    void failedAuthorizationClosesAndHoldsTheNextTry();
    void guestsSayNoMoreThanALoginNeeds_data();
    void guestsSayNoMoreThanALoginNeeds();
    void newcomersPastTheStartCount_data();
    void newcomersPastTheStartCount();
    void tcpNeedsAPasswordEvenFromThisMachine();
    void strangersNeverKeepAnAdministratorOut_data();
    void strangersNeverKeepAnAdministratorOut();
    void unnamedClientsAreNamedByWhereTheyComeFrom();
    void guestsThatLeaveAreSummedUpOnceAMinute();
    void refusalsDuringAPauseAreSummedUpWithoutOtherGuests();
    void localStrangersAreTurnedAway();
    void malformedStreamClosesOnlyThatConnection();
    void silentClientIsDropped();
    void guestsThatHungUpAreToldFromSilentOnes();
    void settingsRoundTripLeavesAbsentElementsAlone();
    void largeAnswersUseTheLongFrame();

private:
    QLocalSocket *connectLocal();
    // from: the loopback address to connect from (any of 127/8); the default one when null.
    QTcpSocket *connectTcp(const QString &from = QString());

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Core> m_core;
};

void TestProtocol::init()
{
    // EventLog is a process-wide singleton, so without the reset lines from an earlier test would
    // be counted here.
    EventLog::instance().reset();
    m_dir = std::make_unique<QTemporaryDir>();
    m_core = CoreFixture::create(m_dir->filePath(QStringLiteral("data")));
    QVERIFY(m_core->startUp());
    QVERIFY(m_core->server().listenLocal(m_dir->filePath(QStringLiteral("run"))));
    // Port 0 lets the system choose a free port, which the tests then read through tcpPort().
    QVERIFY(m_core->server().listenTcp(0));
}

void TestProtocol::cleanup()
{
    // The Core goes first so that the directory it works in outlives it.
    m_core.reset();
    m_dir.reset();
}

QLocalSocket *TestProtocol::connectLocal()
{
    auto *socket = new QLocalSocket(this);
    socket->connectToServer(m_core->server().localSocketPath());
    // A failed connection only warns; the test then fails on its own checks.
    if (!socket->waitForConnected(5000))
        qWarning() << socket->errorString();
    return socket;
}

QTcpSocket *TestProtocol::connectTcp(const QString &from)
{
    auto *socket = new QTcpSocket(this);
    // Binding first to another 127/8 address makes the server see that address as the peer, so one
    // machine can stand for several clients.
    if (!from.isEmpty() && !socket->bind(QHostAddress(from), 0))
        qWarning() << socket->errorString();
    socket->connectToHost(QHostAddress::LocalHost, quint16(m_core->server().tcpPort()));
    if (!socket->waitForConnected(5000))
        qWarning() << socket->errorString();
    return socket;
}

void TestProtocol::refreshSendsFiguresJobsAndPendingLines()
{
    Peer peer(connectLocal());
    peer.send(QStringLiteral("<Request Type='ClientInfo' User='ann' Host='pc'/>"));
    peer.send(QStringLiteral("<Request Type='Refresh' Rate='250'/>"));
    // Waits for the Refresh answer and at least one log line, then 50 ms more so that any further
    // pending lines have arrived before counting.
    QTRY_VERIFY(peer.messages.size() >= 2);
    QTest::qWait(50);
    const int lines = EventLog::instance().todayLines().size();
    // One Refresh answer followed by one Log message per line of today's log; lines is thus also
    // the index of the last message, which carries the connect line.
    QCOMPARE(peer.messages.size(), 1 + lines);
    QCOMPARE(peer.type(0), QStringLiteral("Refresh"));
    QVERIFY(!peer.element(0).firstChildElement(QStringLiteral("JobList")).isNull());
    QCOMPARE(peer.element(0).firstChildElement(QStringLiteral("Cpu")).attribute(QStringLiteral("Value")),
             QString::number(UsageMonitor::instance().cpuValue()));
    QCOMPARE(peer.type(lines), QStringLiteral("Log"));
    QVERIFY(peer.element(lines).attribute(QStringLiteral("Info")).endsWith(QStringLiteral("ann@pc has connected to the server")));

    // Only new lines follow later; a type in the wrong case draws nothing.
    peer.send(QStringLiteral("<Request Type='refresh'/>"));
    peer.send(QStringLiteral("<Request Type='Refresh'/>"));
    // Only one more message: the lower-case type was ignored and no new lines were pending.
    QTRY_COMPARE(peer.messages.size(), 2 + lines);
    QCOMPARE(peer.type(1 + lines), QStringLiteral("Refresh"));
}

void TestProtocol::requestsReachTheJobs()
{
    Peer peer(connectLocal());
    peer.send(QStringLiteral("<Request Type='Create'><Job Name='Tom&apos;s &lt;job&gt;'><Main><Enabled>true</Enabled></Main>"
                             "</Job></Request>"));
    peer.send(QStringLiteral("<Request Type='Create'><Job Name='second'/></Request>"));
    // ToggleStatus draws no answer, and the Edit of job 0 with Sub -1 returns the whole job.
    peer.send(QStringLiteral("<Request Type='ToggleStatus' Top='1' Sub='-1'/>"));
    peer.send(QStringLiteral("<Request Type='Edit' Top='0' Sub='-1'/>"));
    // Only two jobs exist, so this Edit is answered with an empty response that carries Sub as its
    // Task.
    peer.send(QStringLiteral("<Request Type='Edit' Top='5' Sub='3'/>"));
    QTRY_COMPARE(peer.messages.size(), 2);
    const QDomElement edit = peer.element(0);
    QCOMPARE(edit.attribute(QStringLiteral("Task")), QStringLiteral("-1"));
    // The entities in the Create request were decoded on the way in and come back as plain
    // characters.
    QCOMPARE(edit.firstChildElement(QStringLiteral("Job")).attribute(QStringLiteral("Name")), QStringLiteral("Tom's <job>"));
    QCOMPARE(peer.messages.at(1), QStringLiteral("<Response Type='Edit' Task='3'></Response>"));
    QCOMPARE(m_core->jobRegistry().count(), 2);

    // Replace finds its job by OldName; then Remove of job 0 drops the first job, and Remove of
    // job 7 matches nothing.
    peer.send(QStringLiteral("<Request Type='Replace'><Job Name='renamed' OldName='second'/></Request>"));
    peer.send(QStringLiteral("<Request Type='Remove' Top='0' Sub='-1'/>"));
    peer.send(QStringLiteral("<Request Type='Remove' Top='7' Sub='-1'/>"));
    peer.send(QStringLiteral("<Request Type='Refresh'/>"));
    // The Refresh answer comes after the earlier requests, so waiting for it ensures they were
    // handled.
    QTRY_VERIFY(peer.messages.size() >= 3);
    QCOMPARE(m_core->jobRegistry().names(), QStringList{QStringLiteral("renamed")});
}

void TestProtocol::secondClientIsOccupiedWithEscapedName()
{
    // A fixed clock lets the Since attribute be compared exactly.
    FakeClock clock(QDateTime(QDate(2024, 3, 4), QTime(9, 5, 7)));
    // With a password set, the TCP second client is a guest that has not authorized.
    m_core->mutableConfig().accessHash = kHash;
    Peer first(connectLocal());
    first.send(QStringLiteral("<Request Type='ClientInfo' User='O&apos;Brien' Host='&lt;pc&gt;' "
                              "Program='Vest&#10;rel'/>"));
    // The Settings answer shows that the first client now holds the connection.
    first.send(QStringLiteral("<Request Type='Settings'/>"));
    QTRY_COMPARE(first.messages.size(), 1);

    // Who it is comes from the socket; what it says of itself is kept to one line.
    const QString account = QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name);
    // A TCP client that has given no password yet learns no more than the holder's own words.
    for (const bool local : {true, false}) {
        // The loop variable picks a local or a TCP second client; only the local one is told Peer
        // and Since.
        Peer second(local ? static_cast<QIODevice *>(connectLocal()) : static_cast<QIODevice *>(connectTcp()));
        QTRY_COMPARE(second.messages.size(), 1);
        QCOMPARE(second.type(0), QStringLiteral("Occupied"));
        const QDomElement answer = second.element(0);
        QCOMPARE(answer.attribute(QStringLiteral("Info")), QStringLiteral("O'Brien@<pc>"));
        // The newline entity in Program arrives as a space.
        QCOMPARE(answer.attribute(QStringLiteral("Program")), QStringLiteral("Vest rel"));
        QCOMPARE(answer.attribute(QStringLiteral("Peer")),
                 local ? account + '@' + QHostInfo::localHostName() + " (local)" : QString());
        QCOMPARE(answer.attribute(QStringLiteral("Since")), local ? QStringLiteral("2024-03-04T09:05:07") : QString());
    }
    // The first client is not disturbed.
    first.send(QStringLiteral("<Request Type='Settings'/>"));
    QTRY_COMPARE(first.messages.size(), 2);
}

void TestProtocol::clientInfoCannotForgeLogLines()
{
    Peer client(connectLocal());
    const QString longHost(200, QLatin1Char('h'));
    // User carries a newline, a tab, a carriage return, U+2028 and U+0085; Host is 200 characters
    // long.
    client.send(QStringLiteral("<Request Type='ClientInfo' User='x&#10;23:59:59&#9;Server Shutdown ++&#13;&#x2028;&#x85;'"
                               " Host='%1'/>")
                    .arg(longHost));
    client.send(QStringLiteral("<Request Type='Settings'/>"));
    QTRY_COMPARE(client.messages.size(), 1);

    const QStringList connected = EventLog::instance().todayLines().filter(QStringLiteral("has connected"));
    QCOMPARE(connected.size(), 1);
    // Everything after the first tab: the time stamp is dropped.
    const QString text = connected.constFirst().section(QLatin1Char('\t'), 1);
    // Each of the five breaks becomes a space, so "++" is followed by three spaces for CR, U+2028
    // and U+0085, and Host is cut to its first 64 characters.
    QCOMPARE(text, QStringLiteral("x 23:59:59 Server Shutdown ++   @") + longHost.left(64) +
                       QStringLiteral(" has connected to the server"));
    // The forged text appears only inside the connect line, never as a line of its own.
    QVERIFY(EventLog::instance().todayLines().filter(QStringLiteral("Server Shutdown")).size() == 1);
    // And the day file holds it as one line.
    QVERIFY(EventLog::instance().saveCurrentDay());
    QFile day(EventLog::instance().dayFilePath(EventLog::instance().currentDate()));
    QVERIFY(day.open(QIODevice::ReadOnly));
    // Exactly one tab per line, between time and text.
    for (const QByteArray &line : day.readAll().split('\n'))
        QVERIFY2(line.isEmpty() || line.count('\t') == 1, line.constData());
}

void TestProtocol::passwordGateOverTcp()
{
    m_core->mutableConfig().accessHash = kHash;
    {
        Peer local(connectLocal());
        local.send(QStringLiteral("<Request Type='Settings'/>"));
        QTRY_COMPARE(local.messages.size(), 1);
        QCOMPARE(local.type(0), QStringLiteral("Settings"));
        // A local client needs no password even when one is set, and Settings reports PasswordSet
        // as 1.
        QCOMPARE(local.element(0).firstChildElement().firstChildElement(QStringLiteral("PasswordSet")).text(), QStringLiteral("1"));
    }
    // Leaving the block hangs up; the server must free the connection before the TCP client can
    // take it.
    QTRY_VERIFY(!m_core->server().isClientConnected());

    Peer peer(connectTcp());
    peer.send(QStringLiteral("<Request Type='Settings'/>"));
    // Two Settings sent before Authorization draw a single AuthorizationRequired.
    peer.send(QStringLiteral("<Request Type='Settings'/>"));
    QTRY_COMPARE(peer.messages.size(), 1);
    QCOMPARE(peer.type(0), QStringLiteral("AuthorizationRequired"));
    // Authorization with the right hash gets no answer of its own; the Settings after it is
    // served.
    peer.send(QStringLiteral("<Request Type='Authorization' Hash='%1'/>").arg(kHash));
    peer.send(QStringLiteral("<Request Type='Settings'/>"));
    QTRY_COMPARE(peer.messages.size(), 2);
    QCOMPARE(peer.type(1), QStringLiteral("Settings"));
}

void TestProtocol::failedAuthorizationClosesAndHoldsTheNextTry()
{
    // The pause lasts until the test advances this clock.
    FakeClock clock;
    m_core->mutableConfig().accessHash = kHash;
    QTcpSocket *socket = connectTcp();
    Peer peer(socket);
    peer.send(QStringLiteral("<Request Type='Authorization' Hash='wrong'/>"));
    QTRY_COMPARE(peer.messages.size(), 1);
    QCOMPARE(peer.type(0), QStringLiteral("AuthorizationFailed"));
    // The server closes the connection after the failure and logs the address.
    QTRY_COMPARE(socket->state(), QAbstractSocket::UnconnectedState);
    QVERIFY(!EventLog::instance().todayLines().filter(QStringLiteral("Authorization failed for 127.0.0.1")).isEmpty());

    // During the pause the right password from there is neither checked nor called wrong:
    // it waits for the pause to end. The administrator at the machine is served meanwhile,
    // and so is anyone from another address.
    Peer again(connectTcp());
    again.send(QStringLiteral("<Request Type='Authorization' Hash='%1'/>").arg(kHash));
    again.send(QStringLiteral("<Request Type='Settings'/>"));
    // The right hash waits out the pause: the client stays the one guest and gets no answer.
    QTRY_COMPARE(m_core->server().guestCount(), 1);
    {
        Peer local(connectLocal());
        local.send(QStringLiteral("<Request Type='Settings'/>"));
        QTRY_COMPARE(local.messages.size(), 1);
    }
    QTRY_VERIFY(!m_core->server().isClientConnected());
    {
        Peer elsewhere(connectTcp(QStringLiteral("127.0.0.2")));
        elsewhere.send(QStringLiteral("<Request Type='Authorization' Hash='%1'/>").arg(kHash));
        elsewhere.send(QStringLiteral("<Request Type='Settings'/>"));
        QTRY_COMPARE(elsewhere.messages.size(), 1);
        QCOMPARE(elsewhere.type(0), QStringLiteral("Settings"));
    }
    QTRY_VERIFY(!m_core->server().isClientConnected());
    QCOMPARE(again.messages.size(), 0);
    // Once the pause of FirstDelayMs has passed, the waiting Authorization is checked and the
    // queued Settings answered.
    clock.advance(PasswordGate::FirstDelayMs);
    QTRY_COMPARE(again.messages.size(), 1);
    QCOMPARE(again.type(0), QStringLiteral("Settings"));
}

void TestProtocol::guestsSayNoMoreThanALoginNeeds_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<bool>("closed");
    const QByteArray refresh = FrameCodec::encode(QStringLiteral("<Request Type='Refresh'/>"));
    // Forty refreshes from a guest are tolerated and drawn into a single AuthorizationRequired.
    QTest::newRow("a client's refreshes while its user types") << refresh.repeated(40) << false;
    // Five thousand go beyond what a guest may send, and the server closes the connection.
    QTest::newRow("requests without end") << refresh.repeated(5000) << true;
    // A guest that opens a long frame is closed.
    QTest::newRow("the long frame") << QByteArray::fromHex("ffff00000010") << true;
}

void TestProtocol::guestsSayNoMoreThanALoginNeeds()
{
    QFETCH(QByteArray, sent);
    QFETCH(bool, closed);
    m_core->mutableConfig().accessHash = kHash;
    QTcpSocket *socket = connectTcp();
    Peer peer(socket);
    peer.sendRaw(sent);
    if (closed) {
        QTRY_COMPARE(socket->state(), QAbstractSocket::UnconnectedState);
        return;
    }
    QTRY_COMPARE(peer.messages.size(), 1);
    QCOMPARE(peer.type(0), QStringLiteral("AuthorizationRequired"));
    // What comes after the password is served, not lost with what came before.
    peer.send(QStringLiteral("<Request Type='Authorization' Hash='%1'/>").arg(kHash));
    peer.send(QStringLiteral("<Request Type='Settings'/>"));
    QTRY_COMPARE(peer.messages.size(), 2);
    QCOMPARE(peer.type(1), QStringLiteral("Settings"));
}

void TestProtocol::newcomersPastTheStartCount_data()
{
    QTest::addColumn<int>("waiting");
    // Whether those waiting have said nothing for long.
    QTest::addColumn<bool>("silent");
    // What the dice say for the newcomer, 0 to 99.
    QTest::addColumn<int>("dice");
    QTest::addColumn<bool>("admitted");
    QTest::newRow("below the start") << ConnectionServer::StartupsBegin - 1 << false << 0 << true;
    QTest::newRow("at the start, unlucky")
        << ConnectionServer::StartupsBegin << false << ConnectionServer::StartupsRate - 1 << false;
    QTest::newRow("at the start, lucky") << ConnectionServer::StartupsBegin << false << ConnectionServer::StartupsRate
                                         << true;
    // Halfway to the full count the chance to be turned away is halfway from the rate to all.
    const int half = (ConnectionServer::StartupsBegin + ConnectionServer::StartupsFull) / 2;
    const int halfChance = (ConnectionServer::StartupsRate + 100) / 2;
    QTest::newRow("halfway, unlucky") << half << false << halfChance - 1 << false;
    QTest::newRow("halfway, lucky") << half << false << halfChance << true;
    QTest::newRow("full") << ConnectionServer::StartupsFull << false << 99 << false;
    // Who has said nothing for long makes room: a crowd of mute connections keeps nobody out.
    QTest::newRow("full of mutes") << ConnectionServer::StartupsFull << true << 0 << true;
}

void TestProtocol::newcomersPastTheStartCount()
{
    QFETCH(int, waiting);
    QFETCH(bool, silent);
    QFETCH(int, dice);
    QFETCH(bool, admitted);
    m_core->mutableConfig().accessHash = kHash;
    // The installed function reads thrown through a reference, so later changes to thrown change
    // what the server draws.
    int thrown = dice;
    m_core->server().setRandomPercent([&thrown] { return thrown; });
    // One who has given its password and waits out a pause is no newcomer: never pushed out.
    FakeClock clock;
    {
        Peer wrong(connectTcp(QStringLiteral("127.0.1.1")));
        wrong.send(QStringLiteral("<Request Type='Authorization' Hash='wrong'/>"));
        QTRY_COMPARE(wrong.messages.size(), 1);
    }
    Peer owner(connectTcp(QStringLiteral("127.0.1.1")));
    // The owner sends the right hash from the same address and waits out the pause as the first
    // guest.
    owner.send(QStringLiteral("<Request Type='Authorization' Hash='%1'/>").arg(kHash));
    owner.send(QStringLiteral("<Request Type='Settings'/>"));
    QTRY_COMPARE(m_core->server().guestCount(), 1);
    std::vector<std::unique_ptr<Peer>> strangers;
    // A throw of 99 admits every stranger while the room fills.
    thrown = 99;
    // waiting - 1 strangers plus the owner make waiting guests.
    for (int i = 1; i < waiting; ++i) {
        strangers.push_back(std::make_unique<Peer>(connectTcp(QStringLiteral("127.0.2.%1").arg(i))));
        QTRY_COMPARE(m_core->server().guestCount(), i + 1);
        // An answered Refresh marks a stranger as one that has spoken; the silent rows skip it.
        if (!silent) {
            strangers.back()->send(QStringLiteral("<Request Type='Refresh'/>"));
            QTRY_COMPARE(strangers.back()->messages.size(), 1);
        }
    }
    // Advancing SilentMs makes the strangers that never sent anything count as silent.
    clock.advance(ConnectionServer::SilentMs);
    thrown = dice;
    QTcpSocket *socket = connectTcp(QStringLiteral("127.0.3.1"));
    Peer newcomer(socket);
    if (admitted) {
        // In addition to those waiting, or in the place of a mute one.
        QTRY_COMPARE(m_core->server().guestCount(), silent ? waiting : waiting + 1);
        newcomer.send(QStringLiteral("<Request Type='Refresh'/>"));
        QTRY_COMPARE(newcomer.messages.size(), 1);
        QCOMPARE(newcomer.type(0), QStringLiteral("AuthorizationRequired"));
    } else {
        QTRY_COMPARE(socket->state(), QAbstractSocket::UnconnectedState);
        // A newcomer that is turned away leaves the count unchanged.
        QCOMPARE(m_core->server().guestCount(), waiting);
    }
    // When the owner's pause ends, its queued Settings is answered, which shows it was never
    // pushed out.
    clock.advance(PasswordGate::FirstDelayMs);
    QTRY_COMPARE(owner.messages.size(), 1);
    QCOMPARE(owner.type(0), QStringLiteral("Settings"));
}

void TestProtocol::tcpNeedsAPasswordEvenFromThisMachine()
{
    // No password is set in this test, so TCP is refused even from this machine.
    QTcpSocket *socket = connectTcp();
    Peer peer(socket);
    peer.send(QStringLiteral("<Request Type='Create'><Job Name='root shell'/></Request>"));
    QTRY_COMPARE(peer.messages.size(), 1);
    QCOMPARE(peer.messages.at(0), QStringLiteral("<Response Type='RemoteAccessDisabled' Reason='NoPassword'/>"));
    QTRY_COMPARE(socket->state(), QAbstractSocket::UnconnectedState);
    // The Create request was not carried out.
    QCOMPARE(m_core->jobRegistry().count(), 0);
    QCOMPARE(EventLog::instance().todayLines().filter(QStringLiteral("Set a password")).size(), 1);
    // Said once a minute, not once a connection.
    Peer second(connectTcp());
    QTRY_COMPARE(second.messages.size(), 1);
    QCOMPARE(EventLog::instance().todayLines().filter(QStringLiteral("Set a password")).size(), 1);

    // With a password the same client is asked for it.
    m_core->mutableConfig().accessHash = kHash;
    Peer withPassword(connectTcp());
    withPassword.send(QStringLiteral("<Request Type='Refresh'/>"));
    QTRY_COMPARE(withPassword.messages.size(), 1);
    QCOMPARE(withPassword.type(0), QStringLiteral("AuthorizationRequired"));
}

void TestProtocol::strangersNeverKeepAnAdministratorOut_data()
{
    QTest::addColumn<QString>("stranger");
    QTest::newRow("silent") << QStringLiteral("silent");
    QTest::newRow("chattering") << QStringLiteral("chattering");
    QTest::newRow("reconnecting") << QStringLiteral("reconnecting");
}

void TestProtocol::strangersNeverKeepAnAdministratorOut()
{
    QFETCH(QString, stranger);
    m_core->mutableConfig().accessHash = kHash;
    // Guests get 300 ms to give the password.
    m_core->server().setGuestDeadline(300);
    std::vector<std::unique_ptr<Peer>> strangers;
    // Every 50 ms the chattering strangers refresh and the reconnecting ones come again; silent
    // strangers do nothing.
    QTimer chatter;
    connect(&chatter, &QTimer::timeout, this, [&] {
        if (stranger == QLatin1String("chattering")) {
            for (auto &peer : strangers)
                peer->send(QStringLiteral("<Request Type='Refresh'/>"));
        } else if (stranger == QLatin1String("reconnecting")) {
            // Hang up and come again at once, as fast as the loop turns.
            strangers.clear();
            for (int i = 0; i < 8; ++i)
                strangers.push_back(std::make_unique<Peer>(connectTcp()));
        }
    });
    for (int i = 0; i < 8; ++i)
        strangers.push_back(std::make_unique<Peer>(connectTcp()));
    chatter.start(50);
    QTRY_VERIFY(m_core->server().guestCount() > 0);
    QVERIFY(!m_core->server().isClientConnected());
    // Eight connections from one address give at most MaxGuestsPerAddress guests, and none of them
    // takes the client's place.
    QVERIFY(m_core->server().guestCount() <= ConnectionServer::MaxGuestsPerAddress);

    {
        QElapsedTimer served;
        served.start();
        Peer local(connectLocal());
        local.send(QStringLiteral("<Request Type='Settings'/>"));
        QTRY_COMPARE(local.messages.size(), 1);
        QCOMPARE(local.type(0), QStringLiteral("Settings"));
        // Reports how long the local administrator waited, for information only.
        qInfo("administrator on the local socket served after %lld ms", served.elapsed());
    }
    QTRY_VERIFY(!m_core->server().isClientConnected());
    {
        Peer admin(connectTcp(QStringLiteral("127.0.0.2")));
        admin.send(QStringLiteral("<Request Type='ClientInfo' User='ann' Host='pc'/>"));
        admin.send(QStringLiteral("<Request Type='Authorization' Hash='%1'/>").arg(kHash));
        admin.send(QStringLiteral("<Request Type='Settings'/>"));
        QTRY_COMPARE(admin.messages.size(), 2);
        QCOMPARE(admin.type(0), QStringLiteral("AuthorizationRequired"));
        QCOMPARE(admin.type(1), QStringLiteral("Settings"));
    }
    // Reconnecting strangers replace themselves every 50 ms, so their guest count never reaches
    // zero.
    if (stranger != QLatin1String("reconnecting")) {
        // No traffic extends a guest's deadline.
        QTRY_COMPARE_WITH_TIMEOUT(m_core->server().guestCount(), 0, 2000);
    }
}

void TestProtocol::unnamedClientsAreNamedByWhereTheyComeFrom()
{
    // The password makes the later TCP client authorize before it is served.
    m_core->mutableConfig().accessHash = kHash;
    {
        Peer named(connectLocal());
        named.send(QStringLiteral("<Request Type='ClientInfo' User='ann' Host='pc'/>"));
        named.send(QStringLiteral("<Request Type='Settings'/>"));
        QTRY_COMPARE(named.messages.size(), 1);
    }
    QTRY_VERIFY(!m_core->server().isClientConnected());
    // The name given through ClientInfo is cleared when that client leaves.
    QCOMPARE(m_core->server().clientId(), QString());

    // A local client without ClientInfo is named by its uid, here the effective uid of this test.
    const QString local = QStringLiteral("local client, uid %1").arg(::geteuid());
    {
        Peer unnamed(connectLocal());
        unnamed.send(QStringLiteral("<Request Type='Settings'/>"));
        QTRY_COMPARE(unnamed.messages.size(), 1);
        // A TCP guest sees the holder's name in the Info of its Occupied answer.
        Peer second(connectTcp());
        QTRY_COMPARE(second.messages.size(), 1);
        QCOMPARE(second.element(0).attribute(QStringLiteral("Info")), local);
    }
    QTRY_VERIFY(!m_core->server().isClientConnected());
    // The disconnect line uses the same name, once.
    QCOMPARE(EventLog::instance().todayLines().filter(QStringLiteral("\t") + local + QStringLiteral(" has disconnected")).size(), 1);

    Peer tcp(connectTcp());
    tcp.send(QStringLiteral("<Request Type='Authorization' Hash='%1'/>").arg(kHash));
    tcp.send(QStringLiteral("<Request Type='Settings'/>"));
    // The Settings answer shows that the unnamed TCP client holds the connection; it is then named
    // by its address.
    QTRY_COMPARE(tcp.messages.size(), 1);
    Peer third(connectLocal());
    QTRY_COMPARE(third.messages.size(), 1);
    QCOMPARE(third.element(0).attribute(QStringLiteral("Info")), QStringLiteral("127.0.0.1"));
}

void TestProtocol::guestsThatLeaveAreSummedUpOnceAMinute()
{
    // The tally's period does not end until the clock is advanced.
    FakeClock clock;
    m_core->mutableConfig().accessHash = kHash;
    const int before = EventLog::instance().todayLines().size();
    // Each guest connects and hangs up without authorizing; the count waits until the server has
    // seen both.
    for (int i = 0; i < 20; ++i) {
        QTcpSocket *socket = connectTcp();
        QTRY_VERIFY(m_core->server().guestCount() == 1);
        delete socket;
        QTRY_VERIFY(m_core->server().guestCount() == 0);
    }
    // Nothing is logged within the period.
    QCOMPARE(EventLog::instance().todayLines().size(), before);
    clock.advance(GuestTally::PeriodMs);
    // After the period, one more guest brings the total to 21, and a single summary line counts
    // them all.
    delete connectTcp();
    QTRY_COMPARE(EventLog::instance().todayLines().size(), before + 1);
    QVERIFY(EventLog::instance().todayLines().constLast().endsWith(
        QStringLiteral("\t21 connections from 127.0.0.1 closed without authorization")));
}

void TestProtocol::refusalsDuringAPauseAreSummedUpWithoutOtherGuests()
{
    FakeClock clock;
    m_core->mutableConfig().accessHash = kHash;
    // The connections that the summaries since line `from` count. Which period the last
    // wrong password falls in depends on when the summary's timer runs: either way each
    // connection is counted once.
    const auto summed = [](qsizetype from) {
        static const QRegularExpression summary(
            QStringLiteral("\t(\\d+) connections? from 127\\.0\\.0\\.1 closed without authorization$"));
        int count = 0;
        for (const QString &line : EventLog::instance().todayLines().mid(from)) {
            if (const QRegularExpressionMatch match = summary.match(line); match.hasMatch())
                count += match.captured(1).toInt();
        }
        return count;
    };
    const qsizetype before = EventLog::instance().todayLines().size();
    // A 300 ms guest deadline and a 50 ms summary timer keep the waits short.
    m_core->server().setGuestDeadline(300);
    m_core->server().setGuestSummaryInterval(50);
    // Wrong passwords, each as soon as the last pause allows, until the pause outlasts the
    // tally's period; the period's line is written and counting starts over.
    for (int i = 0; i < 7; ++i) {
        if (i > 0)
            clock.advance(qint64(PasswordGate::FirstDelayMs) << (i - 1));
        Peer wrong(connectTcp());
        wrong.send(QStringLiteral("<Request Type='Authorization' Hash='wrong'/>"));
        QTRY_COMPARE(wrong.messages.size(), 1);
        QCOMPARE(wrong.type(0), QStringLiteral("AuthorizationFailed"));
    }
    QTRY_COMPARE(m_core->server().guestCount(), 0);
    // Moving one period on closes the period of the seven failures and leaves the 4 seconds that
    // RetryAfter reports below.
    clock.advance(GuestTally::PeriodMs);
    QTRY_COMPARE(summed(before), 7);
    const qsizetype afterPause = EventLog::instance().todayLines().size();

    // Four seconds of the pause are left, more than a guest may wait: turned away at the
    // door, told how long to wait, and counted though no guest comes or goes after them.
    for (int i = 0; i < 3; ++i) {
        // While the pause lasts, each connection is refused at the door with TooManyAttempts.
        QTcpSocket *socket = connectTcp();
        Peer refused(socket);
        QTRY_COMPARE(refused.messages.size(), 1);
        QCOMPARE(refused.element(0).attribute(QStringLiteral("Type")), QStringLiteral("TooManyAttempts"));
        QCOMPARE(refused.element(0).attribute(QStringLiteral("RetryAfter")), QStringLiteral("4"));
        QTRY_COMPARE(socket->state(), QAbstractSocket::UnconnectedState);
    }
    clock.advance(GuestTally::PeriodMs);
    // The next period's summary counts the three refusals.
    QTRY_COMPARE(summed(afterPause), 3);
}

void TestProtocol::localStrangersAreTurnedAway()
{
    // -2 matches no uid, so a changed value shows that the check ran.
    qint64 seenUid = -2;
    // The installed check receives the client's uid and refuses every one.
    m_core->server().setLocalPeerCheck([&seenUid](qint64 uid) {
        seenUid = uid;
        return false;
    });
    QLocalSocket *socket = connectLocal();
    Peer peer(socket);
    peer.send(QStringLiteral("<Request Type='Settings'/>"));
    QTRY_COMPARE(socket->state(), QLocalSocket::UnconnectedState);
    // Told why, and nothing it asked for.
    QCOMPARE(peer.messages, QStringList{QStringLiteral("<Response Type='NotAllowed' Reason='NotAdministrator'/>")});
    // The uid passed is the effective uid of this process, which made the connection.
    QCOMPARE(seenUid, qint64(::geteuid()));
    QVERIFY(!m_core->server().isClientConnected());
    QVERIFY(!EventLog::instance().todayLines().filter(QStringLiteral("Local client refused")).isEmpty());
}

void TestProtocol::malformedStreamClosesOnlyThatConnection()
{
    QLocalSocket *bad = connectLocal();
    Peer peer(bad);
    // Bytes the framing rejects close this local connection.
    peer.sendRaw(QByteArray::fromHex("000700000003414243"));
    QTRY_COMPARE(bad->state(), QLocalSocket::UnconnectedState);
    QTRY_VERIFY(!m_core->server().isClientConnected());

    Peer good(connectLocal());
    // Text that is not XML, a root other than Request, a Request without Type and an empty message
    // draw no answer and keep the connection open.
    good.send(QStringLiteral("not xml at all <"));
    good.send(QStringLiteral("<Other Type='Settings'/>"));
    good.send(QStringLiteral("<Request/>"));
    good.send(QString());
    good.send(QStringLiteral("<Request Type='Settings'/>"));
    // Only the valid Settings request is answered.
    QTRY_COMPARE(good.messages.size(), 1);
    QCOMPARE(good.type(0), QStringLiteral("Settings"));
}

void TestProtocol::guestsThatHungUpAreToldFromSilentOnes()
{
    // A crowd that reconnects in a loop leaves guests whose end has not been read yet; they
    // must make room before a silent client that is still there (who may be the owner).
    QTcpServer door;
    // A private QTcpServer supplies accepted sockets so that GuestConnection is tried on its own,
    // without the Core.
    QVERIFY(door.listen(QHostAddress::LocalHost));
    QTcpSocket staying;
    QTcpSocket leaving;
    staying.connectToHost(QHostAddress::LocalHost, door.serverPort());
    leaving.connectToHost(QHostAddress::LocalHost, door.serverPort());
    QVERIFY(staying.waitForConnected(5000) && leaving.waitForConnected(5000));
    QTRY_VERIFY(door.hasPendingConnections());
    QTcpSocket *first = door.nextPendingConnection();
    QTRY_VERIFY(door.hasPendingConnections());
    QTcpSocket *second = door.nextPendingConnection();
    // Accepted sockets come in no fixed order; the one whose peer port is staying's local port
    // belongs to staying.
    const bool firstStays = first->peerPort() == staying.localPort();
    // Both guests get the same arguments, so only the hang-up tells them apart.
    GuestConnection stayingGuest(firstStays ? first : second, 10000, nullptr);
    GuestConnection leavingGuest(firstStays ? second : first, 10000, nullptr);
    QVERIFY(!stayingGuest.hasHungUp());
    QVERIFY(!leavingGuest.hasHungUp());
    // abort drops the connection at once.
    leaving.abort();
    // Seen before any notification of the socket has been handled: no event loop runs here.
    QElapsedTimer waited;
    waited.start();
    // Polls with short sleeps, up to 5 s, with no event loop running, so the change must be found
    // by hasHungUp itself.
    while (!leavingGuest.hasHungUp() && waited.elapsed() < 5000)
        QThread::msleep(1);
    QVERIFY(leavingGuest.hasHungUp());
    QVERIFY(!stayingGuest.hasHungUp());
}

void TestProtocol::silentClientIsDropped()
{
    // The local client never sends anything, so after 200 ms the server closes it.
    m_core->server().setIdleTimeout(200);
    QLocalSocket *socket = connectLocal();
    QTRY_COMPARE(socket->state(), QLocalSocket::UnconnectedState);
    QTRY_VERIFY(!m_core->server().isClientConnected());
    // The freed place serves the next client.
    Peer next(connectLocal());
    next.send(QStringLiteral("<Request Type='Settings'/>"));
    QTRY_COMPARE(next.messages.size(), 1);
}

void TestProtocol::settingsRoundTripLeavesAbsentElementsAlone()
{
    // Set before the client asks, so the Settings answer can report it.
    UsageMonitor::instance().setAdjustedBandwidthKbit(5000);
    Peer peer(connectLocal());
    // ClearLogFile empties today's log, which the line count of 0 below checks.
    peer.send(QStringLiteral("<Request Type='UpdateSettings'><Data><ClearLogFile>true</ClearLogFile></Data></Request>"));
    peer.send(QStringLiteral("<Request Type='Settings'/>"));
    QTRY_COMPARE(peer.messages.size(), 1);
    const QDomElement data = peer.element(0).firstChildElement(QStringLiteral("Data"));
    // Bandwidth is compared only when the monitor keeps an adjusted value of zero or more.
    if (UsageMonitor::instance().adjustedBandwidthKbit() >= 0)
        QCOMPARE(data.firstChildElement(QStringLiteral("Bandwidth")).text(), QStringLiteral("5000"));
    // Elements missing from the update keep their values: AllowRemoteAccess is still 1.
    QCOMPARE(data.firstChildElement(QStringLiteral("AllowRemoteAccess")).text(), QStringLiteral("1"));
    QCOMPARE(EventLog::instance().todayLines().size(), 0);

    const int oldPort = m_core->server().tcpPort();
    peer.send(QStringLiteral("<Request Type='UpdateSettings'><Data><PortTCP>1024</PortTCP><AllowRemoteAccess>false</AllowRemoteAccess>"
                             "<AccessHash>%1</AccessHash></Data></Request>").arg(kHash));
    peer.send(QStringLiteral("<Request Type='Settings'/>"));
    QTRY_COMPARE(peer.messages.size(), 2);
    // The port in the update does not move the running listener.
    QCOMPARE(m_core->server().tcpPort(), oldPort);
    QVERIFY(!m_core->config().allowRemoteAccess);
    QCOMPARE(m_core->config().accessHash, kHash);
    QCOMPARE(peer.element(1).firstChildElement().firstChildElement(QStringLiteral("PasswordSet")).text(), QStringLiteral("1"));

    // The metrics file: an absolute path is taken, a relative one is not, and '' switches it off.
    const auto metricsFileAfter = [&peer](const QString &path) {
        // Sends only MetricsFile and returns the MetricsFile of the next Settings answer, or "no
        // answer" after 5 s.
        const qsizetype before = peer.messages.size();
        peer.send(QStringLiteral("<Request Type='UpdateSettings'><Data><MetricsFile>%1</MetricsFile></Data></Request>")
                      .arg(path));
        peer.send(QStringLiteral("<Request Type='Settings'/>"));
        if (!QTest::qWaitFor([&] { return peer.messages.size() > before; }, 5000))
            return QStringLiteral("no answer");
        return peer.element(peer.messages.size() - 1)
            .firstChildElement()
            .firstChildElement(QStringLiteral("MetricsFile"))
            .text();
    };
    // The path holds '&', so the escaped text must be decoded back to the same path.
    const QString metrics = m_dir->filePath(QStringLiteral("v&w.prom"));
    QCOMPARE(metricsFileAfter(metrics.toHtmlEscaped()), metrics);
    // A relative path is refused and the previous value stays.
    QCOMPARE(metricsFileAfter(QStringLiteral("v.prom")), metrics);
    QCOMPARE(m_core->config().metricsFile, metrics);
    // An empty value switches the file off.
    QCOMPARE(metricsFileAfter(QString()), QString());
}

void TestProtocol::largeAnswersUseTheLongFrame()
{
    // 300 jobs make the Refresh answer's JobList large.
    for (int i = 0; i < 300; ++i)
        m_core->jobRegistry().create(QStringLiteral("<Job Name='job %1 with a long enough name'><TaskList>"
                                                    "<Task Type='RunProgram'><Path>/bin/true</Path></Task>"
                                                    "</TaskList></Job>").arg(i));
    Peer peer(connectLocal());
    peer.send(QStringLiteral("<Request Type='Refresh'/>"));
    peer.send(QStringLiteral("<Request Type='Settings'/>"));
    QTRY_VERIFY(peer.messages.size() >= 2);
    // An answer over 32765 characters arrived whole.
    QVERIFY(peer.messages.at(0).size() > 32765);
    QCOMPARE(peer.element(0).firstChildElement(QStringLiteral("JobList")).childNodes().size(), 300);
    // The Settings answer after it shows that the stream stayed in step.
    QCOMPARE(peer.type(peer.messages.size() - 1), QStringLiteral("Settings"));
}

QTEST_GUILESS_MAIN(TestProtocol)
#include "TestProtocol.moc"
