#pragma once

#include "protocol/UseRecord.h"

#include <QCoreApplication>
#include <QLocale>
#include <QString>

// The words of the run history: how a use ended, with what code, why, how long it took and
// who started it, and what it wrote made safe to show. Pure text, so that the table and
// the viewer only decide where it goes.
class UseText
{
    Q_DECLARE_TR_FUNCTIONS(UseText)

public:
    enum class Outcome { Running, Succeeded, Failed, Interrupted };

    // A use ended by the service stopping, a Stop request or a crash of the service was
    // interrupted rather than failed: the program itself may have been fine.
    static Outcome outcome(const UseRecord &use);
    static bool isFailure(Outcome outcome) { return outcome == Outcome::Failed || outcome == Outcome::Interrupted; }
    static QString result(Outcome outcome);
    // "3", "signal 9 (KILL)", or a dash when neither is known.
    static QString code(const UseRecord &use);
    // The service's words for why a use ended, in the user's language where they are known.
    static QString reason(const QString &reason);
    static QString duration(const UseRecord &use, const QLocale &locale);
    static QString start(qint64 ms, const QLocale &locale);
    // "Countdown #1", or "Start by alice@pc".
    static QString cause(const UseRecord &use);

    // Bytes a program wrote, as text to show: UTF-8 read leniently, a line break as one,
    // every other control character as its visible symbol (an escape sequence, a lone
    // carriage return, a NUL), so that nothing the program wrote acts on the view.
    static QString visible(const QByteArray &bytes);
    // The line that stands where bytes were left out.
    static QString leftOut(qint64 bytes, const QLocale &locale);
};
