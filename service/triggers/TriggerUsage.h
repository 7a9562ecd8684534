#pragma once

#include "base/Stopwatch.h"
#include "triggers/TriggerBase.h"

// Fires when one usage figure (CpuUsage, MemUsage, DiskUsage or NetUsage, by the type
// key) has stayed above or below a mark for a set time without interruption.
class TriggerUsage : public TriggerBase
{
    Q_OBJECT

public:
    enum Side { Above = 0, Below = 1 };

    explicit TriggerUsage(QObject *parent = nullptr);

    void arm(const EvaluationContext &context) override;
    bool needsUsage() const override { return true; }

    qint64 persistence() const { return m_persistence; }
    int thresholdMark() const { return m_thresholdMark; }
    int thresholdSide() const { return m_thresholdSide; }
    qint64 accumulated() const { return m_accumulated; }

protected:
    void load() override;
    bool condition(const EvaluationContext &context) override;

private:
    int usageValue(const EvaluationContext &context) const;

    Stopwatch m_usageClock;
    qint64 m_persistence = 0; // ms the condition must hold
    int m_thresholdMark = 0;
    int m_thresholdSide = Above;
    qint64 m_accumulated = 0; // ms it has held without interruption
};
