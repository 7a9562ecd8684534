/*
 * Turns a map value of either origin, a typed QVariant from a dialog or a text from a loaded
 * document, into the requested type. A typed value is taken as it is; otherwise its text is parsed
 * through the shared value encoding or JobData's rules. isUsedUp combines several of these readers
 * to tell an item that ran out of uses from one the user switched off.
 */
#include "items/ItemFields.h"

#include "common/ValueEncoding.h"
#include "items/JobData.h"

QString ItemFields::text(const QVariantMap &map, const QString &key)
{
    return JobData::textOf(map.value(key));
}

int ItemFields::integer(const QVariantMap &map, const QString &key)
{
    return exactInteger(map, key).value_or(0);
}

std::optional<int> ItemFields::exactInteger(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    if (!value.isValid())
        return std::nullopt;
    // Typed integers are taken directly. Anything else is read from its trimmed text, so " 12 "
    // gives 12, while "1.5" and an empty text give nothing.
    if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong)
        return value.toInt();
    bool ok = false;
    const int number = value.toString().trimmed().toInt(&ok);
    return ok ? std::optional<int>(number) : std::nullopt;
}

bool ItemFields::truth(const QVariantMap &map, const QString &key)
{
    return JobData::truthOf(map.value(key));
}

QDate ItemFields::date(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    if (value.typeId() == QMetaType::QDate)
        return value.toDate();
    return ValueEncoding::readDate(value.toString());
}

QTime ItemFields::time(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    if (value.typeId() == QMetaType::QTime)
        return value.toTime();
    return ValueEncoding::readTime(value.toString());
}

QDateTime ItemFields::dateTime(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime();
    return ValueEncoding::readDateTime(value.toString());
}

bool ItemFields::isUsedUp(const QVariantMap &map)
{
    // A LastTriggerEvent key with any value, or a valid LastUse, counts as having run.
    const bool hasRun =
        map.contains(QStringLiteral("LastTriggerEvent")) || dateTime(map, QStringLiteral("LastUse")).isValid();
    const std::optional<int> left = exactInteger(map, QStringLiteral("NumUsesLeft"));
    // A missing or non-numeric NumUsesLeft never counts as used up; only an exact 0 does.
    return hasRun && !truth(map, QStringLiteral("Enabled")) && !truth(map, QStringLiteral("UnlimitedUse")) && left &&
           *left == 0;
}
