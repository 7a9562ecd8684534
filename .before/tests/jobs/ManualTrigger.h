#pragma once

#include "triggers/TriggerBase.h"

// A trigger kind for tests ("TestManual") that fires at the next check once told to.
// Field Condition makes it a condition trigger; field NextRun gives it a next run.
class ManualTrigger : public TriggerBase
{
    Q_OBJECT

public:
    static const QString Key;
    // Adds the kind to the trigger factory once.
    static void registerKind();

    void fireAtNextCheck() { m_fire = true; }
    int checks() const { return m_checks; }
    qint64 lastCheckNowMs() const { return m_lastCheckNowMs; }
    void arm(const EvaluationContext &context) override;

protected:
    void load() override;
    bool condition(const EvaluationContext &context) override;

private:
    bool m_fire = false;
    int m_checks = 0;
    qint64 m_lastCheckNowMs = 0;
};
