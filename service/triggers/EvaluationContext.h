#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

class UsageMonitor;
class ProcessSnapshot;

// What one evaluation pass knows about the world. Taken once per pass, not once per
// trigger: reading the wall clock and converting it to local time is not free, and
// every trigger of a pass must see the same instant.
struct EvaluationContext
{
    QDateTime now;          // local wall-clock time
    qint64 nowMs = 0;       // the same instant, milliseconds since the epoch
    QDate today;            // now.date()
    QTime timeOfDay;        // now.time()
    qint64 monotonicMs = 0; // steady clock for stopwatches
    // Local time minus UTC at this instant. When it changes other than across midnight, the
    // machine's zone (or its daylight saving time) has changed, and instants planned from
    // local times are planned anew.
    qint64 utcOffsetMs = 0;

    // Usage figures sampled on this heartbeat; nullptr when no monitor runs.
    const UsageMonitor *usage = nullptr;
    // Running processes, scanned at most once per pass and only when a trigger asks.
    ProcessSnapshot *processes = nullptr;

    // Reads Clock::current() once.
    static EvaluationContext fromClock();
    static EvaluationContext at(const QDateTime &now, qint64 monotonicMs);
};
