#pragma once

// One usage probe: a figure of the machine, as a percentage, refreshed on every
// heartbeat. Probes read kernel text files below a root folder ("" is the real
// root), so tests can feed them fixture files.
class InfoInterface
{
public:
    virtual ~InfoInterface() = default;

    // Prepares reading; false when the probe's source cannot be opened (it is tried
    // again on every update, and the probe reads -1 meanwhile).
    virtual bool initialise() = 0;
    // Reads the current counters and computes the percentage from them.
    virtual void update() = 0;
    // Forgets the last counters after a pause in sampling: a rate over the whole pause
    // would say nothing about now, so the next update gives none, as the first one does.
    virtual void restartRate() {}
    // The last percentage; -1 while the source cannot be read.
    virtual int value() const = 0;
};
