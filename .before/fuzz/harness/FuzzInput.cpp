/*
 * Turns raw fuzzer bytes into text and pieces: text() reads UTF-16 big-endian after a leading 0xFE
 * byte and UTF-8 otherwise, and split() cuts the input at a separator byte.
 */
#include "harness/FuzzInput.h"

#include <QtEndian>

QString FuzzInput::text(QByteArrayView bytes)
{
    if (bytes.isEmpty() || uchar(bytes.front()) != 0xFE)
        return QString::fromUtf8(bytes);
    const QByteArrayView units = bytes.sliced(1);
    // The size rounds down, so with 5 bytes after the marker the string holds 2 code units and the
    // last byte is ignored.
    QString text(units.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(qFromBigEndian<quint16>(units.data() + 2 * i));
    return text;
}

QList<QByteArrayView> FuzzInput::split(QByteArrayView bytes, char separator)
{
    QList<QByteArrayView> pieces;
    qsizetype start = 0;
    for (;;) {
        const qsizetype at = bytes.indexOf(separator, start);
        if (at < 0) {
            pieces.append(bytes.sliced(start));
            return pieces;
        }
        pieces.append(bytes.sliced(start, at - start));
        start = at + 1;
    }
}
