#pragma once

#include <QByteArrayView>
#include <QString>

// The frame decoder on hostile bytes. The first two bytes seed how the rest is cut into
// chunks; the rest is the byte stream. The stream fed in chunks must decode exactly as the
// stream fed whole, nothing held may exceed one frame, and every decoded message must come
// back unchanged from the encoder and decoder, alone and back to back.
class FrameCodecFuzzer
{
public:
    // Empty when all holds; otherwise what did not.
    static QString check(QByteArrayView input);
};
