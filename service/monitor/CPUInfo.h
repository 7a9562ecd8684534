#pragma once

#include "monitor/InfoInterface.h"
#include "monitor/ProcFile.h"

#include <QString>

#include <array>

// Busy share of all processors, from the first line of /proc/stat: the time spent
// neither idle nor waiting for I/O, over the time that passed between two samples.
class CPUInfo : public InfoInterface
{
public:
    explicit CPUInfo(const QString &root = QString());

    bool initialise() override;
    void update() override;
    void restartRate() override
    {
        m_hasPrevious = false;
        m_value = 0;
    }
    int value() const override { return m_available ? m_value : -1; }

private:
    // user nice system idle iowait irq softirq steal; guest time is already in user and nice.
    static constexpr int FieldCount = 8;
    using Times = std::array<quint64, FieldCount>;

    ProcFile m_stat;
    Times m_previous{};
    bool m_hasPrevious = false;
    bool m_available = false;
    int m_value = 0;
};
