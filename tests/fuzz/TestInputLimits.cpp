/*
 * Checks the guards against hostile XML and oversized input, at two levels.
 * XmlLimits::withinLimits is tested directly against a table of texts on either side of its depth
 * and attribute limits. A live Core, set up fresh by init() for each test with a local socket and
 * a localhost TCP port, receives hostile messages through Peer. Peer frames outgoing text with
 * FrameCodec and collects each decoded answer. Those tests check that a hostile message gets no
 * answer and leaves the connection open, and that unauthenticated TCP clients are cut off or
 * ignored when they send too much.
 */
#include "base/EventLog.h"
#include "common/FrameCodec.h"
#include "core/ConnectionServer.h"
#include "core/Core.h"
#include "protocol/XmlLimits.h"

#include "CoreFixture.h"
#include "FakeClock.h"

#include <QDomDocument>
#include <QLocalSocket>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A client that speaks the wire format and collects every answer.
class Peer : public QObject
{
public:
    // The readyRead connection drains replies into messages while the test waits in QTRY loops.
    explicit Peer(QIODevice *socket) : m_socket(socket) { connect(socket, &QIODevice::readyRead, this, &Peer::read); }
    // The socket is handed over with the Peer, and deleteLater releases it after the Peer goes.
    ~Peer() override { m_socket->deleteLater(); }
    void read()
    {
        // When feed returns false, nothing is taken out of the codec.
        if (m_codec.feed(m_socket->readAll())) {
            while (m_codec.hasMessage())
                messages << m_codec.takeMessage();
        }
    }
    void send(const QString &message) { m_socket->write(FrameCodec::encode(message)); }
    // An index past the end gives an empty message, so the result is an empty string rather than a
    // crash.
    QString type(int i) const
    {
        QDomDocument doc;
        doc.setContent(messages.value(i));
        return doc.documentElement().attribute(QStringLiteral("Type"));
    }

    QStringList messages;

private:
    QIODevice *m_socket;
    FrameCodec m_codec;
};

// Example: nested(2, "<b/>") gives <a><a><b/></a></a>, putting inner at the deepest level.
QString nested(int depth, const QString &inner = QString())
{
    return QStringLiteral("<a>").repeated(depth) + inner + QStringLiteral("</a>").repeated(depth);
}

// Example: attributes(2) gives " a0='0' a1='1'", so each name is distinct and none is repeated.
QString attributes(int count)
{
    QString out;
    for (int i = 0; i < count; ++i)
        out += QStringLiteral(" a%1='%1'").arg(i);
    return out;
}

} // namespace

// Text shaped to make the XML readers slow (time growing with the square of the nesting
// depth or of one element's attribute count) or to overflow the DOM writer's stack.
class TestInputLimits : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void withinLimits_data();
    void withinLimits();
    void hostileMessagesAreIgnoredAtOnce_data();
    void hostileMessagesAreIgnoredAtOnce();
    void strangerStreamingJunkIsCutOff();
    void longMessagesWaitForThePassword();

private:
    // Core's data folder lives inside m_dir, so cleanup() releases the Core before the folder.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Core> m_core;
};

void TestInputLimits::init()
{
    // EventLog is process-wide, so it is cleared to keep lines from earlier tests out of this one.
    EventLog::instance().reset();
    m_dir = std::make_unique<QTemporaryDir>();
    m_core = CoreFixture::create(m_dir->filePath(QStringLiteral("data")));
    QVERIFY(m_core->startUp());
    m_core->server().setTcpListenAddress(QHostAddress::LocalHost);
    QVERIFY(m_core->server().listenLocal(m_dir->filePath(QStringLiteral("run"))));
    // Port 0 lets the system choose a free port, which tests read back through tcpPort().
    QVERIFY(m_core->server().listenTcp(0));
}

void TestInputLimits::cleanup()
{
    m_core.reset();
    m_dir.reset();
}

void TestInputLimits::withinLimits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("within");
    const int depth = XmlLimits::MaxDepth;
    const int count = XmlLimits::MaxAttributes;
    QTest::newRow("request") << QStringLiteral("<Request Type='Refresh' Rate='250'/>") << true;
    QTest::newRow("declaration and comment")
        << QStringLiteral("<?xml version='1.0'?><!-- a > b --><Request Type='Settings'/>") << true;
    QTest::newRow("deepest") << nested(depth) << true;
    QTest::newRow("too deep") << nested(depth + 1) << false;
    QTest::newRow("empty element at the bottom") << nested(depth, QStringLiteral("<b/>")) << true;
    // The 1000 siblings each reach depth exactly, one below the depth - 1 wrapper, so breadth does
    // not count toward depth.
    QTest::newRow("siblings do not add up") << nested(depth - 1, QStringLiteral("<b></b>").repeated(1000)) << true;
    // The leading end tags do not lower the depth count below zero, so nested(depth + 1) is still
    // too deep.
    QTest::newRow("stray end tags make no room") << QStringLiteral("</x>").repeated(100) + nested(depth + 1) << false;
    QTest::newRow("most attributes") << QStringLiteral("<a%1/>").arg(attributes(count)) << true;
    QTest::newRow("too many attributes") << QStringLiteral("<a%1/>").arg(attributes(count + 1)) << false;
    // The '>' and '\'' inside values do not end the tag. x, y and count - 1 generated attributes
    // make count + 1, one too many.
    QTest::newRow("'>' inside a value") << QStringLiteral("<a x='>' y=\"'>'\"%1/>").arg(attributes(count - 1)) << false;
    // Attributes are counted even when the start tag never closes.
    QTest::newRow("unterminated start tag") << QStringLiteral("<a%1").arg(attributes(count + 1)) << false;
    // Markup inside a comment or CDATA section is not counted as nesting.
    QTest::newRow("nesting inside a comment") << QStringLiteral("<r><!--%1--></r>").arg(nested(1000)) << true;
    QTest::newRow("nesting inside CDATA") << QStringLiteral("<r><![CDATA[%1]]></r>").arg(nested(1000)) << true;
    // Any DOCTYPE is refused, because entities could add markup that the counts never see.
    QTest::newRow("document type") << QStringLiteral("<!DOCTYPE r [<!ENTITY e '<a/>'>]><r>&e;</r>") << false;
    QTest::newRow("no markup") << QStringLiteral("just text") << true;
    QTest::newRow("empty") << QString() << true;
}

void TestInputLimits::withinLimits()
{
    QFETCH(QString, text);
    QFETCH(bool, within);
    QCOMPARE(XmlLimits::withinLimits(text), within);
}

void TestInputLimits::hostileMessagesAreIgnoredAtOnce_data()
{
    QTest::addColumn<QString>("message");
    // Each took the unbounded readers minutes, or overflowed the stack.
    const int depth = 200'000;
    QTest::newRow("deep") << QStringLiteral("<Request Type='Refresh'>%1</Request>").arg(nested(depth));
    QTest::newRow("deep, not well-formed")
        << QStringLiteral("<Request Type='Refresh'>") + QStringLiteral("<a>").repeated(depth);
    QTest::newRow("deep job")
        << QStringLiteral("<Request Type='Create'><Job Name='x'>%1</Job></Request>").arg(nested(depth));
    QTest::newRow("many attributes") << QStringLiteral("<Request Type='Refresh'%1/>").arg(attributes(100'000));
    // Taking the request tags out of an UpdateSettings ends the CDATA section early.
    QTest::newRow("nesting revealed by UpdateSettings")
        << QStringLiteral("<Request Type='UpdateSettings'><Data><AllowRemoteAccess>false</AllowRemoteAccess>"
                          "<![CDATA[ ]]<Request>>%1]]></Data></Request>")
               .arg(nested(depth));
}

// The Settings request sent after the hostile message must be the only answer, and the connection
// must stay open. That shows the hostile message was dropped without a reply and without cutting
// off the client.
void TestInputLimits::hostileMessagesAreIgnoredAtOnce()
{
    QFETCH(QString, message);
    QVERIFY(message.size() < 8'000'000); // fits one frame
    auto *socket = new QLocalSocket(this);
    socket->connectToServer(m_core->server().localSocketPath());
    QVERIFY(socket->waitForConnected(5000));
    Peer peer(socket);
    peer.send(message);
    peer.send(QStringLiteral("<Request Type='Settings'/>"));
    QTRY_COMPARE_WITH_TIMEOUT(peer.messages.size(), 1, 20000);
    QCOMPARE(peer.type(0), QStringLiteral("Settings"));
    // Still true, so the UpdateSettings row did not take effect.
    QCOMPARE(m_core->config().allowRemoteAccess, true);
    QCOMPARE(socket->state(), QLocalSocket::ConnectedState);
}

// A stranger who has not given the password may go on sending; the service must not read
// it all into memory meanwhile, but cut it off once more than a little is waiting.
void TestInputLimits::strangerStreamingJunkIsCutOff()
{
    // With an access hash set, a TCP client must authorize before its requests count.
    m_core->mutableConfig().accessHash = QStringLiteral("0123456789abcdef0123456789abcdef01234567");
    auto *socket = new QTcpSocket(this);
    socket->connectToHost(QHostAddress::LocalHost, quint16(m_core->server().tcpPort()));
    QVERIFY(socket->waitForConnected(5000));
    Peer peer(socket);
    // One frame far beyond what a stranger may send, written bit by bit.
    const QByteArray filler = FrameCodec::encode(QStringLiteral("<!--%1-->").arg(QString(500'000, QLatin1Char('x'))));
    for (int i = 0; i < 64 && socket->state() == QAbstractSocket::ConnectedState; ++i) {
        socket->write(filler);
        socket->waitForBytesWritten(100);
        QCoreApplication::processEvents();
    }
    QTRY_COMPARE_WITH_TIMEOUT(socket->state(), QAbstractSocket::UnconnectedState, 10000);
    // The server no longer counts the stranger as a client.
    QVERIFY(!m_core->server().isClientConnected());
}

// Before a TCP client has given the password, a long message is not even parsed: here a
// correct Authorization padded out with a comment counts for nothing.
void TestInputLimits::longMessagesWaitForThePassword()
{
    const QString hash = QStringLiteral("0123456789abcdef0123456789abcdef01234567");
    m_core->mutableConfig().accessHash = hash;
    auto *socket = new QTcpSocket(this);
    socket->connectToHost(QHostAddress::LocalHost, quint16(m_core->server().tcpPort()));
    QVERIFY(socket->waitForConnected(5000));
    Peer peer(socket);
    const QString padding = QStringLiteral("<!--%1-->").arg(QString(8000, QLatin1Char('x')));
    // The hash is correct, but the padding makes the message too long to be parsed before
    // authorization.
    peer.send(QStringLiteral("<Request Type='Authorization' Hash='%1'/>").arg(hash) + padding);
    peer.send(QStringLiteral("<Request Type='Settings'/>"));
    // Only one answer arrives, and it says authorization is still required.
    QTRY_COMPARE(peer.messages.size(), 1);
    QCOMPARE(peer.type(0), QStringLiteral("AuthorizationRequired"));

    // Once authorized, long messages are read as any other.
    peer.send(QStringLiteral("<Request Type='Authorization' Hash='%1'/>").arg(hash));
    // After the unpadded Authorization, the same padding on Settings no longer stops the request
    // from being answered.
    peer.send(QStringLiteral("<Request Type='Settings'/>") + padding);
    QTRY_COMPARE(peer.messages.size(), 2);
    QCOMPARE(peer.type(1), QStringLiteral("Settings"));
}

QTEST_GUILESS_MAIN(TestInputLimits)
#include "TestInputLimits.moc"
