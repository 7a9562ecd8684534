#pragma once

#include <QString>

// What a "History" request asks for: the uses of one job, newest first. With a use, only
// that use, with what it wrote.
struct HistoryQuery
{
    static constexpr int DefaultLimit = 100;
    static constexpr int MaxLimit = 1000;

    // The job's name; uses of a job that was renamed since are found under the new name.
    QString job;
    // Only uses that started at or after sinceMs, and before untilMs (0: no bound).
    qint64 sinceMs = 0;
    qint64 untilMs = 0;
    bool failedOnly = false;
    int limit = DefaultLimit;
    // A use's id (UseRecord::id): that use alone, with its output. 0: a list without output.
    qint64 use = 0;
};
