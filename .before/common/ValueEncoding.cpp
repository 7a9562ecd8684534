#include "common/ValueEncoding.h"

bool ValueEncoding::readBool(const QString &text)
{
    // Blanks around a value mean nothing: a value of blanks is the empty value, false.
    const QString lower = text.trimmed().toLower();
    return !(lower.isEmpty() || lower == QLatin1String("0") || lower == QLatin1String("false"));
}

QString ValueEncoding::writeBool(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

int ValueEncoding::readInt(const QString &text)
{
    bool ok = false;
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
    const QString trimmed = text.trimmed();
    QDateTime value = QDateTime::fromString(trimmed, Qt::ISODate);
    if (!value.isValid()) {
        // Either unreadable, or a local time the clock skipped; only the latter has a value.
        const qsizetype t = trimmed.indexOf(QLatin1Char('T'));
        if (t < 0)
            return {};
        return localDateTime(QDate::fromString(trimmed.left(t), Qt::ISODate),
                             QTime::fromString(trimmed.mid(t + 1), Qt::ISODate));
    }
    if (value.timeSpec() != Qt::LocalTime)
        value = value.toLocalTime();
    return value;
}

QString ValueEncoding::writeDateTime(const QDateTime &value)
{
    return value.isValid() ? value.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) : QString();
}

QDateTime ValueEncoding::localDateTime(const QDate &date, const QTime &time)
{
    if (!date.isValid() || !time.isValid())
        return {};
    const QDateTime direct(date, time);
    // Outside the four-digit years of the documents nothing is searched (and no product below can overflow).
    if (direct.isValid() || date.year() < 1 || date.year() > 9999)
        return direct;

    // Wall-clock readings as one number, so they compare without any zone arithmetic.
    constexpr qint64 DayMs = 86'400'000;
    constexpr qint64 UnixEpochJulianDay = 2'440'588;
    const auto wallOf = [](qint64 msecsSinceEpoch) {
        const QDateTime local = QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch);
        return local.date().toJulianDay() * DayMs + local.time().msecsSinceStartOfDay();
    };
    const qint64 wanted = date.toJulianDay() * DayMs + time.msecsSinceStartOfDay();
    const qint64 wantedAsUtc = (date.toJulianDay() - UnixEpochJulianDay) * DayMs + time.msecsSinceStartOfDay();

    // UTC offsets stay within +-14 h, so the wall clock reads before `wanted` at lo and
    // after it at hi. Binary search for the first instant that reads at or after it.
    constexpr qint64 Margin = 26 * 3'600'000;
    qint64 lo = wantedAsUtc - Margin;
    qint64 hi = wantedAsUtc + Margin;
    while (hi - lo > 1) {
        const qint64 mid = lo + (hi - lo) / 2;
        if (wallOf(mid) >= wanted)
            hi = mid;
        else
            lo = mid;
    }
    return QDateTime::fromMSecsSinceEpoch(hi);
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
