#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <limits>

// Every field of a job document that the service reads, by the element that holds it, with
// the text form its value takes: what a checker, an editor and the service must agree on.
// The service's kinds read their fields by the same names; a test holds the two together.
class JobFieldTable
{
public:
    enum class Type {
        Bool,     // true or false
        Int,      // decimal, 32 bits
        TimeUnit, // 0 seconds, 1 minutes, 2 hours
        DateTime, // yyyy-MM-ddTHH:mm:ss
        Time,     // HH:mm:ss, also HH:mm
        Date,     // yyyy-MM-dd
        Text,
    };

    // What a value outside [low, high] of an Int field does, as the service reads it.
    enum class Outside {
        Works,   // it is read, but means something the writer hardly wanted: a warning
        Useless, // the field then does nothing or never holds: an error
    };

    struct Field
    {
        QLatin1String name;
        Type type = Type::Text;
        qint64 low = std::numeric_limits<int>::min();
        qint64 high = std::numeric_limits<int>::max();
        Outside outside = Outside::Useless;
        // What the range means, for a message: "0 above, 1 below".
        QLatin1String meaning = QLatin1String("");
    };

    static QStringList triggerKinds();
    static QStringList taskKinds();

    // The fields of Main, of Stats, and of a trigger or task of a kind (the common ones
    // first); empty for a kind that does not exist.
    static const QList<Field> &mainFields();
    static const QList<Field> &statsFields();
    static QList<Field> triggerFields(const QString &kind);
    static QList<Field> taskFields(const QString &kind);
    // Only the fields that every trigger, or every task, has.
    static const QList<Field> &triggerCommonFields();
    static const QList<Field> &taskCommonFields();

    // nullptr when fields holds no field of that name (letter case counts).
    static const Field *find(const QList<Field> &fields, QStringView name);
    // The name among candidates nearest to word in spelling, when it is near enough to be
    // the one meant; empty otherwise. Letter case costs nothing.
    static QString nearest(const QString &word, const QStringList &candidates);
    static QStringList names(const QList<Field> &fields);
};
