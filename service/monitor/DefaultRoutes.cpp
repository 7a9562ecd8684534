/*
 * Finds the network interfaces that hold a default route by reading the kernel's IPv4 and IPv6
 * route tables below a root folder. interfaces() passes each file's text to its parser through
 * readFile. Each parser splits a line into fields with ProcText and hands each
 * all-zero-destination route to add(). add() filters by the route's flags and the name's length
 * and keeps each name once, in the order found, with IPv4 names first.
 */
#include "monitor/DefaultRoutes.h"

#include "monitor/ProcFile.h"
#include "monitor/ProcText.h"

namespace {

constexpr quint64 kRouteUp = 0x0001;       // RTF_UP
constexpr quint64 kRouteReject = 0x0200;   // RTF_REJECT: unreachable, prohibit, blackhole
constexpr std::size_t kMaxNameLength = 15; // kernel interface names

// An empty field, as a short line gives, does not count as zeros; "00000000" does.
bool allZeros(std::string_view text)
{
    return !text.empty() && text.find_first_not_of('0') == std::string_view::npos;
}

void add(std::string_view name, quint64 flags, QList<QByteArray> &names)
{
    // The route must be up and must not reject packets: flags 0003 pass, flags 0201 do not.
    if ((flags & kRouteUp) == 0 || (flags & kRouteReject) != 0)
        return;
    if (name.empty() || name.size() > kMaxNameLength)
        return;
    const QByteArray entry(name.data(), qsizetype(name.size()));
    // An interface with both an IPv4 and an IPv6 default route is listed once, at its first place.
    if (!names.contains(entry))
        names.append(entry);
}

void readFile(const QString &path, void (*parse)(std::string_view, QList<QByteArray> &), QList<QByteArray> &names)
{
    ProcFile file(path);
    // An unreadable or missing file adds nothing, and the other file is still read.
    if (file.read())
        parse(file.text(), names);
}

} // namespace

QList<QByteArray> DefaultRoutes::interfaces(const QString &root)
{
    QList<QByteArray> names;
    readFile(root + QStringLiteral("/proc/net/route"), &DefaultRoutes::parseIpv4, names);
    readFile(root + QStringLiteral("/proc/net/ipv6_route"), &DefaultRoutes::parseIpv6, names);
    return names;
}

void DefaultRoutes::parseIpv4(std::string_view text, QList<QByteArray> &names)
{
    // Iface Destination Gateway Flags RefCnt Use Metric Mask ..., in hexadecimal; the
    // heading line fails the number checks.
    std::string_view line;
    while (ProcText::nextLine(text, line)) {
        const std::string_view name = ProcText::nextField(line);
        const std::string_view destination = ProcText::nextField(line);
        ProcText::nextField(line); // gateway
        const std::string_view flagsText = ProcText::nextField(line);
        for (int skipped = 0; skipped < 3; ++skipped) // refcnt, use, metric
            ProcText::nextField(line);
        const std::string_view mask = ProcText::nextField(line);
        quint64 flags = 0;
        if (allZeros(destination) && allZeros(mask) && ProcText::hexToUInt64(flagsText, flags))
            add(name, flags, names);
    }
}

void DefaultRoutes::parseIpv6(std::string_view text, QList<QByteArray> &names)
{
    // destination, its prefix length, source, its prefix length, next hop, metric,
    // refcnt, use, flags, interface.
    constexpr std::size_t addressDigits = 32;
    std::string_view line;
    while (ProcText::nextLine(text, line)) {
        const std::string_view destination = ProcText::nextField(line);
        const std::string_view prefixLength = ProcText::nextField(line);
        // Skips the source, its prefix length, the next hop, the metric, the refcnt and the use.
        for (int skipped = 0; skipped < 6; ++skipped)
            ProcText::nextField(line);
        const std::string_view flagsText = ProcText::nextField(line);
        const std::string_view name = ProcText::nextField(line);
        quint64 flags = 0;
        // Exactly 32 zero digits with prefix length "00" is ::/0, the IPv6 default route.
        if (destination.size() == addressDigits && allZeros(destination) && allZeros(prefixLength) &&
            ProcText::hexToUInt64(flagsText, flags))
            add(name, flags, names);
    }
}
