#pragma once

#include "triggers/TriggerBase.h"

// What an evaluation pass learnt about when the next one is needed.
struct PassPlan
{
    // Milliseconds from the pass's instant until some trigger may next fire, end a pause
    // or expire; TriggerBase::NeverDue when none can without a change from outside.
    qint64 msUntilDue = TriggerBase::NeverDue;
    // Some enabled trigger watches the machine (usage, processes) and needs every check.
    bool watchesMachine = false;
    // Some enabled trigger reads the usage figures.
    bool needsUsage = false;

    void add(const TriggerBase &trigger, const EvaluationContext &context)
    {
        if (!trigger.isEnabled())
            return;
        if (trigger.isConditionTrigger()) {
            watchesMachine = true;
            needsUsage = needsUsage || trigger.needsUsage();
            return;
        }
        msUntilDue = qMin(msUntilDue, trigger.msUntilDue(context));
    }
};
