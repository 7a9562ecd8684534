/*
 * Checks FrameCodec, which turns a message string into a length-prefixed frame and back. It covers
 * the exact bytes of a small frame, agreement with QDataStream serialisation, and reassembly
 * across any split or join. It also covers the extended frame used when the 16-bit length would
 * not fit, the difference between null and empty, and that malformed input leaves the decoder in a
 * lasting error state.
 */
#include "common/FrameCodec.h"

#include <QDataStream>
#include <QTest>

class TestFrameCodec : public QObject
{
    Q_OBJECT

private slots:
    void exactBytesOfAShortFrame();
    void matchesDataStreamSerialisation_data();
    void matchesDataStreamSerialisation();
    void splitAndJoinedFrames();
    void extendedFrameOnlyWhenNeeded();
    void nullAndEmptyMessages();
    void malformedInputIsAnError_data();
    void malformedInputIsAnError();
};

void TestFrameCodec::exactBytesOfAShortFrame()
{
    const QByteArray frame = FrameCodec::encode(QStringLiteral("<Request Type='Settings'/>"));
    // 58 bytes: the 26-character message is 52 bytes of UTF-16, plus a 4-byte string length and
    // the 2-byte frame length.
    QCOMPARE(frame.size(), 58);
    QCOMPARE(frame.left(10), QByteArray::fromHex("00380000003400 3C0052"));
}

void TestFrameCodec::matchesDataStreamSerialisation_data()
{
    QTest::addColumn<QString>("message");
    QTest::newRow("ascii") << QStringLiteral("<Request Type='Refresh'/>");
    QTest::newRow("non-latin") << QStringLiteral("J\u00f6b \u00b4x\u00b4 \u65e5\u672c \U0001F600");
    // 32765 characters is the longest message whose frame length, 4 + 2 × 32765 = 65534, still
    // fits the 16-bit field.
    QTest::newRow("longest short") << QString(32765, QLatin1Char('x'));
}

void TestFrameCodec::matchesDataStreamSerialisation()
{
    QFETCH(QString, message);
    // The peer of the original design frames with QDataStream; the bytes must be identical.
    QByteArray expected;
    QDataStream out(&expected, QIODevice::WriteOnly);
    // Fixing the stream version pins the byte layout QString gets, so the expected bytes do not
    // change with the Qt in use.
    out.setVersion(QDataStream::Qt_4_6);
    out << quint16(0) << message;
    // A placeholder length is written first and overwritten after the body, with a byte count that
    // leaves out its own 2 bytes.
    out.device()->seek(0);
    out << quint16(expected.size() - 2);
    QCOMPARE(FrameCodec::encode(message), expected);

    FrameCodec decoder;
    QVERIFY(decoder.feed(expected));
    QCOMPARE(decoder.takeMessage(), message);
    // One frame must give exactly one message, with nothing left over.
    QVERIFY(!decoder.hasMessage());
}

void TestFrameCodec::splitAndJoinedFrames()
{
    const QStringList messages = {QStringLiteral("one"), QString(40000, QLatin1Char('b')), QStringLiteral("three")};
    QByteArray stream;
    for (const QString &m : messages)
        stream += FrameCodec::encode(m);

    // Every split point, fed byte slice by byte slice, yields the same messages.
    for (int chunk : {1, 3, 7, 4096, int(stream.size())}) {
        FrameCodec decoder;
        QStringList got;
        // Slices of 1, 3 and 7 bytes cut inside the 2-byte lengths and inside the 40000-character
        // frame, which needs the extended form; 4096 and the whole stream put several frames into
        // one feed.
        for (qsizetype i = 0; i < stream.size(); i += chunk) {
            QVERIFY(decoder.feed(stream.mid(i, chunk)));
            while (decoder.hasMessage())
                got << decoder.takeMessage();
        }
        QCOMPARE(got, messages);
        // After the last frame, nothing may be held back in the buffer.
        QCOMPARE(decoder.pendingBytes(), 0);
    }

    // Two and a half frames: two come out, the half waits.
    FrameCodec decoder;
    const QByteArray third = FrameCodec::encode(QStringLiteral("third"));
    QVERIFY(decoder.feed(FrameCodec::encode(QStringLiteral("a")) + FrameCodec::encode(QStringLiteral("b")) +
                         third.left(5)));
    QCOMPARE(decoder.takeMessage(), QStringLiteral("a"));
    QCOMPARE(decoder.takeMessage(), QStringLiteral("b"));
    // Five bytes of the third frame are not enough to yield it; only the rest completes it.
    QVERIFY(!decoder.hasMessage());
    QVERIFY(decoder.feed(third.mid(5)));
    QCOMPARE(decoder.takeMessage(), QStringLiteral("third"));
}

void TestFrameCodec::extendedFrameOnlyWhenNeeded()
{
    const QString fits(32765, QLatin1Char('x'));
    const QString tooLong(32766, QLatin1Char('x'));
    // These two bytes read as 65534, the length of the longest ordinary frame.
    QCOMPARE(quint8(FrameCodec::encode(fits).at(0)), quint8(0xFF));
    QCOMPARE(quint8(FrameCodec::encode(fits).at(1)), quint8(0xFE));

    const QByteArray extended = FrameCodec::encode(tooLong);
    QCOMPARE(extended.left(6), QByteArray::fromHex("FFFF00010000"));
    // 6 header bytes, 4 for the string length and 2 per UTF-16 unit.
    QCOMPARE(extended.size(), 6 + 4 + 2 * 32766);
    FrameCodec decoder;
    // A short frame straight after an extended one checks that the decoder returns to ordinary
    // framing.
    QVERIFY(decoder.feed(extended + FrameCodec::encode(QStringLiteral("after"))));
    QCOMPARE(decoder.takeMessage(), tooLong);
    QCOMPARE(decoder.takeMessage(), QStringLiteral("after"));
}

void TestFrameCodec::nullAndEmptyMessages()
{
    QCOMPARE(FrameCodec::encode(QString()), QByteArray::fromHex("0004FFFFFFFF"));
    QCOMPARE(FrameCodec::encode(QLatin1String("")), QByteArray::fromHex("000400000000"));
    FrameCodec decoder;
    QVERIFY(decoder.feed(QByteArray::fromHex("0004FFFFFFFF000400000000")));
    const QString first = decoder.takeMessage();
    const QString second = decoder.takeMessage();
    // Null and empty encode differently, and the decoder keeps the difference, which an isEmpty
    // check alone would not show.
    QVERIFY(first.isNull());
    QVERIFY(!second.isNull());
    QVERIFY(second.isEmpty());
}

void TestFrameCodec::malformedInputIsAnError_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("frame shorter than a string header") << QByteArray::fromHex("0002AAAA");
    QTest::newRow("zero length") << QByteArray::fromHex("0000");
    QTest::newRow("odd text length") << QByteArray::fromHex("00070000000341424300");
    QTest::newRow("string longer than frame") << QByteArray::fromHex("0006000000100041");
    QTest::newRow("string shorter than frame") << QByteArray::fromHex("00080000000200410041");
    QTest::newRow("null with trailing bytes") << QByteArray::fromHex("0006FFFFFFFF0000");
    QTest::newRow("extended over 16 MiB") << QByteArray::fromHex("FFFF01000001");
}

void TestFrameCodec::malformedInputIsAnError()
{
    QFETCH(QByteArray, bytes);
    FrameCodec decoder;
    QVERIFY(!decoder.feed(bytes));
    QVERIFY(decoder.hasError());
    QVERIFY(!decoder.errorString().isEmpty());
    // Once out of step, nothing more is decoded.
    QVERIFY(!decoder.feed(FrameCodec::encode(QStringLiteral("x"))));
    QVERIFY(!decoder.hasMessage());
}

QTEST_GUILESS_MAIN(TestFrameCodec)
#include "TestFrameCodec.moc"
