/*
 * Keeps a backoff record per peer: tryHash compares hashes, drops the peer's record on a match and
 * otherwise lengthens its pause, which waitMs then reports. Time comes from the given clock or,
 * without one, from Clock::current() at each reading.
 */
#include "core/PasswordGate.h"

#include "base/Clock.h"

namespace {

// Beyond this the pause is at its longest anyway; the cap keeps the shift defined.
constexpr int kMaxCountedFailures = 30;

} // namespace

PasswordGate::PasswordGate(const Clock *clock) : m_clock(clock) {}

qint64 PasswordGate::waitMs(const QString &peer) const
{
    const auto it = m_backoff.constFind(peer);
    if (it == m_backoff.constEnd())
        return 0;
    // A pause that is over gives 0 but keeps its record, so the peer's next failure still doubles
    // from where it was.
    return qMax<qint64>(it->notBeforeMs - nowMs(), 0);
}

bool PasswordGate::tryHash(const QString &peer, const QString &given, const QString &expected)
{
    if (constantTimeEqual(given, expected)) {
        m_backoff.remove(peer);
        return true;
    }
    recordFailure(peer);
    return false;
}

void PasswordGate::recordFailure(const QString &peer)
{
    if (m_backoff.size() >= PruneFromPeers) {
        const qint64 now = nowMs();
        m_backoff.removeIf([now](const auto &entry) { return entry.value().notBeforeMs + MaxDelayMs < now; });
    }
    Backoff &backoff = m_backoff[peer];
    backoff.failures = qMin(backoff.failures + 1, kMaxCountedFailures);
    // Third failure: 1000 << 2 = 4000 ms; ninth: 256000 ms; from the tenth on, 512000 and more is
    // capped to 300000.
    const qint64 delay = qMin<qint64>(qint64(FirstDelayMs) << (backoff.failures - 1), MaxDelayMs);
    backoff.notBeforeMs = nowMs() + delay;
}

bool PasswordGate::constantTimeEqual(const QString &a, const QString &b)
{
    const QByteArray x = a.toUtf8();
    const QByteArray y = b.toUtf8();
    const qsizetype n = qMax(x.size(), y.size());
    // Different lengths already make diff non-zero; the loop still runs to the longer length with
    // zero padding, so its time depends on the lengths alone.
    unsigned diff = unsigned(x.size() ^ y.size());
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned cx = i < x.size() ? uchar(x.at(i)) : 0u;
        const unsigned cy = i < y.size() ? uchar(y.at(i)) : 0u;
        diff |= cx ^ cy;
    }
    return diff == 0;
}

qint64 PasswordGate::nowMs() const
{
    return (m_clock ? *m_clock : Clock::current()).monotonicMs();
}
