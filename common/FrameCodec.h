#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// One message on the wire is one frame:
//   quint16 N (big-endian), then N bytes holding one QDataStream (Qt_4_6) QString:
//   quint32 byte count B (0xFFFFFFFF = null string), then B bytes of UTF-16BE.
// A message that does not fit 16 bits (more than 32,765 UTF-16 units) is sent as
//   quint16 0xFFFF, quint32 N (big-endian), then the same N-byte string body.
// 0xFFFF can never be a short frame length: a non-null string body always has an
// even byte count, and a null one is 4 bytes.
class FrameCodec
{
public:
    static constexpr quint16 ExtendedMarker = 0xFFFF;
    static constexpr quint32 MaxShortLength = 0xFFFE;
    static constexpr quint32 MaxFrameLength = 16u * 1024u * 1024u;
    // The longest message (in UTF-16 units) whose frame stays within MaxFrameLength.
    static constexpr qsizetype MaxMessageLength = (MaxFrameLength - 4) / 2;

    // Frames one message. A null QString is framed as the null string.
    static QByteArray encode(const QString &message);

    // Appends received bytes and cuts out every whole frame. Returns false once the
    // stream is malformed (too long, odd or inconsistent body); the decoder then stays
    // in the error state and the connection should be closed.
    bool feed(const QByteArray &bytes);
    bool feed(const char *data, qsizetype size);

    bool hasMessage() const { return !m_messages.isEmpty(); }
    // Oldest decoded message first. A null frame yields a null QString, which callers ignore.
    QString takeMessage();

    bool hasError() const { return m_error; }
    QString errorString() const { return m_errorString; }
    // Bytes of an unfinished frame still held.
    qsizetype pendingBytes() const { return m_buffer.size() - m_offset; }
    void reset();

private:
    bool fail(const QString &why);
    bool decodeBody(const char *body, quint32 length);

    QByteArray m_buffer;
    qsizetype m_offset = 0;
    QList<QString> m_messages;
    bool m_error = false;
    QString m_errorString;
};
