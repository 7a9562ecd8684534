#pragma once

#include <QString>

#include <array>

// One usage figure of a "Refresh" answer with how it was measured.
struct UsageFigure
{
    // In the order the answer carries them.
    enum Kind { Cpu, Memory, Disk, Network, KindCount };

    // Percent; -1 for a probe the service lacks.
    int value = -1;
    // The mean over this many milliseconds up to at; 0 for one reading whose rate has no
    // window yet; -1 when the service does not say (services before windows were told).
    int windowMs = -1;
    // When the window ended: the service's local time, ISO 8601 with milliseconds; empty
    // when it does not say.
    QString at;
};

using UsageFigures = std::array<UsageFigure, UsageFigure::KindCount>;
