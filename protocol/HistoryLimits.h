#pragma once

// How much run history the service keeps. Whichever bound is reached first removes the
// oldest uses. Zero is never "none": a mistaken zero must not wipe the history.
class HistoryLimits
{
public:
    static constexpr int DefaultUsesPerJob = 100;
    static constexpr int DefaultDays = 90;
    static constexpr int DefaultMegabytes = 200;

    static constexpr int MaxUsesPerJob = 100000;
    static constexpr int MaxDays = 36500;
    static constexpr int MaxMegabytes = 1024 * 1024;

    static constexpr bool isSettableUses(long long uses) { return uses >= 1 && uses <= MaxUsesPerJob; }
    static constexpr bool isSettableDays(long long days) { return days >= 1 && days <= MaxDays; }
    static constexpr bool isSettableMegabytes(long long mb) { return mb >= 1 && mb <= MaxMegabytes; }
};
