/*
 * Drives a running Core through its ConnectionServer over real local and TCP sockets, speaking the
 * framed XML wire format the way a client does. Before each test, init builds a fresh Core in a
 * temporary folder, listening on a local socket and an OS-chosen TCP port, after clearing the
 * shared EventLog. The Peer helper wraps one socket, decodes every incoming frame into messages,
 * and reads the root element or its Type attribute. Tests check refreshes, job requests, the
 * single-client rule, log-line sanitizing, password checks, refused local users, malformed input,
 * idle drops, settings updates and large frames.
 */
#include "base/EventLog.h"
#include "common/FrameCodec.h"
#include "core/ConnectionServer.h"
#include "core/Core.h"
#include "jobs/JobRegistry.h"
#include "monitor/UsageMonitor.h"

#include "CoreFixture.h"
#include "FakeClock.h"

#include <QDomDocument>
#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

const QString kHash = QStringLiteral("0123456789abcdef0123456789abcdef01234567");

// A peer that speaks the wire format and collects every answer.
class Peer : public QObject
{
public:
    // Every readyRead drains the socket into the codec, so messages fill in arrival order.
    explicit Peer(QIODevice *socket) : m_socket(socket)
    {
        connect(socket, &QIODevice::readyRead, this, &Peer::read);
        // An answer may have arrived before anyone listened.
        QMetaObject::invokeMethod(this, &Peer::read, Qt::QueuedConnection);
    }
    // Both sockets come from connectLocal or connectTcp, which give them the test object as
    // parent. deleteLater then frees them on the next event loop pass.
    ~Peer() override
    {
        // Hang up, as a client that goes away does.
        if (auto *local = qobject_cast<QLocalSocket *>(m_socket))
            local->abort();
        else if (auto *tcp = qobject_cast<QTcpSocket *>(m_socket))
            tcp->abort();
        m_socket->deleteLater();
    }
    // When feed rejects the bytes, nothing is taken from the codec.
    void read()
    {
        if (!m_codec.feed(m_socket->readAll()))
            return;
        while (m_codec.hasMessage())
            messages << m_codec.takeMessage();
    }
    void send(const QString &message) { m_socket->write(FrameCodec::encode(message)); }
    void sendRaw(const QByteArray &bytes) { m_socket->write(bytes); }
    // messages.value returns an empty string for an index out of range. setContent then fails, and
    // the result is an empty Type rather than a crash.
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
    void failedAuthorizationClosesAndSlowsTheNextTry();
    void remoteClientsNeedAPassword();
    void localStrangersAreTurnedAway();
    void malformedStreamClosesOnlyThatConnection();
    void silentClientIsDropped();
    void settingsRoundTripLeavesAbsentElementsAlone();
    void largeAnswersUseTheLongFrame();

private:
    QLocalSocket *connectLocal();
    QTcpSocket *connectTcp();

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Core> m_core;
};

void TestProtocol::init()
{
    // EventLog is a single shared instance, so lines from the previous test are cleared first.
    EventLog::instance().reset();
    m_dir = std::make_unique<QTemporaryDir>();
    m_core = CoreFixture::create(m_dir->filePath(QStringLiteral("data")));
    QVERIFY(m_core->startUp());
    // Port 0 lets the system pick a free TCP port, which tests read back through tcpPort.
    QVERIFY(m_core->server().listenLocal(m_dir->filePath(QStringLiteral("run"))));
    QVERIFY(m_core->server().listenTcp(0));
}

void TestProtocol::cleanup()
{
    // The Core is destroyed before the temporary folder holding its data goes away.
    m_core.reset();
    m_dir.reset();
}

QLocalSocket *TestProtocol::connectLocal()
{
    auto *socket = new QLocalSocket(this);
    socket->connectToServer(m_core->server().localSocketPath());
    // A failed connect only warns. The socket is still returned, and the test then fails at its
    // own checks.
    if (!socket->waitForConnected(5000))
        qWarning() << socket->errorString();
    return socket;
}

QTcpSocket *TestProtocol::connectTcp()
{
    auto *socket = new QTcpSocket(this);
    socket->connectToHost(QHostAddress::LocalHost, quint16(m_core->server().tcpPort()));
    if (!socket->waitForConnected(5000))
        qWarning() << socket->errorString();
    return socket;
}

void TestProtocol::refreshSendsFiguresJobsAndPendingLines()
{
    Peer peer(connectLocal());
    // ClientInfo has no answer of its own. It only names the client for the connection log line.
    peer.send(QStringLiteral("<Request Type='ClientInfo' User='ann' Host='pc'/>"));
    peer.send(QStringLiteral("<Request Type='Refresh' Rate='250'/>"));
    QTRY_VERIFY(peer.messages.size() >= 2);
    // The extra wait lets any further lines arrive before the count is checked.
    QTest::qWait(50);
    const int lines = EventLog::instance().todayLines().size();
    // One Refresh answer is followed by one Log message per line of today's log. The last of
    // these, at index `lines`, is this client's connection line.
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
    QTRY_COMPARE(peer.messages.size(), 2 + lines);
    QCOMPARE(peer.type(1 + lines), QStringLiteral("Refresh"));
}

void TestProtocol::requestsReachTheJobs()
{
    Peer peer(connectLocal());
    // The job name uses XML entities. The Edit answer shows it decoded.
    peer.send(QStringLiteral("<Request Type='Create'><Job Name='Tom&apos;s &lt;job&gt;'><Main><Enabled>true</Enabled></Main>"
                             "</Job></Request>"));
    peer.send(QStringLiteral("<Request Type='Create'><Job Name='second'/></Request>"));
    // ToggleStatus on the second job draws no message. Only the two Edit requests are answered.
    peer.send(QStringLiteral("<Request Type='ToggleStatus' Top='1' Sub='-1'/>"));
    peer.send(QStringLiteral("<Request Type='Edit' Top='0' Sub='-1'/>"));
    // Edit for an index that does not exist still answers, with an empty Response that echoes Sub
    // as Task.
    peer.send(QStringLiteral("<Request Type='Edit' Top='5' Sub='3'/>"));
    QTRY_COMPARE(peer.messages.size(), 2);
    const QDomElement edit = peer.element(0);
    QCOMPARE(edit.attribute(QStringLiteral("Task")), QStringLiteral("-1"));
    QCOMPARE(edit.firstChildElement(QStringLiteral("Job")).attribute(QStringLiteral("Name")), QStringLiteral("Tom's <job>"));
    QCOMPARE(peer.messages.at(1), QStringLiteral("<Response Type='Edit' Task='3'></Response>"));
    QCOMPARE(m_core->jobRegistry().count(), 2);

    // Replace finds the job by OldName. The out-of-range Remove is ignored.
    peer.send(QStringLiteral("<Request Type='Replace'><Job Name='renamed' OldName='second'/></Request>"));
    peer.send(QStringLiteral("<Request Type='Remove' Top='0' Sub='-1'/>"));
    peer.send(QStringLiteral("<Request Type='Remove' Top='7' Sub='-1'/>"));
    // Refresh serves as a marker: its answer arrives only after the earlier requests have been
    // handled.
    peer.send(QStringLiteral("<Request Type='Refresh'/>"));
    QTRY_VERIFY(peer.messages.size() >= 3);
    QCOMPARE(m_core->jobRegistry().names(), QStringList{QStringLiteral("renamed")});
}

void TestProtocol::secondClientIsOccupiedWithEscapedName()
{
    Peer first(connectLocal());
    first.send(QStringLiteral("<Request Type='ClientInfo' User='O&apos;Brien' Host='&lt;pc&gt;'/>"));
    // The Settings answer shows this connection became the active client before the others try.
    first.send(QStringLiteral("<Request Type='Settings'/>"));
    QTRY_COMPARE(first.messages.size(), 1);

    // Each second client, over local or TCP, is told Occupied with the first client's user@host
    // unescaped. It is then hung up when its Peer leaves the loop body.
    for (QIODevice *socket : {static_cast<QIODevice *>(connectLocal()), static_cast<QIODevice *>(connectTcp())}) {
        Peer second(socket);
        QTRY_COMPARE(second.messages.size(), 1);
        QCOMPARE(second.type(0), QStringLiteral("Occupied"));
        QCOMPARE(second.element(0).attribute(QStringLiteral("Info")), QStringLiteral("O'Brien@<pc>"));
    }
    // The first client is not disturbed.
    first.send(QStringLiteral("<Request Type='Settings'/>"));
    QTRY_COMPARE(first.messages.size(), 2);
}

void TestProtocol::clientInfoCannotForgeLogLines()
{
    Peer client(connectLocal());
    const QString longHost(200, QLatin1Char('h'));
    // The user name carries newline, tab, carriage return, U+2028 and U+0085 as character
    // references. The host is 200 characters long.
    client.send(QStringLiteral("<Request Type='ClientInfo' User='x&#10;23:59:59&#9;Server Shutdown ++&#13;&#x2028;&#x85;'"
                               " Host='%1'/>")
                    .arg(longHost));
    client.send(QStringLiteral("<Request Type='Settings'/>"));
    QTRY_COMPARE(client.messages.size(), 1);

    const QStringList connected = EventLog::instance().todayLines().filter(QStringLiteral("has connected"));
    QCOMPARE(connected.size(), 1);
    // The text after the first tab is kept, which leaves the message without its time column.
    const QString text = connected.constFirst().section(QLatin1Char('\t'), 1);
    // Each of those control and separator characters becomes one space, which is why three spaces
    // follow "++". The host is cut to 64 characters.
    QCOMPARE(text, QStringLiteral("x 23:59:59 Server Shutdown ++   @") + longHost.left(64) +
                       QStringLiteral(" has connected to the server"));
    // Only one line mentions Server Shutdown, so no forged second line exists.
    QVERIFY(EventLog::instance().todayLines().filter(QStringLiteral("Server Shutdown")).size() == 1);
    // And the day file holds it as one line.
    QVERIFY(EventLog::instance().saveCurrentDay());
    QFile day(EventLog::instance().dayFilePath(EventLog::instance().currentDate()));
    QVERIFY(day.open(QIODevice::ReadOnly));
    // Every non-empty line in the saved file has exactly one tab, so no injected separator split a
    // record.
    for (const QByteArray &line : day.readAll().split('\n'))
        QVERIFY2(line.isEmpty() || line.count('\t') == 1, line.constData());
}

void TestProtocol::passwordGateOverTcp()
{
    // A local client is not asked for the hash, and the Settings answer reports PasswordSet as
    // "1".
    m_core->mutableConfig().accessHash = kHash;
    {
        Peer local(connectLocal());
        local.send(QStringLiteral("<Request Type='Settings'/>"));
        QTRY_COMPARE(local.messages.size(), 1);
        QCOMPARE(local.type(0), QStringLiteral("Settings"));
        QCOMPARE(local.element(0).firstChildElement().firstChildElement(QStringLiteral("PasswordSet")).text(), QStringLiteral("1"));
    }
    // The server takes one client at a time, so the TCP peer can connect only after the local one
    // has gone.
    QTRY_VERIFY(!m_core->server().isClientConnected());

    Peer peer(connectTcp());
    peer.send(QStringLiteral("<Request Type='Settings'/>"));
    peer.send(QStringLiteral("<Request Type='Settings'/>"));
    // Before authorization, both Settings requests together draw just one AuthorizationRequired.
    // The later count of 2 shows the second request produced nothing.
    QTRY_COMPARE(peer.messages.size(), 1);
    QCOMPARE(peer.type(0), QStringLiteral("AuthorizationRequired"));
    peer.send(QStringLiteral("<Request Type='Authorization' Hash='%1'/>").arg(kHash));
    peer.send(QStringLiteral("<Request Type='Settings'/>"));
    // Authorization itself is not answered. The next message is the Settings reply.
    QTRY_COMPARE(peer.messages.size(), 2);
    QCOMPARE(peer.type(1), QStringLiteral("Settings"));
}

void TestProtocol::failedAuthorizationClosesAndSlowsTheNextTry()
{
    // Only clock.advance below releases the held requests, so the pause is measured on this clock,
    // not on real time.
    FakeClock clock;
    m_core->mutableConfig().accessHash = kHash;
    QTcpSocket *socket = connectTcp();
    Peer peer(socket);
    peer.send(QStringLiteral("<Request Type='Authorization' Hash='wrong'/>"));
    QTRY_COMPARE(peer.messages.size(), 1);
    QCOMPARE(peer.type(0), QStringLiteral("AuthorizationFailed"));
    // After a wrong hash the server closes the connection itself and logs the failure.
    QTRY_COMPARE(socket->state(), QAbstractSocket::UnconnectedState);
    QVERIFY(!EventLog::instance().todayLines().filter(QStringLiteral("Authorization failed")).isEmpty());

    // The next try from that address waits until its pause is over, even with the right hash.
    Peer again(connectTcp());
    again.send(QStringLiteral("<Request Type='Authorization' Hash='%1'/>").arg(kHash));
    again.send(QStringLiteral("<Request Type='Settings'/>"));
    // The second connection comes from the same loopback address and so faces the first pause of
    // 1000 ms. Its requests are held, not dropped: none are answered after 600 ms of real time,
    // yet Settings arrives once the clock moves by 1000.
    QTest::qWait(600);
    QCOMPARE(again.messages.size(), 0);
    clock.advance(1000);
    QTRY_COMPARE(again.messages.size(), 1);
    QCOMPARE(again.type(0), QStringLiteral("Settings"));
}

void TestProtocol::remoteClientsNeedAPassword()
{
    // Loopback TCP is treated as remote here. Without an access hash, the server announces
    // RemoteAccessDisabled unasked, closes, and logs a hint about setting a password.
    m_core->server().setLoopbackIsRemote(true);
    QTcpSocket *socket = connectTcp();
    Peer peer(socket);
    QTRY_COMPARE(peer.messages.size(), 1);
    QCOMPARE(peer.messages.at(0), QStringLiteral("<Response Type='RemoteAccessDisabled'/>"));
    QTRY_COMPARE(socket->state(), QAbstractSocket::UnconnectedState);
    QVERIFY(!EventLog::instance().todayLines().filter(QStringLiteral("Set a password")).isEmpty());

    // With a password the same client is asked for it.
    m_core->mutableConfig().accessHash = kHash;
    Peer withPassword(connectTcp());
    withPassword.send(QStringLiteral("<Request Type='Refresh'/>"));
    QTRY_COMPARE(withPassword.messages.size(), 1);
    QCOMPARE(withPassword.type(0), QStringLiteral("AuthorizationRequired"));
}

void TestProtocol::localStrangersAreTurnedAway()
{
    // The start value of -2 makes any call to the check visible. The check receives the effective
    // uid of the connecting process, which here is this test itself.
    qint64 seenUid = -2;
    m_core->server().setLocalPeerCheck([&seenUid](qint64 uid) {
        seenUid = uid;
        return false;
    });
    QLocalSocket *socket = connectLocal();
    Peer peer(socket);
    peer.send(QStringLiteral("<Request Type='Settings'/>"));
    // The refused client gets no message at all. Its connection is closed and does not count as
    // the connected client.
    QTRY_COMPARE(socket->state(), QLocalSocket::UnconnectedState);
    QCOMPARE(peer.messages.size(), 0);
    QCOMPARE(seenUid, qint64(::geteuid()));
    QVERIFY(!m_core->server().isClientConnected());
    QVERIFY(!EventLog::instance().todayLines().filter(QStringLiteral("Local client refused")).isEmpty());
}

void TestProtocol::malformedStreamClosesOnlyThatConnection()
{
    QLocalSocket *bad = connectLocal();
    Peer peer(bad);
    // These raw bytes are not a valid frame, so the server closes this connection and frees the
    // client slot.
    peer.sendRaw(QByteArray::fromHex("000700000003414243"));
    QTRY_COMPARE(bad->state(), QLocalSocket::UnconnectedState);
    QTRY_VERIFY(!m_core->server().isClientConnected());

    Peer good(connectLocal());
    // Text that is not XML, a wrong root, a Request without Type and an empty message are each
    // ignored without closing. Only the final Settings is answered.
    good.send(QStringLiteral("not xml at all <"));
    good.send(QStringLiteral("<Other Type='Settings'/>"));
    good.send(QStringLiteral("<Request/>"));
    good.send(QString());
    good.send(QStringLiteral("<Request Type='Settings'/>"));
    QTRY_COMPARE(good.messages.size(), 1);
    QCOMPARE(good.type(0), QStringLiteral("Settings"));
}

void TestProtocol::silentClientIsDropped()
{
    // With a 200 ms idle timeout, a client that never sends is disconnected, and the next client
    // is served.
    m_core->server().setIdleTimeout(200);
    QLocalSocket *socket = connectLocal();
    QTRY_COMPARE(socket->state(), QLocalSocket::UnconnectedState);
    QTRY_VERIFY(!m_core->server().isClientConnected());
    Peer next(connectLocal());
    next.send(QStringLiteral("<Request Type='Settings'/>"));
    QTRY_COMPARE(next.messages.size(), 1);
}

void TestProtocol::settingsRoundTripLeavesAbsentElementsAlone()
{
    // The bandwidth figure is shown only while the monitor holds a non-negative adjusted value.
    // That explains the conditional check below.
    UsageMonitor::instance().setAdjustedBandwidthKbit(5000);
    Peer peer(connectLocal());
    // An update with only ClearLogFile leaves Bandwidth and AllowRemoteAccess as they were. It
    // also empties today's log, including this client's connection line.
    peer.send(QStringLiteral("<Request Type='UpdateSettings'><Data><ClearLogFile>true</ClearLogFile></Data></Request>"));
    peer.send(QStringLiteral("<Request Type='Settings'/>"));
    QTRY_COMPARE(peer.messages.size(), 1);
    const QDomElement data = peer.element(0).firstChildElement(QStringLiteral("Data"));
    if (UsageMonitor::instance().adjustedBandwidthKbit() >= 0)
        QCOMPARE(data.firstChildElement(QStringLiteral("Bandwidth")).text(), QStringLiteral("5000"));
    QCOMPARE(data.firstChildElement(QStringLiteral("AllowRemoteAccess")).text(), QStringLiteral("1"));
    QCOMPARE(EventLog::instance().todayLines().size(), 0);

    const int oldPort = m_core->server().tcpPort();
    // The port of 1024 leaves the listening port unchanged. The remote flag and the hash are
    // stored, and the hash then shows as PasswordSet "1".
    peer.send(QStringLiteral("<Request Type='UpdateSettings'><Data><PortTCP>1024</PortTCP><AllowRemoteAccess>false</AllowRemoteAccess>"
                             "<AccessHash>%1</AccessHash></Data></Request>").arg(kHash));
    peer.send(QStringLiteral("<Request Type='Settings'/>"));
    QTRY_COMPARE(peer.messages.size(), 2);
    QCOMPARE(m_core->server().tcpPort(), oldPort);
    QVERIFY(!m_core->config().allowRemoteAccess);
    QCOMPARE(m_core->config().accessHash, kHash);
    QCOMPARE(peer.element(1).firstChildElement().firstChildElement(QStringLiteral("PasswordSet")).text(), QStringLiteral("1"));
}

void TestProtocol::largeAnswersUseTheLongFrame()
{
    // 300 jobs with long names make the Refresh answer longer than 32765 characters.
    for (int i = 0; i < 300; ++i)
        m_core->jobRegistry().create(QStringLiteral("<Job Name='job %1 with a long enough name'><TaskList>"
                                                    "<Task Type='RunProgram'><Path>/bin/true</Path></Task>"
                                                    "</TaskList></Job>").arg(i));
    Peer peer(connectLocal());
    peer.send(QStringLiteral("<Request Type='Refresh'/>"));
    peer.send(QStringLiteral("<Request Type='Settings'/>"));
    QTRY_VERIFY(peer.messages.size() >= 2);
    QVERIFY(peer.messages.at(0).size() > 32765);
    // All 300 jobs parse out of the large frame. The Settings answer that follows still decodes,
    // so the frame boundary was read correctly.
    QCOMPARE(peer.element(0).firstChildElement(QStringLiteral("JobList")).childNodes().size(), 300);
    QCOMPARE(peer.type(peer.messages.size() - 1), QStringLiteral("Settings"));
}

QTEST_GUILESS_MAIN(TestProtocol)
#include "TestProtocol.moc"
