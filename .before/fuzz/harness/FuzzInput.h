#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>

// How the harnesses read their raw bytes.
class FuzzInput
{
public:
    // UTF-16 big-endian when the first byte is 0xFE (the rest, an odd last byte dropped), so
    // that lone surrogates and other code units UTF-8 cannot carry are reachable; else UTF-8.
    static QString text(QByteArrayView bytes);
    // The pieces between separator bytes; no separator gives the whole input.
    static QList<QByteArrayView> split(QByteArrayView bytes, char separator = '\0');
};
