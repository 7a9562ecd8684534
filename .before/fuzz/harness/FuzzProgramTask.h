#pragma once

#include "tasks/TaskBase.h"

// Stands in for RunProgram while inputs are fuzzed: a use "runs" until the next round of
// posted events and then ends with an exit code made from its fields, as a program would
// end later; an empty Path fails at once, as a program that cannot start does. Starts
// nothing on the machine.
class FuzzProgramTask : public TaskBase
{
    Q_OBJECT

public:
    explicit FuzzProgramTask(QObject *parent = nullptr);
    ~FuzzProgramTask() override;

    void stop() override;

    // Uses whose end is posted and not yet delivered, over every task of this kind.
    static int pendingEnds();

protected:
    void execute() override;

private:
    void postEnd(int exitCode);
    void endUse(quint64 serial, int exitCode);

    bool m_useActive = false;
    quint64 m_useSerial = 0;
    int m_posted = 0;
};
