#pragma once

#include <QCoreApplication>
#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <QVariantMap>

// The trigger dialog's line of what will happen: the next runs of a countdown or schedule,
// each with its weekday, or "none" and why. Empty for triggers whose runs nobody can know
// ahead (usage and process state).
class NextRunsPreview
{
    Q_DECLARE_TR_FUNCTIONS(NextRunsPreview)

public:
    static constexpr int Count = 5;

    // problem: what keeps the trigger from being applied, empty when nothing.
    static QString text(const QVariantMap &map, const QString &problem, const QDateTime &now,
                        const QLocale &locale = QLocale());
    // "Mon 14/12/2026 22:00"; seconds only when some moment has them, so that runs a few
    // seconds apart never read alike.
    static QStringList moments(const QList<QDateTime> &runs, const QLocale &locale);
};
