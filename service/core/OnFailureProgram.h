#pragma once

#include "core/FailedUse.h"
#include "tasks/TaskRunProgram.h"

// The program a job names to run when a use of one of its tasks fails, started like a
// RunProgram task (account, time limit, processes ended with the use) but for the service
// itself: it is no use of the job, recorded nowhere, and finds in its environment what
// failed (VSL_JOB, VSL_TASK, VSL_TASK_KIND, VSL_EXIT_CODE, VSL_SIGNAL, VSL_REASON,
// VSL_USE, VSL_OUTPUT).
class OnFailureProgram : public TaskRunProgram
{
    Q_OBJECT

public:
    // outputFile: where what the failed use wrote was put; empty when nowhere.
    OnFailureProgram(const FailedUse &failed, const QString &outputFile, QObject *parent = nullptr);

    const FailedUse &failed() const { return m_failed; }
    QString outputFile() const { return m_outputFile; }
    // How the last use of the program ended, as a record would say it.
    UseRecorder::End ending() const;

protected:
    bool recordsUses() const override { return false; }
    void addToEnvironment(QProcessEnvironment &environment) const override;

private:
    FailedUse m_failed;
    QString m_outputFile;
};
