#pragma once

#include "monitor/InfoInterface.h"
#include "monitor/ProcFile.h"

#include <QString>

// Memory in use, from /proc/meminfo: (MemTotal - MemAvailable) / MemTotal. Commit
// figures are not used: on ordinary machines they run past 100 %.
class MemInfo : public InfoInterface
{
public:
    explicit MemInfo(const QString &root = QString());

    bool initialise() override;
    void update() override;
    int value() const override { return m_available ? m_value : -1; }

private:
    ProcFile m_meminfo;
    bool m_available = false;
    int m_value = 0;
};
