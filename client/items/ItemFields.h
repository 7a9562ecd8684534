#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QVariantMap>

#include <optional>

// Reads the values of a trigger's or task's attribute map. A map loaded from a job document
// holds texts, one made by a dialog holds typed values; both read the same here, and a
// missing key reads as an empty value (0, false, an invalid date).
class ItemFields
{
public:
    static QString text(const QVariantMap &map, const QString &key);
    static int integer(const QVariantMap &map, const QString &key);
    // Nothing when the key is missing or its value is no whole number.
    static std::optional<int> exactInteger(const QVariantMap &map, const QString &key);
    static bool truth(const QVariantMap &map, const QString &key);
    static QDate date(const QVariantMap &map, const QString &key);
    static QTime time(const QVariantMap &map, const QString &key);
    static QDateTime dateTime(const QVariantMap &map, const QString &key);
    // Switched off by the service because it ran its last use, not by the user: it has run
    // (a trigger fired, a task was used), has no uses left and is not unlimited.
    static bool isUsedUp(const QVariantMap &map);
};
