#pragma once

#include "tasks/TaskBase.h"

#include <QByteArray>
#include <QProcess>

#include <memory>

// The task kind RunProgram: starts Path with the arguments of Args in WDir and reports
// the program's exit code when it ends. The only task whose use outlives execute().
//
// Outcome of a use:
//  - normal exit: the exit code; success when it equals RetS (an empty RetS means 0);
//  - killed by a signal (Stop, or a crash): 128 + the signal number, as a shell shows
//    it, and never a success, whatever RetS says;
//  - the program could not be started (missing file or folder, no permission):
//    NotStartedExitCode and no success.
// Each use reports finished() exactly once.
class TaskRunProgram : public TaskBase
{
    Q_OBJECT

public:
    static constexpr int NotStartedExitCode = 127;
    static constexpr int SignalExitCodeBase = 128;
    // The program's output kept per use: the newest bytes, so that the end, where
    // programs report their result, is what reaches the event log.
    static constexpr qsizetype OutputKeepBytes = 4096;
    static constexpr int StopDelayMs = 10;

    explicit TaskRunProgram(QObject *parent = nullptr);
    ~TaskRunProgram() override;

    void stop() override;

    // The operating system's id of the running program; 0 when none runs.
    qint64 processId() const;

protected:
    void execute() override;

private slots:
    void onFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void onError(QProcess::ProcessError error);
    void onReadyReadStandardOutput();

private:
    void endUse(int exitCode, bool success);
    void logOutput();
    void killProgram();

    QProcess &process();

    std::unique_ptr<QProcess> m_process;
    QByteArray m_output;
    bool m_outputTruncated = false;
    // Counts uses, so that a delayed Stop only ends the use it was meant for.
    quint64 m_useSerial = 0;
    bool m_useActive = false;
};
