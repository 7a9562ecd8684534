#pragma once

#include <QString>

// The difference of two texts, line by line, as a unified diff ("--- FROM", "+++ TO",
// hunks with three lines of context), the form people read and patch takes. Empty when
// the texts are equal.
class UnifiedDiff
{
public:
    static constexpr int ContextLines = 3;
    // Beyond this many line pairs left after the common start and end, the rest is shown
    // as all removed and all added instead of matched line by line.
    static constexpr qint64 MaxMatchCells = 4'000'000;

    // An empty text has no lines. A last line without a line break is marked as diff marks it
    // (a kept one after the text it is the last of).
    static QString of(const QString &from, const QString &to, const QString &fromLabel, const QString &toLabel);
};
