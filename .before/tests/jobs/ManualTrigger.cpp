/*
 * Implements a test trigger kind: each fireAtNextCheck makes exactly one later check true, every
 * check is counted with its time, and load reads Condition and NextRun from the stored fields.
 */
#include "ManualTrigger.h"

#include "common/ValueEncoding.h"
#include "triggers/TriggerFactory.h"

const QString ManualTrigger::Key = QStringLiteral("TestManual");

void ManualTrigger::registerKind()
{
    // Checking the keys first lets registerKind be called again without adding the kind twice.
    if (!TriggerFactory::factory().keys().contains(Key))
        TriggerFactory::factory().add<ManualTrigger>(Key);
}

void ManualTrigger::arm(const EvaluationContext &) {}

void ManualTrigger::load()
{
    TriggerBase::load();
    setConditionTrigger(ValueEncoding::readBool(field(QStringLiteral("Condition"))));
    const QDateTime next = ValueEncoding::readDateTime(field(QStringLiteral("NextRun")));
    if (next.isValid())
        setNextRunMs(next.toMSecsSinceEpoch());
}

bool ManualTrigger::condition(const EvaluationContext &context)
{
    ++m_checks;
    m_lastCheckNowMs = context.nowMs;
    const bool fire = m_fire;
    m_fire = false;
    return fire;
}
