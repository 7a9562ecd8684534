/*
 * Helpers for the connection panel: they turn a typed host into the address to dial, keep the
 * recent-host list short and free of repeats, and find a user name from environment entries or
 * from the system account database.
 */
#include "mainwindow/ConnectionRules.h"

#include <QRegularExpression>

#include <pwd.h>

QString ConnectionRules::connectHost(const QString &text, const QString &localHostName)
{
    // Trimming comes first, so " localhost " also maps to loopback. The isEmpty guard stops an
    // empty text from matching an empty local host name and turning into 127.0.0.1.
    const QString host = text.trimmed();
    if (host == QLatin1String("localhost") || (!localHostName.isEmpty() && host == localHostName))
        return QStringLiteral("127.0.0.1");
    return host;
}

QStringList ConnectionRules::withoutDuplicates(const QStringList &entries)
{
    // Keeps the first occurrence of each entry in its original order. The comparison is
    // case-sensitive, so "Host" and "host" both stay.
    QStringList out;
    for (const QString &entry : entries) {
        if (!out.contains(entry))
            out.append(entry);
    }
    return out;
}

QStringList ConnectionRules::recentHosts(const QString &current, const QStringList &entries)
{
    // The current host goes first, followed by at most MaxRecentHosts - 1 stored entries. If
    // current was already among them, its later copy is dropped and the list comes out shorter.
    QStringList hosts{current};
    hosts += entries.mid(0, MaxRecentHosts - 1);
    return withoutDuplicates(hosts);
}

QString ConnectionRules::userName(const QStringList &environment)
{
    // Patterns are tried in this order, and each one is anchored to the whole entry, so "USER.*"
    // also matches "USERPROFILE=...". For a pattern, the first matching entry decides: NAME=value
    // gives value, while an entry with no '=' or with several ends that pattern's search. If
    // nothing fits, the result is an empty string.
    static const char *const patterns[] = {"USERNAME.*", "USER.*", "USERDOMAIN.*", "HOSTNAME.*", "DOMAINNAME.*"};
    for (const char *pattern : patterns) {
        const QRegularExpression expression(QRegularExpression::anchoredPattern(QLatin1String(pattern)));
        for (const QString &entry : environment) {
            if (!expression.match(entry).hasMatch())
                continue;
            const QStringList parts = entry.split(QLatin1Char('='));
            if (parts.size() == 2)
                return parts.at(1);
            break;
        }
    }
    return {};
}

QString ConnectionRules::accountName(uint uid)
{
    // getpwuid points into storage of the C library, so the name is turned into a QString at once;
    // an unknown uid gives an empty string.
    const passwd *account = ::getpwuid(uid_t(uid));
    return account ? QString::fromLocal8Bit(account->pw_name) : QString();
}
