#pragma once

#include "base/Clock.h"

// A clock that only moves when the test moves it. Installs itself for its lifetime.
class FakeClock : public Clock
{
public:
    explicit FakeClock(const QDateTime &start = QDateTime(QDate(2024, 3, 4), QTime(12, 0)));
    ~FakeClock() override;

    QDateTime now() const override { return m_now; }
    qint64 monotonicMs() const override { return m_monotonicMs; }

    void set(const QDateTime &now) { m_now = now; }
    // Moves both clocks forward.
    void advance(qint64 ms);

private:
    QDateTime m_now;
    qint64 m_monotonicMs = 1'000'000;
};
