#pragma once

#include <QtGlobal>

#include <limits>

// Millisecond stopwatch on the monotonic clock of Clock::current().
class Stopwatch
{
public:
    void start();
    void start(qint64 monotonicMs) { m_startMs = monotonicMs; }
    // Milliseconds since the last start or restart; starts over.
    qint64 restart();
    qint64 restart(qint64 monotonicMs);
    qint64 elapsed() const;
    // Milliseconds from the last start or restart to monotonicMs; 0 when never started.
    qint64 elapsed(qint64 monotonicMs) const { return isValid() ? monotonicMs - m_startMs : 0; }
    bool isValid() const { return m_startMs != Invalid; }

private:
    static constexpr qint64 Invalid = std::numeric_limits<qint64>::min();
    qint64 m_startMs = Invalid;
};
