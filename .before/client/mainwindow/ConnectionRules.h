#pragma once

#include <QString>
#include <QStringList>

// The small rules of the connection panel, kept apart from the widgets so they can be
// checked on their own.
class ConnectionRules
{
public:
    static constexpr int MaxRecentHosts = 7;

    // The address the client connects to: the trimmed text, with "localhost" and the
    // machine's own name meaning the loopback address.
    static QString connectHost(const QString &text, const QString &localHostName);
    // The host list after a connection: the current text first, then the earlier entries
    // (at most six of them), without duplicates.
    static QStringList recentHosts(const QString &current, const QStringList &entries);
    // Duplicates removed, the first occurrence kept.
    static QStringList withoutDuplicates(const QStringList &entries);
};
