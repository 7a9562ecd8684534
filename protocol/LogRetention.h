#pragma once

// How many days the service keeps the event log's day files. Files of days further back
// are removed; Forever keeps every one. Zero is read as Forever rather than as "none":
// a mistaken zero must not wipe a log nobody meant to lose.
class LogRetention
{
public:
    static constexpr int DefaultDays = 90;
    static constexpr int Forever = 0;
    // A hundred years; beyond it the dates to compare stop being plain.
    static constexpr int MaxDays = 36500;

    static constexpr bool isSettable(long long days) { return days >= Forever && days <= MaxDays; }
};
