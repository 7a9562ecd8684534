#pragma once

#include "tasks/TaskBase.h"

#include <memory>

class ProcessTable;
class WakeTimer;

// The kinds that are one call into the system each: Shutdown, Restart, Standby,
// Hibernate, WakeUp and EndProcess. Every use finishes inside execute(), with exit
// code 0 for success and 1 for failure.
class TaskAllround : public TaskBase
{
    Q_OBJECT

public:
    explicit TaskAllround(QObject *parent = nullptr);
    ~TaskAllround() override;

    QDateTime wakeAlarm() const override;
    bool takeOverWakeAlarm(TaskBase &previous) override;

protected:
    void execute() override;

private:
    int scheduleShutdown(bool reboot);
    int suspend(bool hibernate);
    int wakeUp();
    int endProcesses();
    static bool endProcessesNamed(ProcessTable &table, const QString &name);

    // Created at the first WakeUp use and moved at every later one, so a task never holds
    // more than one alarm; it goes with the task.
    std::unique_ptr<WakeTimer> m_wakeTimer;
    QDateTime m_wakeAt;
};
