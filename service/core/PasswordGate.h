#pragma once

#include <QHash>
#include <QString>

class Clock;

// Slows down whoever guesses the password. After each wrong hash from a peer, that
// peer's next try waits twice as long as its last pause (a second at first, five minutes
// at most); the right hash forgets its failures. Failures from all addresses together
// also pause every address (the same doubling, a minute at most), so that many addresses
// get no more guesses than a few; the local socket's peer is never paused by them. Hashes
// are compared in a time that does not tell how much of a guess was right.
class PasswordGate
{
public:
    static constexpr int FirstDelayMs = 1000;
    static constexpr int MaxDelayMs = 5 * 60 * 1000;
    // The longest pause that failures of others impose on an address.
    static constexpr int GlobalMaxDelayMs = 60 * 1000;
    // The key of the local socket's peer: kept apart from the network's failures both ways.
    static inline const QString LocalPeer = QStringLiteral("local");
    // With failures of this many peers on record, a new failure first forgets the peers
    // whose pause has been over for longer than the longest pause.
    static constexpr int PruneFromPeers = 4096;

    // clock: nullptr to ask whichever clock is current each time.
    explicit PasswordGate(const Clock *clock = nullptr);

    // Milliseconds before peer may try again; 0 when it may try now. A try that arrives
    // earlier is to be held back until then, not checked.
    qint64 waitMs(const QString &peer) const;
    // Whether given is the expected hash. A wrong one makes peer's next try wait.
    bool tryHash(const QString &peer, const QString &given, const QString &expected);
    // The pause that failures from every address impose on all of them; 0 when none.
    qint64 globalWaitMs() const;
    // Peers with failures on record.
    int trackedPeers() const { return int(m_backoff.size()); }

    static bool constantTimeEqual(const QString &a, const QString &b);

private:
    struct Backoff
    {
        int failures = 0;
        qint64 notBeforeMs = 0;
    };

    void recordFailure(const QString &peer);
    qint64 nowMs() const;

    const Clock *m_clock = nullptr;
    QHash<QString, Backoff> m_backoff;
    Backoff m_global;
};
