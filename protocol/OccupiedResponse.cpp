#include "protocol/OccupiedResponse.h"

#include <QDateTime>

QString OccupiedResponse::description(const QDate &today) const
{
    const bool noInfo = info.isEmpty() || info == QLatin1String("@");
    QString who = peer.isEmpty() ? (noInfo ? QStringLiteral("another client") : info) : peer;
    // All an older service says.
    if (program.isEmpty() && peer.isEmpty() && since.isEmpty())
        return who;
    // A TCP client's user and host are only its word; the address is what the service saw.
    if (!peer.isEmpty() && !noInfo && !peer.startsWith(info))
        who += QStringLiteral(" (says it is %1)").arg(info);
    QString text = program.isEmpty() ? who : QStringLiteral("%1 from %2").arg(program, who);
    const QDateTime connected = QDateTime::fromString(since, Qt::ISODate);
    if (!connected.isValid())
        return text + QStringLiteral(" is connected");
    const QString when = connected.date() == today ? connected.toString(QStringLiteral("HH:mm"))
                                                   : connected.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    return text + QStringLiteral(" has been connected since ") + when;
}
