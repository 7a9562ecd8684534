#pragma once

#include <QString>

// One Task entry of the job list: a task's state as the service last saw it.
struct TaskStatus
{
    // Type: the task's kind key.
    QString type;
    // Enabled is 1. A missing attribute counts as enabled, as a task is until told otherwise.
    bool enabled = true;
    // Performed is 1: the task has been used; only then do exitCode and succeeded mean anything.
    bool performed = false;
    // ExitCode of the last use; 0 when missing or no number.
    int exitCode = 0;
    // Running is 1: the program the task started still runs.
    bool running = false;
    // LastRun: the last use as yyyy-MM-ddTHH:mm:ss; empty when never used.
    QString lastRun;
    // LastRes is 1: the last use succeeded.
    bool succeeded = false;
    // UsedUp is 1: the task has no uses left, which is why it is off.
    bool usedUp = false;
    // What the task acts on, where its kind has it: Path and Args of a program, ProcessName
    // of a process to end. Empty when the list does not say.
    QString path;
    QString args;
    QString processName;
};
