/*
 * Keeps the installed implementations in file-level pointers and a factory that the static
 * accessors read back. Each caller sees whatever was installed last, and nullptr or an empty
 * factory until something is installed.
 */
#include "platform/Platform.h"

#include "platform/ProcessGroupUse.h"
#include "platform/UseProcessTracker.h"
#include "platform/WakeTimer.h"

namespace {

ProcessTable *g_processTable = nullptr;
PowerControl *g_power = nullptr;
Platform::WakeTimerFactory g_wakeTimerFactory;
UseProcessTracker *g_useProcessTracker = nullptr;

} // namespace

ProcessTable *Platform::processTable()
{
    return g_processTable;
}

PowerControl *Platform::power()
{
    return g_power;
}

std::unique_ptr<WakeTimer> Platform::createWakeTimer()
{
    return g_wakeTimerFactory ? g_wakeTimerFactory() : nullptr;
}

void Platform::setProcessTable(ProcessTable *table)
{
    g_processTable = table;
}

void Platform::setPower(PowerControl *power)
{
    g_power = power;
}

void Platform::setWakeTimerFactory(WakeTimerFactory factory)
{
    g_wakeTimerFactory = std::move(factory);
}

std::unique_ptr<UseProcesses> Platform::beginUse()
{
    // A tracker that cannot make a group gives nullptr, and the use then falls back to a
    // ProcessGroupUse, just as with no tracker installed.
    if (g_useProcessTracker) {
        if (std::unique_ptr<UseProcesses> use = g_useProcessTracker->beginUse())
            return use;
    }
    return std::make_unique<ProcessGroupUse>();
}

void Platform::setUseProcessTracker(UseProcessTracker *tracker)
{
    g_useProcessTracker = tracker;
}
