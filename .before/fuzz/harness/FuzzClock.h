#pragma once

#include "base/Clock.h"

// The harness's clock: every input starts at the same instant and moves only when the
// input says so, so that an input replays to the same result on any day.
class FuzzClock : public Clock
{
public:
    static QDateTime startTime();

    QDateTime now() const override { return m_now; }
    qint64 monotonicMs() const override { return m_monotonicMs; }

    void restart();
    void advance(qint64 ms);

private:
    QDateTime m_now = startTime();
    qint64 m_monotonicMs = StartMonotonicMs;
    static constexpr qint64 StartMonotonicMs = 1'000'000;
};
