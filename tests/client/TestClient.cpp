/*
 * Tests the client's message framing and connection reporting against a local-socket server and a
 * TCP server on loopback, both owned by the test. initTestCase points the runtime-folder
 * environment variable at a temporary folder, so LocalSocketPath::resolve names a socket inside
 * it. init builds fresh servers and a fresh Client before each test, and cleanup destroys them.
 * connectClient drives a connection to the server's accepted end, and feedServer pushes raw bytes
 * from that end. The tests then watch Client's passMessage and connectionChanged signals through
 * QSignalSpy.
 */
#include "common/FrameCodec.h"
#include "net/Client.h"
#include "protocol/LocalSocketPath.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The client's framing against real servers owned by the test: a local socket in a
// temporary runtime folder and a TCP server on loopback.
class TestClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void framesArriveWhole_data();
    void framesArriveWhole();
    void nullFrameIsDropped();
    void longMessagesUseTheExtendedLength();
    void malformedStreamClosesTheConnection();
    void requestIsFramedOnTheWire_data();
    void requestIsFramedOnTheWire();
    void retryDoesNotDoubleNotifications();
    void timeOutAbortsAnUnfinishedConnect();
    void timeOutAfterConnectingDoesNothing();
    void peerClosingReportsDisconnected();
    void onDisconnectReportsOnceAndMakesAFreshSocket();
    void localConnectWithoutServerFails();
    void requestWithoutSocketIsDropped();
    void localServerPathFollowsTheEnvironment();

private:
    // Connects the client over `protocol` and returns the server's end.
    QIODevice *connectClient(int protocol);
    // Writes bytes from the server's end of the connection.
    void feedServer(QIODevice *peer, const QByteArray &bytes);

    // Holds the folder that the runtime-folder variable points at during the test case.
    QTemporaryDir m_runtime;
    std::unique_ptr<QLocalServer> m_localServer;
    std::unique_ptr<QTcpServer> m_tcpServer;
    std::unique_ptr<Client> m_client;
    // The variable's value before the test case, restored by cleanupTestCase.
    QByteArray m_savedRuntime;
};

void TestClient::initTestCase()
{
    QVERIFY(m_runtime.isValid());
    m_savedRuntime = qgetenv("VSLPRO_RUNTIME_DIR");
    // This must run before any init, because LocalSocketPath::resolve reads the variable to name
    // the server's socket.
    qputenv("VSLPRO_RUNTIME_DIR", m_runtime.path().toUtf8());
}

void TestClient::cleanupTestCase()
{
    // Only a null saved value leads to unsetting; an empty but non-null value is put back as it
    // was.
    if (m_savedRuntime.isNull())
        qunsetenv("VSLPRO_RUNTIME_DIR");
    else
        qputenv("VSLPRO_RUNTIME_DIR", m_savedRuntime);
}

void TestClient::init()
{
    m_localServer = std::make_unique<QLocalServer>();
    // Clears any socket file left at the path, so the listen below does not fail on a leftover.
    QLocalServer::removeServer(LocalSocketPath::resolve());
    QVERIFY(m_localServer->listen(LocalSocketPath::resolve()));
    m_tcpServer = std::make_unique<QTcpServer>();
    // Port 0 lets the system pick a free port, and the client is then pointed at whatever port was
    // chosen.
    QVERIFY(m_tcpServer->listen(QHostAddress::LocalHost, 0));
    m_client = std::make_unique<Client>();
    m_client->setHost(QStringLiteral("127.0.0.1"));
    m_client->setPort(m_tcpServer->serverPort());
}

void TestClient::cleanup()
{
    // The client goes first, so its sockets are destroyed before the servers they are connected
    // to.
    m_client.reset();
    m_tcpServer.reset();
    m_localServer.reset();
}

QIODevice *TestClient::connectClient(int protocol)
{
    // The spy exists before onConnect, so a report emitted while connecting is not missed.
    QSignalSpy state(m_client.get(), &Client::connectionChanged);
    m_client->setProtocol(protocol);
    m_client->onConnect();
    QIODevice *peer = nullptr;
    if (protocol == Client::TCP) {
        if (!m_tcpServer->waitForNewConnection(5000))
            return nullptr;
        peer = m_tcpServer->nextPendingConnection();
    } else {
        if (!m_localServer->waitForNewConnection(5000))
            return nullptr;
        peer = m_localServer->nextPendingConnection();
    }
    // The report may already have arrived while the server waited for the connection. The test
    // waits only when none is recorded yet.
    if (state.isEmpty() && !state.wait(5000))
        return nullptr;
    // The last report must be true (connected). Any failure returns nullptr, which makes the
    // caller's QVERIFY(peer) fail.
    if (state.constLast().at(0).toBool() != true)
        return nullptr;
    return peer;
}

void TestClient::feedServer(QIODevice *peer, const QByteArray &bytes)
{
    peer->write(bytes);
    // QIODevice has no flush, so the concrete socket type is looked up to push the bytes out at
    // once.
    if (auto *tcp = qobject_cast<QTcpSocket *>(peer))
        tcp->flush();
    else if (auto *local = qobject_cast<QLocalSocket *>(peer))
        local->flush();
}

void TestClient::framesArriveWhole_data()
{
    QTest::addColumn<int>("protocol");
    // cut is an offset into the third frame, or -1 to send a single byte first.
    QTest::addColumn<int>("cut");
    // Two whole frames and the first ten bytes of a third, then the rest; and a first
    // notification that holds a single byte.
    QTest::newRow("tcp, two and a half") << int(Client::TCP) << 10;
    QTest::newRow("local, two and a half") << int(Client::LNP) << 10;
    QTest::newRow("tcp, one byte first") << int(Client::TCP) << -1;
    QTest::newRow("local, one byte first") << int(Client::LNP) << -1;
}

void TestClient::framesArriveWhole()
{
    QFETCH(int, protocol);
    QFETCH(int, cut);
    QIODevice *peer = connectClient(protocol);
    QVERIFY(peer);
    QSignalSpy messages(m_client.get(), &Client::passMessage);

    const QStringList sent{QStringLiteral("<Response Type='Log' Info='12:00:00\ta'/>"),
                           QStringLiteral("<Response Type='ProcessList' List='init,'/>"),
                           QStringLiteral("<Response Type='Refresh'><JobList/></Response>")};
    QByteArray stream;
    for (const QString &message : sent)
        stream += FrameCodec::encode(message);
    const QByteArray third = FrameCodec::encode(sent.at(2));

    if (cut < 0) {
        // A single byte cannot form a message. The 50 ms wait gives the client time to read it and
        // proves that nothing is emitted.
        feedServer(peer, stream.left(1));
        QTest::qWait(50);
        QCOMPARE(messages.size(), 0);
        feedServer(peer, stream.mid(1));
    } else {
        // stream.size() - third.size() is where the third frame starts, and cut moves the split 10
        // bytes into it. The first send then holds two whole frames and a partial third.
        const qsizetype split = stream.size() - third.size() + cut;
        feedServer(peer, stream.left(split));
        QTRY_COMPARE(messages.size(), 2);
        // The partial third frame sits in the client's buffer until the rest arrives.
        QVERIFY(m_client->pendingBytes() > 0);
        feedServer(peer, stream.mid(split));
    }
    QTRY_COMPARE(messages.size(), 3);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(messages.at(i).at(0).toString(), sent.at(i));
    // Once all frames are delivered, no bytes remain buffered.
    QCOMPARE(m_client->pendingBytes(), 0);
}

void TestClient::nullFrameIsDropped()
{
    QIODevice *peer = connectClient(Client::TCP);
    QVERIFY(peer);
    QSignalSpy messages(m_client.get(), &Client::passMessage);
    // A frame holding a null string sits on both sides of a real message. Only the real message is
    // passed on.
    feedServer(peer, FrameCodec::encode(QString()) + FrameCodec::encode(QStringLiteral("<Response Type='Log'/>")) +
                         FrameCodec::encode(QString()));
    QTRY_COMPARE(messages.size(), 1);
    // Gives the trailing null frame time to arrive, to show that it emits nothing late.
    QTest::qWait(20);
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.at(0).at(0).toString(), QStringLiteral("<Response Type='Log'/>"));
}

void TestClient::longMessagesUseTheExtendedLength()
{
    QIODevice *peer = connectClient(Client::LNP);
    QVERIFY(peer);
    QSignalSpy messages(m_client.get(), &Client::passMessage);
    // A job list far beyond what a 16-bit length can carry.
    const QString big = QStringLiteral("<Response Type='Refresh'><JobList>") + QString(100000, QLatin1Char('x')) +
                        QStringLiteral("</JobList></Response>");
    feedServer(peer, FrameCodec::encode(big));
    QTRY_COMPARE(messages.size(), 1);
    QCOMPARE(messages.at(0).at(0).toString(), big);

    // And the other way: a long request reaches the service whole.
    FrameCodec decoder;
    const QString request =
        QStringLiteral("<Request Type='Create'>") + QString(40000, QLatin1Char('y')) + QStringLiteral("</Request>");
    emit m_client->sendRequest(request);
    // Each retry feeds whatever has arrived since the last try, then checks whether a whole
    // message has been assembled.
    QTRY_VERIFY((decoder.feed(peer->readAll()), decoder.hasMessage()));
    QCOMPARE(decoder.takeMessage(), request);
}

void TestClient::malformedStreamClosesTheConnection()
{
    QIODevice *peer = connectClient(Client::TCP);
    QVERIFY(peer);
    QSignalSpy messages(m_client.get(), &Client::passMessage);
    QSignalSpy state(m_client.get(), &Client::connectionChanged);
    // A frame of 6 bytes whose string claims 3 bytes: odd, and not its frame's size.
    QByteArray bad;
    bad.append(char(0)).append(char(6)).append(char(0)).append(char(0)).append(char(0)).append(char(3));
    bad.append("ab");
    feedServer(peer, FrameCodec::encode(QStringLiteral("<Response Type='Log'/>")) + bad +
                         FrameCodec::encode(QStringLiteral("<Response Type='Log'/>")));
    // A report of the state change shows that the client reacted to the damaged frame.
    QTRY_VERIFY(!state.isEmpty());
    QCOMPARE(state.constLast().at(0).toBool(), false);
    QCOMPARE(m_client->tcpSocket()->state(), QAbstractSocket::UnconnectedState);
    // The good frame before the damage is not lost; nothing after it is trusted.
    QCOMPARE(messages.size(), 1);
}

void TestClient::requestIsFramedOnTheWire_data()
{
    QTest::addColumn<int>("protocol");
    QTest::newRow("tcp") << int(Client::TCP);
    QTest::newRow("local") << int(Client::LNP);
}

void TestClient::requestIsFramedOnTheWire()
{
    QFETCH(int, protocol);
    QIODevice *peer = connectClient(protocol);
    QVERIFY(peer);
    m_client->onSendRequest(QStringLiteral("<Request Type='Settings'/>"));
    QByteArray received;
    // Bytes are gathered across retries until the whole 58-byte frame has arrived. The check below
    // then shows that nothing beyond those 58 bytes came.
    QTRY_VERIFY((received += peer->readAll()).size() >= 58);
    QCOMPARE(received.size(), 58);
    // The first 10 bytes of the frame must match these fixed bytes exactly.
    QCOMPARE(received.left(10), QByteArray::fromHex("003800000034003C0052"));
}

void TestClient::retryDoesNotDoubleNotifications()
{
    // A first attempt that fails leaves the socket; the retry reuses it.
    m_tcpServer->close();
    QSignalSpy state(m_client.get(), &Client::connectionChanged);
    m_client->setProtocol(Client::TCP);
    m_client->onConnect();
    QTRY_VERIFY(!state.isEmpty());
    QCOMPARE(state.constLast().at(0).toBool(), false);

    // Listens again on the same port the client was given, so the retry can succeed.
    QVERIFY(m_tcpServer->listen(QHostAddress::LocalHost, m_client->port()));
    state.clear();
    m_client->setProtocol(Client::TCP);
    m_client->onConnect();
    QVERIFY(m_tcpServer->waitForNewConnection(5000));
    QIODevice *peer = m_tcpServer->nextPendingConnection();
    QTRY_COMPARE(state.size(), 1);
    QCOMPARE(state.at(0).at(0).toBool(), true);

    QSignalSpy messages(m_client.get(), &Client::passMessage);
    feedServer(peer, FrameCodec::encode(QStringLiteral("<Response Type='Log'/>")));
    QTRY_COMPARE(messages.size(), 1);
    QTest::qWait(20);
    QCOMPARE(messages.size(), 1);
    // A single message and a single report show that the retry's socket is not notified twice.
    QCOMPARE(state.size(), 1);
}

void TestClient::timeOutAbortsAnUnfinishedConnect()
{
    QSignalSpy state(m_client.get(), &Client::connectionChanged);
    m_client->setProtocol(Client::TCP);
    m_client->onConnect();
    // Before the event loop has run, the connection cannot have completed.
    QVERIFY(m_client->tcpSocket()->state() != QAbstractSocket::ConnectedState);
    // Calls the timeout handler directly instead of waiting the full timeout.
    m_client->onTimeOutTCP();
    QCOMPARE(state.size(), 1);
    QCOMPARE(state.at(0).at(0).toBool(), false);
    QCOMPARE(m_client->tcpSocket()->state(), QAbstractSocket::UnconnectedState);
    // Pins the timeout length the client uses.
    QCOMPARE(Client::ConnectTimeoutMs, 1500);
}

void TestClient::timeOutAfterConnectingDoesNothing()
{
    // With the connection already up, the timeout handler must leave it alone.
    QVERIFY(connectClient(Client::TCP));
    QSignalSpy state(m_client.get(), &Client::connectionChanged);
    m_client->onTimeOutTCP();
    QCOMPARE(state.size(), 0);
    QCOMPARE(m_client->tcpSocket()->state(), QAbstractSocket::ConnectedState);
}

void TestClient::peerClosingReportsDisconnected()
{
    QIODevice *peer = connectClient(Client::LNP);
    QVERIFY(peer);
    QSignalSpy state(m_client.get(), &Client::connectionChanged);
    peer->close();
    QTRY_VERIFY(!state.isEmpty());
    // Closing may produce more than one report, and every one of them must say disconnected.
    for (const QList<QVariant> &report : std::as_const(state))
        QCOMPARE(report.at(0).toBool(), false);
}

void TestClient::onDisconnectReportsOnceAndMakesAFreshSocket()
{
    QVERIFY(connectClient(Client::TCP));
    // QPointer turns null once the old socket object is destroyed.
    QPointer<QTcpSocket> first = m_client->tcpSocket();
    QSignalSpy state(m_client.get(), &Client::connectionChanged);
    m_client->onDisconnect();
    QCOMPARE(state.size(), 1);
    QCOMPARE(state.at(0).at(0).toBool(), false);
    // onDisconnect reports synchronously and drops the socket at once. The old object's
    // destruction is waited for on the next line.
    QVERIFY(!m_client->tcpSocket());
    QTRY_VERIFY(!first);
    QTest::qWait(20);
    QCOMPARE(state.size(), 1);

    // A later connect works and creates a new socket.
    QVERIFY(connectClient(Client::TCP));
    QVERIFY(m_client->tcpSocket());
}

void TestClient::localConnectWithoutServerFails()
{
    // With the local server closed, the local connect attempt can only end in a false report.
    m_localServer->close();
    QSignalSpy state(m_client.get(), &Client::connectionChanged);
    m_client->setProtocol(Client::LNP);
    m_client->onConnect();
    QTRY_VERIFY(!state.isEmpty());
    QCOMPARE(state.constLast().at(0).toBool(), false);
}

void TestClient::requestWithoutSocketIsDropped()
{
    // No socket for the protocol yet, and a socket that is not connected: nothing happens.
    m_client->onSendRequest(QStringLiteral("<Request Type='Refresh' Rate='250'/>"));
    // tcpSocket() is dereferenced below, so setProtocol(TCP) must leave a socket, even one that is
    // not connected.
    m_client->setProtocol(Client::TCP);
    m_client->onSendRequest(QStringLiteral("<Request Type='Refresh' Rate='250'/>"));
    QCOMPARE(m_client->tcpSocket()->bytesToWrite(), 0);
}

void TestClient::localServerPathFollowsTheEnvironment()
{
    // The socket's file name is placed inside the runtime folder the variable names.
    QCOMPARE(LocalSocketPath::resolve(), m_runtime.filePath(QStringLiteral("vslpro_srv")));
    qunsetenv("VSLPRO_RUNTIME_DIR");
    const QByteArray xdg = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", "/some/where");
    // Each check below runs only when the system-wide socket file is absent, because when it
    // exists resolve may return it instead.
    if (!QFileInfo::exists(QStringLiteral("/run/vslpro/vslpro_srv")))
        QCOMPARE(LocalSocketPath::resolve(), QStringLiteral("/some/where/vslpro_srv"));
    qunsetenv("XDG_RUNTIME_DIR");
    if (!QFileInfo::exists(QStringLiteral("/run/vslpro/vslpro_srv")))
        QVERIFY(LocalSocketPath::resolve().isEmpty());
    if (!xdg.isNull())
        qputenv("XDG_RUNTIME_DIR", xdg);
    // Restores both variables, so later tests still resolve into the temporary folder.
    qputenv("VSLPRO_RUNTIME_DIR", m_runtime.path().toUtf8());
}

QTEST_MAIN(TestClient)
#include "TestClient.moc"
