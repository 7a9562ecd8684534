#include "monitor/NetInfo.h"

#include "base/Clock.h"
#include "monitor/DefaultRoutes.h"
#include "monitor/ProcText.h"

#include <QFile>

#include <algorithm>

#include <unistd.h>

namespace {

// Kernel interface names are at most 15 characters.
constexpr std::size_t kMaxNameLength = 15;
// Columns after "name:": bytes received is the first, bytes sent the ninth.
constexpr int kTransmitBytesColumn = 8;
constexpr quint64 kLoopbackFlag = 0x8; // IFF_LOOPBACK
// Mbit/s; "-1", and from some drivers 65535 or 4294967295, mean the speed is unknown.
constexpr quint64 kMaxSpeedMbit = 10'000'000;
constexpr quint64 kUnknownSpeed16 = 65535;

bool equals(const QByteArray &name, std::string_view text)
{
    return std::string_view(name.constData(), std::size_t(name.size())) == text;
}

// The name becomes part of a /sys path: nothing that could leave the interface's folder.
bool isValidName(std::string_view name)
{
    return !name.empty() && name.size() <= kMaxNameLength && name != "." && name != ".." &&
           name.find_first_of(std::string_view(" /\0", 3)) == std::string_view::npos;
}

} // namespace

NetInfo::NetInfo(const QString &root) : m_root(root), m_netDev(root + QStringLiteral("/proc/net/dev"))
{
    m_current.reserve(16);
    m_previous.reserve(16);
}

bool NetInfo::initialise()
{
    m_available = m_netDev.read();
    return m_available;
}

const NetInfo::Interface *NetInfo::find(const std::vector<Interface> &list, std::string_view name)
{
    for (const Interface &interface : list) {
        if (equals(interface.name, name))
            return &interface;
    }
    return nullptr;
}

bool NetInfo::parse(std::string_view text)
{
    m_current.clear();
    std::string_view line;
    int headingLines = 0;
    int interfaceLines = 0;
    while (ProcText::nextLine(text, line)) {
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            headingLines += line.find('|') != std::string_view::npos;
            continue;
        }
        ++interfaceLines;
        const std::string_view name = ProcText::trimmed(line.substr(0, colon));
        if (!isValidName(name))
            continue;
        std::string_view columns = line.substr(colon + 1);
        quint64 received = 0;
        quint64 sent = 0;
        bool complete = ProcText::toUInt64(ProcText::nextField(columns), received);
        for (int column = 1; column <= kTransmitBytesColumn && complete; ++column)
            complete = ProcText::toUInt64(ProcText::nextField(columns), sent);
        if (!complete || find(m_current, name))
            continue;
        Interface interface;
        if (const Interface *known = find(m_previous, name)) {
            interface = *known; // keeps the name's storage and what the last refresh found
        } else {
            interface.name = QByteArray(name.data(), qsizetype(name.size()));
            interface.loopback = name == "lo";
        }
        // Both counters may be near 2^64 in a broken file; the sum saturates instead of wrapping.
        interface.bytes = received > ~quint64(0) - sent ? ~quint64(0) : received + sent;
        m_current.push_back(std::move(interface));
    }
    // Headings without interfaces are a machine without a network; anything else that
    // yields no interface is a broken text.
    return !m_current.empty() || (interfaceLines == 0 && headingLines > 0);
}

QByteArray NetInfo::sysFolder(const Interface &interface) const
{
    return QFile::encodeName(m_root + QStringLiteral("/sys/class/net/")) + interface.name;
}

void NetInfo::readLinks()
{
    char buffer[64];
    bool anyDevice = false;
    for (Interface &interface : m_current) {
        const QByteArray folder = sysFolder(interface);
        // The flags are hexadecimal ("0x1003"); without them the name tells.
        const qint64 flagsLength = ProcFile::readOnce((folder + "/flags").constData(), buffer, sizeof buffer);
        quint64 flags = 0;
        if (flagsLength > 0 && ProcText::hexToUInt64(ProcText::trimmed({buffer, std::size_t(flagsLength)}), flags))
            interface.loopback = (flags & kLoopbackFlag) != 0;
        interface.counted = !interface.loopback && ::access((folder + "/device").constData(), F_OK) == 0;
        anyDevice = anyDevice || interface.counted;
    }
    if (!anyDevice) {
        const QList<QByteArray> routed = DefaultRoutes::interfaces(m_root);
        for (Interface &interface : m_current)
            interface.counted = !interface.loopback && routed.contains(interface.name);
    }

    for (Interface &interface : m_current) {
        interface.speedBits = 0;
        if (!interface.counted)
            continue;
        const qint64 length = ProcFile::readOnce((sysFolder(interface) + "/speed").constData(), buffer, sizeof buffer);
        qint64 speed = 0;
        if (length > 0 && ProcText::toInt64(ProcText::trimmed({buffer, std::size_t(length)}), speed) && speed > 0 &&
            quint64(speed) <= kMaxSpeedMbit && quint64(speed) != kUnknownSpeed16)
            interface.speedBits = quint64(speed) * 1'000'000;
    }
}

void NetInfo::refreshLinks(bool force, qint64 nowMs)
{
    bool changed = force || m_current.size() != m_previous.size() || nowMs - m_linksReadMs >= LinkRefreshMs;
    for (std::size_t i = 0; !changed && i < m_current.size(); ++i)
        changed = !equals(m_current[i].name,
                          std::string_view(m_previous[i].name.constData(), std::size_t(m_previous[i].name.size())));
    if (changed) {
        m_linksReadMs = nowMs;
        readLinks();
    }

    quint64 highest = 0;
    for (const Interface &interface : m_current)
        highest = std::max(highest, interface.speedBits);
    m_detectedBandwidth = highest > 0 ? highest : UnknownBandwidth;
}

QList<QByteArray> NetInfo::countedInterfaces() const
{
    QList<QByteArray> names;
    for (const Interface &interface : m_previous) {
        if (interface.counted)
            names.append(interface.name);
    }
    return names;
}

void NetInfo::update()
{
    m_available = m_netDev.read();
    if (!m_available) {
        m_hasPrevious = false;
        return;
    }
    const qint64 nowMs = Clock::current().monotonicMs();
    if (m_hasPrevious && nowMs - m_previousMs <= 0)
        return;
    if (!parse(m_netDev.text()))
        return;
    refreshLinks(!m_hasPrevious, nowMs);

    if (m_adjustedBandwidth == 0)
        m_adjustedBandwidth = 100;

    if (m_hasPrevious) {
        unsigned __int128 bytes = 0;
        for (const Interface &interface : m_current) {
            if (!interface.counted)
                continue;
            const Interface *before =
                find(m_previous, std::string_view(interface.name.constData(), std::size_t(interface.name.size())));
            // A new interface, or counters that went back (wrapped, or the interface was made anew),
            // give no figure for this interval.
            if (before && interface.bytes >= before->bytes)
                bytes += interface.bytes - before->bytes;
        }
        const quint64 elapsedMs = quint64(nowMs - m_previousMs);
        // bytes per second x 8 bits x 100 %, over the bandwidth; exact in 128 bits.
        const unsigned __int128 percent = bytes * 8 * 100 * 1000 / ((unsigned __int128)elapsedMs * m_adjustedBandwidth);
        m_value = int(std::min<unsigned __int128>(percent, 100));
    }

    std::swap(m_current, m_previous);
    m_previousMs = nowMs;
    m_hasPrevious = true;
}
