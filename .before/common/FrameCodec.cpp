/*
 * Frames strings on a byte stream: a big-endian 16-bit length, or ExtendedMarker followed by a
 * 32-bit length when the body exceeds MaxShortLength, then a body of a 32-bit byte count,
 * 0xFFFFFFFF for a null string, and the text as big-endian UTF-16. feed appends incoming bytes,
 * decodes every complete frame into a queue that takeMessage empties in arrival order, and keeps a
 * partial frame for the next call. After any failure feed refuses all input until reset clears
 * buffer, queue and error.
 */
#include "common/FrameCodec.h"

#include <QtEndian>

namespace {

void appendUtf16BE(QByteArray &out, const QString &text)
{
    const qsizetype start = out.size();
    // Two bytes per UTF-16 code unit.
    out.resize(start + text.size() * 2);
    auto *dst = reinterpret_cast<uchar *>(out.data() + start);
    for (QChar c : text) {
        qToBigEndian<quint16>(c.unicode(), dst);
        dst += 2;
    }
}

template <typename T> void appendBE(QByteArray &out, T value)
{
    uchar bytes[sizeof(T)];
    qToBigEndian<T>(value, bytes);
    out.append(reinterpret_cast<const char *>(bytes), sizeof(T));
}

} // namespace

QByteArray FrameCodec::encode(const QString &message)
{
    // For example "Hi" gives a body of 4 + 2 * 2 = 8 bytes, and a null string one of 4.
    const quint32 bodyLength = message.isNull() ? 4u : 4u + quint32(message.size()) * 2u;
    QByteArray out;
    // A body exactly MaxShortLength long still takes the short header.
    const bool extended = bodyLength > MaxShortLength;
    // The header is 6 bytes for the marker plus 32-bit length, 2 for the short length.
    out.reserve(int(bodyLength) + (extended ? 6 : 2));
    if (extended) {
        appendBE<quint16>(out, ExtendedMarker);
        appendBE<quint32>(out, bodyLength);
    } else {
        appendBE<quint16>(out, quint16(bodyLength));
    }
    if (message.isNull()) {
        appendBE<quint32>(out, 0xFFFFFFFFu);
    } else {
        // The count is in bytes, not characters: "Hi" writes 4.
        appendBE<quint32>(out, quint32(message.size()) * 2u);
        appendUtf16BE(out, message);
    }
    return out;
}

bool FrameCodec::feed(const QByteArray &bytes)
{
    return feed(bytes.constData(), bytes.size());
}

bool FrameCodec::feed(const char *data, qsizetype size)
{
    // The error is sticky: nothing is buffered or decoded until reset.
    if (m_error)
        return false;
    m_buffer.append(data, size);

    for (;;) {
        const qsizetype available = m_buffer.size() - m_offset;
        const auto *head = reinterpret_cast<const uchar *>(m_buffer.constData() + m_offset);
        // Fewer than 2 bytes cannot hold a length; wait for more.
        if (available < 2)
            break;
        quint32 length = qFromBigEndian<quint16>(head);
        qsizetype header = 2;
        if (length == ExtendedMarker) {
            if (available < 6)
                break;
            length = qFromBigEndian<quint32>(head + 2);
            header = 6;
            // Only extended frames are checked, since a short length cannot exceed 16 bits.
            if (length > MaxFrameLength)
                return fail(QStringLiteral("frame of %1 bytes exceeds the limit").arg(length));
        }
        // An incomplete body leaves m_offset in place, so the header is read again on the next
        // call.
        if (available - header < qsizetype(length))
            break;
        // fail() has already dropped the buffer; messages decoded earlier in this call stay
        // queued.
        if (!decodeBody(m_buffer.constData() + m_offset + header, length))
            return false;
        m_offset += header + length;
    }

    // Drop consumed bytes once they dominate, so a long-lived connection does not
    // keep every byte it ever received.
    if (m_offset > 0 && (m_offset == m_buffer.size() || m_offset > 65536)) {
        m_buffer.remove(0, m_offset);
        m_offset = 0;
    }
    return true;
}

bool FrameCodec::decodeBody(const char *body, quint32 length)
{
    // The body must hold at least the 4-byte count.
    if (length < 4)
        return fail(QStringLiteral("frame of %1 bytes holds no string").arg(length));
    const auto *bytes = reinterpret_cast<const uchar *>(body);
    const quint32 textBytes = qFromBigEndian<quint32>(bytes);
    if (textBytes == 0xFFFFFFFFu) {
        if (length != 4)
            return fail(QStringLiteral("null string frame with trailing bytes"));
        m_messages.append(QString());
        return true;
    }
    // The count must be even and fill the rest of the body exactly: a 10-byte body with a count of
    // 4 fails.
    if (textBytes % 2 != 0 || textBytes != length - 4)
        return fail(QStringLiteral("string of %1 bytes in a frame of %2 bytes").arg(textBytes).arg(length));
    QString text(qsizetype(textBytes / 2), Qt::Uninitialized);
    QChar *dst = text.data();
    for (quint32 i = 0; i < textBytes / 2; ++i)
        dst[i] = QChar(qFromBigEndian<quint16>(bytes + 4 + 2 * i));
    m_messages.append(text);
    return true;
}

QString FrameCodec::takeMessage()
{
    // An empty queue also yields a null string, which cannot be told from a received null-string
    // message.
    return m_messages.isEmpty() ? QString() : m_messages.takeFirst();
}

void FrameCodec::reset()
{
    m_buffer.clear();
    m_offset = 0;
    m_messages.clear();
    m_error = false;
    m_errorString.clear();
}

bool FrameCodec::fail(const QString &why)
{
    m_error = true;
    m_errorString = why;
    // The undecoded bytes go, but the messages already queued are kept for takeMessage.
    m_buffer.clear();
    m_offset = 0;
    return false;
}
