#pragma once

#include <QHash>
#include <QString>

class Clock;

// Slows down whoever guesses the password, source by source. After each wrong hash from an
// address, that address's next try waits twice as long as its last pause (a second at
// first, five minutes at most); the right hash forgets its failures. Once a few addresses
// of one network (a /24 for IPv4, a /64 for IPv6) have failed, each further failure there
// pauses that whole network the same way, so that many addresses get no more guesses than
// a few. No pause ever holds every address: a guesser cannot keep out an owner who comes
// from elsewhere, and an address that gave the right password lately is not held by its
// network's pause either. The local socket's peer is a source of its own. Hashes are
// compared in a time that does not tell how much of a guess was right.
class PasswordGate
{
public:
    static constexpr int FirstDelayMs = 1000;
    static constexpr int MaxDelayMs = 5 * 60 * 1000;
    // Addresses of one network with failures on record before the network is paused.
    static constexpr int NetworkFromAddresses = 3;
    // Addresses remembered for having given the right password.
    static constexpr int MaxTrusted = 16;
    // The key of the local socket's peer: kept apart from the network's failures both ways.
    static inline const QString LocalPeer = QStringLiteral("local");
    // With failures of this many peers (or networks) on record, a new failure first forgets
    // those whose pause has been over for longer than the longest pause.
    static constexpr int PruneFromPeers = 4096;

    // clock: nullptr to ask whichever clock is current each time.
    explicit PasswordGate(const Clock *clock = nullptr);

    // Milliseconds before peer may try again; 0 when it may try now. A try that arrives
    // earlier is to be held back until then, not checked.
    qint64 waitMs(const QString &peer) const;
    // Whether given is the expected hash. A wrong one makes peer's next try wait.
    bool tryHash(const QString &peer, const QString &given, const QString &expected);
    // Peers with failures on record.
    int trackedPeers() const { return int(m_backoff.size()); }
    int trackedNetworks() const { return int(m_networks.size()); }
    // Wrong hashes given since the gate was made.
    qint64 failedTries() const { return m_failedTries; }

    // The network a peer belongs to ("192.0.2.0/24", "2001:db8:0:1::/64"); empty for the
    // local peer and for what is no address.
    static QString networkOf(const QString &peer);
    static bool constantTimeEqual(const QString &a, const QString &b);

private:
    struct Backoff
    {
        int failures = 0;
        qint64 notBeforeMs = 0;
    };
    struct Network
    {
        int addresses = 0;
        qint64 lastFailureMs = 0;
        Backoff backoff;
    };

    void recordFailure(const QString &peer);
    void prune();
    void trust(const QString &peer);
    qint64 remainingMs(const Backoff &backoff) const;
    static void pause(Backoff &backoff, qint64 now);
    qint64 nowMs() const;

    const Clock *m_clock = nullptr;
    QHash<QString, Backoff> m_backoff;
    QHash<QString, Network> m_networks;
    // Address -> when it last gave the right password.
    QHash<QString, qint64> m_trusted;
    qint64 m_failedTries = 0;
};
