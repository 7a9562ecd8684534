/*
 * Converts booleans, integers, dates, times and time units to and from text. For empty or
 * unparsable text the readers give false, 0, an invalid value or Seconds, and for invalid values
 * the writers give an empty string.
 */
#include "common/ValueEncoding.h"

bool ValueEncoding::readBool(const QString &text)
{
    // The text is lowercased first, so "FALSE" reads as false; any other non-empty text, even
    // "no", reads as true.
    const QString lower = text.toLower();
    return !(lower.isEmpty() || lower == QLatin1String("0") || lower == QLatin1String("false"));
}

QString ValueEncoding::writeBool(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

int ValueEncoding::readInt(const QString &text)
{
    bool ok = false;
    // Trimmed, base 10 only; "12x" or an out-of-range number reads as 0, the same as "0".
    const int value = text.trimmed().toInt(&ok, 10);
    return ok ? value : 0;
}

QString ValueEncoding::writeInt(qint64 value)
{
    return QString::number(value);
}

QDateTime ValueEncoding::readDateTime(const QString &text)
{
    if (text.isEmpty())
        return {};
    QDateTime value = QDateTime::fromString(text.trimmed(), Qt::ISODate);
    if (!value.isValid())
        return {};
    // Text carrying an offset is moved to local time, which matches writeDateTime: it writes local
    // wall time with no offset.
    if (value.timeSpec() != Qt::LocalTime)
        value = value.toLocalTime();
    return value;
}

QString ValueEncoding::writeDateTime(const QDateTime &value)
{
    return value.isValid() ? value.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) : QString();
}

QTime ValueEncoding::readTime(const QString &text)
{
    if (text.isEmpty())
        return {};
    return QTime::fromString(text.trimmed(), Qt::ISODate);
}

QString ValueEncoding::writeTime(const QTime &value)
{
    return value.isValid() ? value.toString(QStringLiteral("HH:mm:ss")) : QString();
}

QDate ValueEncoding::readDate(const QString &text)
{
    if (text.isEmpty())
        return {};
    return QDate::fromString(text.trimmed(), Qt::ISODate);
}

QString ValueEncoding::writeDate(const QDate &value)
{
    return value.isValid() ? value.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

ValueEncoding::TimeUnit ValueEncoding::readTimeUnit(const QString &text)
{
    // Unparsable text reads as 0 and goes through the same switch; any number that is not Minutes
    // or Hours falls back to Seconds.
    switch (readInt(text)) {
    case Minutes:
        return Minutes;
    case Hours:
        return Hours;
    default:
        return Seconds;
    }
}

qint64 ValueEncoding::unitSeconds(TimeUnit unit)
{
    switch (unit) {
    case Minutes:
        return 60;
    case Hours:
        return 3600;
    default:
        return 1;
    }
}

qint64 ValueEncoding::durationMs(qint64 value, TimeUnit unit)
{
    // |value| <= 2^31, so value * 3600 * 1000 stays far inside 64 bits.
    return value * unitSeconds(unit) * 1000;
}
