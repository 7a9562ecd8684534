#include "triggers/TriggerProcess.h"

#include "common/ValueEncoding.h"
#include "platform/ProcessSnapshot.h"

TriggerProcess::TriggerProcess(QObject *parent) : TriggerBase(parent) {}

void TriggerProcess::load()
{
    TriggerBase::load();
    setConditionTrigger(true);
    m_processes = field(QStringLiteral("Process")).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    m_processCondition = ValueEncoding::readInt(field(QStringLiteral("Condition"))) == 0 ? Running : NotRunning;
    m_oneSuffices = ValueEncoding::readBool(field(QStringLiteral("OneSuffice")));
    clearNextRun();
}

void TriggerProcess::arm(const EvaluationContext &) {}

bool TriggerProcess::condition(const EvaluationContext &context)
{
    if (m_processes.isEmpty())
        return true;

    // The pass's snapshot is shared by every process trigger; on its own a trigger takes one.
    ProcessSnapshot own;
    ProcessSnapshot &snapshot = context.processes ? *context.processes : own;
    for (const QString &name : std::as_const(m_processes)) {
        // Whole names: "notepad.exe" is not running just because "mynotepad.exe" is.
        const bool meets = snapshot.isRunning(name) == (m_processCondition == Running);
        if (m_oneSuffices && meets)
            return true;
        if (!m_oneSuffices && !meets)
            return false;
    }
    return !m_oneSuffices;
}
