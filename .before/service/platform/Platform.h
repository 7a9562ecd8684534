#pragma once

#include <functional>
#include <memory>

class PowerControl;
class ProcessTable;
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

    // Not owned; nullptr uninstalls.
    static void setProcessTable(ProcessTable *table);
    static void setPower(PowerControl *power);
    static void setWakeTimerFactory(WakeTimerFactory factory);
};
