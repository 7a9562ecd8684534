#pragma once

#include <QHash>
#include <QString>

class Clock;

// Slows down whoever guesses the password. After each wrong hash from a peer, that
// peer's next try waits twice as long as its last pause (a second at first, five minutes
// at most); the right hash forgets its failures. Hashes are compared in a time that does
// not tell how much of a guess was right.
class PasswordGate
{
public:
    static constexpr int FirstDelayMs = 1000;
    static constexpr int MaxDelayMs = 5 * 60 * 1000;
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
};
