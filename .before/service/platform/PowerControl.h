#pragma once

#include <QtGlobal>

// Powering the machine off, restarting, suspending and hibernating it.
// Every call returns whether the request was accepted.
class PowerControl
{
public:
    virtual ~PowerControl() = default;
    virtual bool scheduleShutdown(bool reboot, qint64 delaySeconds) = 0;
    virtual bool suspend() = 0;
    virtual bool hibernate() = 0;
};
