#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

class Clock;

// Counts connections that went without authorizing, per address, so that a peer that
// connects and hangs up all the time costs the log one line a minute, not one each.
class GuestTally
{
public:
    static constexpr int PeriodMs = 60 * 1000;

    // clock: nullptr to ask whichever clock is current each time.
    explicit GuestTally(const Clock *clock = nullptr);

    void count(const QString &address);
    bool isEmpty() const { return m_counts.isEmpty(); }
    // Once a period has passed since the first connection counted: one line per address
    // ("12 connections from 192.0.2.7 closed without authorization"), and counting starts
    // over. Otherwise nothing.
    QStringList takeSummary();

private:
    qint64 nowMs() const;

    const Clock *m_clock = nullptr;
    QMap<QString, int> m_counts;
    qint64 m_sinceMs = 0;
};
