#pragma once

#include "host/CommandRunner.h"

// Runs programs as child processes, without a shell, and waits for them.
class ProcessCommandRunner : public CommandRunner
{
public:
    Result run(const QString &program, const QStringList &arguments) override;

    // A program that has not ended by then is killed and counts as failed.
    void setTimeoutMs(int timeoutMs) { m_timeoutMs = timeoutMs; }

private:
    int m_timeoutMs = 120000;
};
