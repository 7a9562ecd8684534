#pragma once

#include <QByteArrayView>
#include <QString>

// Request messages against a whole server core (started once, on a temporary data folder,
// without listeners, and put back to a fresh state before every input). The input is a
// sequence of messages separated by NUL bytes, each read by FuzzInput::text and passed
// through the same parse step and handler as a connected client's; a piece "@tick N"
// instead moves the clock N seconds and runs one evaluation pass over every job.
//
// Every answer must be well-formed XML with a Response root and a Type, and must survive
// the frame codec; jobs may only come from Create requests. Crashes, hangs and unbounded
// growth are left to the fuzzer and the sanitizers to notice.
class RequestFuzzer
{
public:
    static constexpr qint64 MaxTickSeconds = 40 * 86400;

    // Empty when all holds; otherwise what did not.
    static QString check(QByteArrayView input);
};
