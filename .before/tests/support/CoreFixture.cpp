/*
 * Each call returns a new Core, owned by the caller, already configured.
 */
#include "CoreFixture.h"

std::unique_ptr<Core> CoreFixture::create(const QString &dataFolder)
{
    auto core = std::make_unique<Core>();
    core->setDataFolder(dataFolder);
    core->setPrimeMonitor(false);
    core->setListening(false);
    core->setSaveDelay(20);
    return core;
}
