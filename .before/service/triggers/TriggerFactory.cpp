#include "triggers/TriggerFactory.h"

#include "triggers/TriggerCountdown.h"
#include "triggers/TriggerProcess.h"
#include "triggers/TriggerSchedule.h"
#include "triggers/TriggerUsage.h"

namespace {

// One line per key. The first entry with a key wins, so the order matters only for a
// key registered twice.
void registerKinds(GenericFactory<TriggerBase> &factory)
{
    factory.add<TriggerUsage>(QStringLiteral("CpuUsage"));
    factory.add<TriggerUsage>(QStringLiteral("MemUsage"));
    factory.add<TriggerUsage>(QStringLiteral("DiskUsage"));
    factory.add<TriggerUsage>(QStringLiteral("NetUsage"));
    factory.add<TriggerCountdown>(QStringLiteral("Countdown"));
    factory.add<TriggerSchedule>(QStringLiteral("ScheduleTime"));
    factory.add<TriggerProcess>(QStringLiteral("ProcessState"));
}

} // namespace

std::unique_ptr<TriggerBase> TriggerFactory::create(const QString &key)
{
    return factory().create(key);
}

GenericFactory<TriggerBase> &TriggerFactory::factory()
{
    static GenericFactory<TriggerBase> instance = [] {
        GenericFactory<TriggerBase> factory;
        registerKinds(factory);
        return factory;
    }();
    return instance;
}
