/*
 * Keeps, as hashes keyed by string, a backoff record for each failing address and each network,
 * plus a short list of addresses that lately gave the right hash. tryHash either clears the peer's
 * own record and trusts the peer, or records a failure for it and its network. waitMs reads the
 * longer of the peer's own pause and, for peers not trusted, its network's pause. Times are
 * monotonic milliseconds, from the given clock or else the current one.
 */
#include "core/PasswordGate.h"

#include "base/Clock.h"

#include <QHostAddress>

namespace {

// Beyond this the pause is at its longest anyway; the cap keeps the shift defined.
constexpr int kMaxCountedFailures = 30;

} // namespace

PasswordGate::PasswordGate(const Clock *clock) : m_clock(clock) {}

qint64 PasswordGate::waitMs(const QString &peer) const
{
    qint64 wait = 0;
    const auto own = m_backoff.constFind(peer);
    if (own != m_backoff.constEnd())
        wait = remainingMs(*own);
    // A network's pause applies only once NetworkFromAddresses addresses of it have failed, and
    // never to a trusted address.
    if (!m_trusted.contains(peer)) {
        const auto network = m_networks.constFind(networkOf(peer));
        if (network != m_networks.constEnd() && network->addresses >= NetworkFromAddresses)
            wait = qMax(wait, remainingMs(network->backoff));
    }
    return wait;
}

bool PasswordGate::tryHash(const QString &peer, const QString &given, const QString &expected)
{
    if (constantTimeEqual(given, expected)) {
        // Only this address is cleared; its network's record stays as it was.
        m_backoff.remove(peer);
        trust(peer);
        return true;
    }
    ++m_failedTries;
    recordFailure(peer);
    return false;
}

void PasswordGate::recordFailure(const QString &peer)
{
    // Pruning runs before this failure is recorded, so the entries touched below are never pruned
    // by it.
    if (m_backoff.size() >= PruneFromPeers || m_networks.size() >= PruneFromPeers)
        prune();
    const qint64 now = nowMs();
    const bool known = m_backoff.contains(peer);
    pause(m_backoff[peer], now);
    const QString networkKey = networkOf(peer);
    // The local peer, and anything that is no address, has no network to pause.
    if (networkKey.isEmpty())
        return;
    Network &network = m_networks[networkKey];
    network.lastFailureMs = now;
    if (!known)
        ++network.addresses;
    if (network.addresses >= NetworkFromAddresses)
        pause(network.backoff, now);
}

void PasswordGate::prune()
{
    const qint64 now = nowMs();
    // A peer goes once its pause has been over for more than MaxDelayMs.
    m_backoff.removeIf([now](const auto &entry) { return entry.value().notBeforeMs + MaxDelayMs < now; });
    // A network goes only after every address of it that failed has gone.
    m_networks.removeIf([now](const auto &entry) { return entry.value().lastFailureMs + 2 * MaxDelayMs < now; });
}

void PasswordGate::trust(const QString &peer)
{
    if (networkOf(peer).isEmpty())
        return;
    m_trusted.insert(peer, nowMs());
    // Beyond MaxTrusted entries, the address trusted longest ago is dropped, found by a linear
    // scan.
    if (m_trusted.size() <= MaxTrusted)
        return;
    auto oldest = m_trusted.begin();
    for (auto it = m_trusted.begin(); it != m_trusted.end(); ++it) {
        if (it.value() < oldest.value())
            oldest = it;
    }
    m_trusted.erase(oldest);
}

qint64 PasswordGate::remainingMs(const Backoff &backoff) const
{
    return qMax<qint64>(backoff.notBeforeMs - nowMs(), 0);
}

void PasswordGate::pause(Backoff &backoff, qint64 now)
{
    // The first failure pauses 1000 ms, the second 2000, the third 4000. From the tenth on, 512000
    // exceeds MaxDelayMs, so the pause stays at 300000. Capping failures at 30 keeps the shift
    // within 64 bits.
    backoff.failures = qMin(backoff.failures + 1, kMaxCountedFailures);
    backoff.notBeforeMs = now + qMin<qint64>(qint64(FirstDelayMs) << (backoff.failures - 1), MaxDelayMs);
}

QString PasswordGate::networkOf(const QString &peer)
{
    if (peer == LocalPeer)
        return QString();
    const QHostAddress address(peer);
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (isV4)
        return QHostAddress(v4 & 0xFFFFFF00u).toString() + QLatin1String("/24");
    if (address.protocol() != QAbstractSocket::IPv6Protocol)
        return QString();
    Q_IPV6ADDR bytes = address.toIPv6Address();
    // For IPv6 the last 8 bytes are zeroed, keeping the first 64 bits. Text that parses as neither
    // kind of address gives an empty network.
    for (int i = 8; i < 16; ++i)
        bytes[i] = 0;
    return QHostAddress(bytes).toString() + QLatin1String("/64");
}

bool PasswordGate::constantTimeEqual(const QString &a, const QString &b)
{
    const QByteArray x = a.toUtf8();
    const QByteArray y = b.toUtf8();
    const qsizetype n = qMax(x.size(), y.size());
    // Seeding with the length difference makes strings unequal when only their lengths differ. The
    // loop has no early exit and runs over the longer length, padding the shorter string with
    // zeros.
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
