/*
 * Decodes the stream twice, whole and in seeded pseudo-random chunks, and requires the same
 * messages, error state and held bytes. It then re-encodes every decoded message, alone and back
 * to back, and checks that each decodes unchanged. The first disagreement is returned as text.
 */
#include "harness/FrameCodecFuzzer.h"

#include "common/FrameCodec.h"

#include <QStringList>

namespace {

struct Decoded
{
    QStringList messages;
    bool error = false;
    qsizetype pending = 0;
};

void collect(FrameCodec &codec, Decoded &out)
{
    while (codec.hasMessage())
        out.messages.append(codec.takeMessage());
}

// Null and empty are different messages on the wire.
bool same(const QStringList &a, const QStringList &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a.at(i) != b.at(i) || a.at(i).isNull() != b.at(i).isNull())
            return false;
    }
    return true;
}

QString describe(const Decoded &d)
{
    return QStringLiteral("%1 messages, error %2, %3 bytes held").arg(d.messages.size()).arg(d.error).arg(d.pending);
}

} // namespace

QString FrameCodecFuzzer::check(QByteArrayView input)
{
    quint32 seed = 0x9e3779b9u;
    if (input.size() >= 2) {
        // The first two bytes alter the seed; a shorter input keeps the fixed seed and is used
        // whole as the stream.
        seed ^= quint32(uchar(input[0])) << 8 | uchar(input[1]);
        input = input.sliced(2);
    }

    Decoded whole;
    {
        FrameCodec codec;
        whole.error = !codec.feed(input.data(), input.size());
        collect(codec, whole);
        whole.pending = codec.pendingBytes();
        if (whole.error != codec.hasError())
            return QStringLiteral("feed() and hasError() disagree");
    }

    Decoded chunked;
    {
        FrameCodec codec;
        qsizetype offset = 0;
        // Setting the low bit keeps the state non-zero, where xorshift32 would stay forever.
        quint32 state = seed | 1u;
        // Feeding stops at the first error, so bytes after a broken frame are never given to the
        // codec.
        while (offset < input.size() && !chunked.error) {
            // xorshift32: cheap, and the same cuts for the same input.
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            // Bit 8 picks chunks of 1 to 16 or 1 to 4096 bytes, clipped to what remains; for
            // example, state % 16 == 5 gives 6 bytes.
            const qsizetype limit = (state & 0x100u) ? 4096 : 16;
            const qsizetype size = qMin<qsizetype>(1 + qsizetype(state % quint32(limit)), input.size() - offset);
            chunked.error = !codec.feed(input.data() + offset, size);
            offset += size;
            collect(codec, chunked);
        }
        chunked.pending = codec.pendingBytes();
    }

    // Held bytes are compared only without an error, because the chunked run stops feeding at the
    // error.
    if (whole.error != chunked.error || !same(whole.messages, chunked.messages) ||
        (!whole.error && whole.pending != chunked.pending))
        return QStringLiteral("whole: %1; in chunks: %2").arg(describe(whole), describe(chunked));
    if (whole.pending > qsizetype(FrameCodec::MaxFrameLength) + 6)
        return QStringLiteral("%1 bytes held, more than one frame").arg(whole.pending);

    QByteArray stream;
    for (const QString &message : std::as_const(whole.messages)) {
        const QByteArray frame = FrameCodec::encode(message);
        stream += frame;
        FrameCodec codec;
        Decoded back;
        back.error = !codec.feed(frame);
        collect(codec, back);
        // Null and empty messages are kept apart by same(), and nothing may remain held.
        if (back.error || !same(back.messages, {message}) || codec.pendingBytes() != 0)
            return QStringLiteral("a message of %1 units does not survive encoding: %2")
                .arg(message.size())
                .arg(describe(back));
    }
    FrameCodec codec;
    Decoded back;
    back.error = !codec.feed(stream);
    collect(codec, back);
    if (back.error || !same(back.messages, whole.messages) || codec.pendingBytes() != 0)
        return QStringLiteral("the messages back to back decode as %1").arg(describe(back));
    return {};
}
