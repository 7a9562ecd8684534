/*
 * Counts connections closed without authorization per address and, once PeriodMs has passed since
 * the first count of a batch, turns them into log lines and starts over. m_sinceMs is set only by
 * the first count after a clear, so each period runs from that first connection.
 */
#include "core/GuestTally.h"

#include "base/Clock.h"

namespace {

// Beyond this many addresses in one period the rest are summed into one line.
constexpr int kMaxAddressLines = 16;

} // namespace

GuestTally::GuestTally(const Clock *clock) : m_clock(clock) {}

void GuestTally::count(const QString &address)
{
    if (m_counts.isEmpty())
        m_sinceMs = nowMs();
    ++m_counts[address];
}

QStringList GuestTally::takeSummary()
{
    // With the first count at 1000, a call at 50000 returns nothing and a call at 61000 returns
    // the lines.
    if (m_counts.isEmpty() || nowMs() - m_sinceMs < PeriodMs)
        return {};
    QStringList lines;
    int otherConnections = 0;
    int otherAddresses = 0;
    // QMap iterates in key order, so the first 16 addresses in string order get their own lines:
    // 20 addresses give 16 lines plus one line for the 4 others.
    for (auto it = m_counts.cbegin(); it != m_counts.cend(); ++it) {
        if (lines.size() < kMaxAddressLines) {
            lines << (it.value() == 1 ? QStringLiteral("1 connection from %1 closed without authorization").arg(it.key())
                                      : QStringLiteral("%1 connections from %2 closed without authorization")
                                            .arg(it.value())
                                            .arg(it.key()));
        } else {
            otherConnections += it.value();
            ++otherAddresses;
        }
    }
    if (otherAddresses > 0)
        lines << QStringLiteral("%1 connections from %2 other addresses closed without authorization")
                     .arg(otherConnections)
                     .arg(otherAddresses);
    m_counts.clear();
    return lines;
}

qint64 GuestTally::nowMs() const
{
    return (m_clock ? *m_clock : Clock::current()).monotonicMs();
}
