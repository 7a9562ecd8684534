#pragma once

#include <QtGlobal>

// The processes of one use of a program: the program itself and everything it starts,
// however it leaves: another process group, another session, a parent that has ended.
// Destroying it stops the tracking; it ends nothing.
class UseProcesses
{
public:
    virtual ~UseProcesses() = default;

    // Runs in the new process between fork and exec, before anything else there: only
    // async-signal-safe calls, no allocation.
    virtual void enterFromChild() const noexcept {}
    // The program has started with this process id.
    virtual void setLeader(qint64 pid) = 0;
    // Looks again for the use's processes and sends signal to each that has not ended
    // (0 only looks): the program first and every process before what it started, so that
    // none learns of its end by seeing its children die first. Returns how many it found.
    virtual int signalAll(int signal) = 0;
};
