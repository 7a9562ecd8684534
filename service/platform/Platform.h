#pragma once

#include <functional>
#include <memory>

class PowerControl;
class ProcessTable;
class UseProcessTracker;
class UseProcesses;
class WakeTimer;

// Where the service reaches the operating system. Nothing is installed by default:
// only the running service installs the real implementations, so code under test
// can never power off the machine or end a stranger's process by accident. With
// nothing installed, a request fails.
class Platform
{
public:
    using WakeTimerFactory = std::function<std::unique_ptr<WakeTimer>()>;

    static ProcessTable *processTable();
    static PowerControl *power();
    // nullptr when no factory is installed.
    static std::unique_ptr<WakeTimer> createWakeTimer();
    // The tracking for a new use of a program. With no tracker installed, the use is
    // known by the process group its program leads.
    static std::unique_ptr<UseProcesses> beginUse();

    // Not owned; nullptr uninstalls.
    static void setProcessTable(ProcessTable *table);
    static void setPower(PowerControl *power);
    static void setWakeTimerFactory(WakeTimerFactory factory);
    static void setUseProcessTracker(UseProcessTracker *tracker);
};
