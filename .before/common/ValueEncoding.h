#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

// Text forms of the values held in job documents. Reading is lenient: text that
// cannot be read gives false, 0 or an invalid (null) value, never an error.
class ValueEncoding
{
public:
    enum TimeUnit { Seconds = 0, Minutes = 1, Hours = 2 };

    // False for an empty text, "0" and "false" in any letter case, blanks around ignored.
    static bool readBool(const QString &text);
    static QString writeBool(bool value);

    // Decimal; anything that is not a 32-bit integer (including overflow) reads 0.
    static int readInt(const QString &text);
    static QString writeInt(qint64 value);

    // yyyy-MM-ddTHH:mm:ss, local time without zone. A time that the local clock skips
    // (spring forward) reads as the moment the clock jumps past it, not as no value.
    static QDateTime readDateTime(const QString &text);
    static QString writeDateTime(const QDateTime &value);

    // The local date and time made of date and time. Qt gives no valid value for a wall
    // time inside a spring-forward gap; such a time resolves to the first instant the
    // clock shows at or after it, which is the moment of the jump. Invalid when either
    // part is invalid.
    static QDateTime localDateTime(const QDate &date, const QTime &time);

    // HH:mm:ss, also HH:mm.
    static QTime readTime(const QString &text);
    static QString writeTime(const QTime &value);

    // yyyy-MM-dd.
    static QDate readDate(const QString &text);
    static QString writeDate(const QDate &value);

    // 0 seconds, 1 minutes, 2 hours; any other value is seconds.
    static TimeUnit readTimeUnit(const QString &text);
    static qint64 unitSeconds(TimeUnit unit);
    // value x unit in milliseconds, computed in 64 bits so no field value can overflow.
    static qint64 durationMs(qint64 value, TimeUnit unit);
};
