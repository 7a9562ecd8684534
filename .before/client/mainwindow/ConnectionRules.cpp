/*
 * Helpers for the connection panel that use no widgets: they map hostnames to the loopback address
 * and build the recent-host list without duplicates.
 */
#include "mainwindow/ConnectionRules.h"

QString ConnectionRules::connectHost(const QString &text, const QString &localHostName)
{
    const QString host = text.trimmed();
    if (host == QLatin1String("localhost") || (!localHostName.isEmpty() && host == localHostName))
        return QStringLiteral("127.0.0.1");
    return host;
}

QStringList ConnectionRules::withoutDuplicates(const QStringList &entries)
{
    QStringList out;
    for (const QString &entry : entries) {
        if (!out.contains(entry))
            out.append(entry);
    }
    return out;
}

QStringList ConnectionRules::recentHosts(const QString &current, const QStringList &entries)
{
    QStringList hosts{current};
    // The current entry plus six earlier ones. Duplicates are removed after the cut, so the list
    // can hold fewer than seven hosts.
    hosts += entries.mid(0, MaxRecentHosts - 1);
    return withoutDuplicates(hosts);
}
