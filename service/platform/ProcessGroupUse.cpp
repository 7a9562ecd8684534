#include "platform/ProcessGroupUse.h"

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

void ProcessGroupUse::setLeader(qint64 pid)
{
    m_group = pid;
}

int ProcessGroupUse::signalAll(int signal)
{
    // The program makes its own group before exec; a pid of 1 or less would name
    // groups that are not the use's.
    if (m_group <= 1 || m_group == ::getpid())
        return 0;
    if (::kill(static_cast<pid_t>(-m_group), 0) != 0)
        return 0;
    if (signal != 0)
        ::kill(static_cast<pid_t>(-m_group), signal);
    return 1;
}
