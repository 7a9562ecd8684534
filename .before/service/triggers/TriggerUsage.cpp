/*
 * Each evaluation reads the CPU, memory, disk or network figure that the trigger's key selects,
 * compares it with a threshold, and fires once the condition has held without a break for the
 * configured time. load and arm reset the held time to zero; condition adds the span since the
 * previous call and clears it whenever the condition fails or fires.
 */
#include "triggers/TriggerUsage.h"

#include "common/ValueEncoding.h"
#include "monitor/UsageMonitor.h"

TriggerUsage::TriggerUsage(QObject *parent) : TriggerBase(parent) {}

void TriggerUsage::load()
{
    TriggerBase::load();
    setConditionTrigger(true);
    m_thresholdMark = ValueEncoding::readInt(field(QStringLiteral("ThresholdMark")));
    m_thresholdSide = ValueEncoding::readInt(field(QStringLiteral("ThresholdSide")));
    // In 64 bits: TimeValue 35792 with minutes already passes the 32-bit range.
    m_persistence = ValueEncoding::durationMs(ValueEncoding::readInt(field(QStringLiteral("TimeValue"))),
                                              ValueEncoding::readTimeUnit(field(QStringLiteral("TimeUnit"))));
    m_usageClock.start();
    m_accumulated = 0;
}

void TriggerUsage::arm(const EvaluationContext &context)
{
    m_usageClock.start(context.monotonicMs);
    m_accumulated = 0;
}

int TriggerUsage::usageValue(const EvaluationContext &context) const
{
    if (!context.usage)
        return -1;
    const QString &key = typeKey();
    if (key == QLatin1String("CpuUsage"))
        return context.usage->value(UsageMonitor::Cpu);
    if (key == QLatin1String("MemUsage"))
        return context.usage->value(UsageMonitor::Memory);
    if (key == QLatin1String("DiskUsage"))
        return context.usage->value(UsageMonitor::Disk);
    if (key == QLatin1String("NetUsage"))
        return context.usage->value(UsageMonitor::Network);
    return -1;
}

bool TriggerUsage::condition(const EvaluationContext &context)
{
    const int value = usageValue(context);
    // Both comparisons are strict: with mark 80 and side Above, 80 does not hold and 81 does; a
    // side that is neither Above nor Below never holds.
    const bool holds =
        (m_thresholdSide == Above && value > m_thresholdMark) || (m_thresholdSide == Below && value < m_thresholdMark);
    m_accumulated += m_usageClock.restart(context.monotonicMs);
    // Only a condition that holds can fire: with a time of 0 or less the bare count would
    // otherwise fire at every evaluation, whatever the usage.
    if (!holds) {
        m_accumulated = 0;
        return false;
    }
    // Example: TimeValue 2 in minutes gives 120000 ms; evaluated each second while usage stays
    // high, this fires on the pass where 120 s have gathered, then counts again from 0.
    if (m_accumulated >= m_persistence) {
        m_accumulated = 0;
        return true;
    }
    return false;
}
