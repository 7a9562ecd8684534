#pragma once

#include "triggers/TriggerBase.h"

#include <QStringList>

// Fires when named programs are running (Condition 0) or not running (any other
// Condition): all of them, or with OneSuffice any one of them. Names are whole
// executable file names, letter case counting, separated by "/".
class TriggerProcess : public TriggerBase
{
    Q_OBJECT

public:
    enum ProcessCondition { Running = 0, NotRunning = 1 };

    explicit TriggerProcess(QObject *parent = nullptr);

    void arm(const EvaluationContext &context) override;

    const QStringList &processes() const { return m_processes; }
    int processCondition() const { return m_processCondition; }
    bool oneSuffices() const { return m_oneSuffices; }

protected:
    void load() override;
    bool condition(const EvaluationContext &context) override;

private:
    QStringList m_processes;
    int m_processCondition = Running;
    bool m_oneSuffices = false;
};
