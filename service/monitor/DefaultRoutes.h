#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <string_view>

// The interfaces that hold a default route, IPv4 (/proc/net/route) and IPv6
// (/proc/net/ipv6_route): where traffic leaves the machine. Routes that are down or
// reject packets do not count. Read now and then, not on every sample.
class DefaultRoutes
{
public:
    // root: the folder that holds proc/; empty for the machine's own. Each name once.
    static QList<QByteArray> interfaces(const QString &root);

    // Add the names found in one file's text to names.
    static void parseIpv4(std::string_view text, QList<QByteArray> &names);
    static void parseIpv6(std::string_view text, QList<QByteArray> &names);
};
