#pragma once

#include "platform/UseProcesses.h"

// A use known only by the process group its program leads: what leaves the group is
// out of reach. What a use gets where nothing better is installed.
class ProcessGroupUse : public UseProcesses
{
public:
    void setLeader(qint64 pid) override;
    int signalAll(int signal) override;

private:
    qint64 m_group = 0;
};
