#pragma once

#include "tasks/TaskBase.h"

#include <QByteArray>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <memory>

class UseEnding;
class UseProcesses;

// The task kind RunProgram: starts Path with the arguments of Args in WDir and reports
// the program's exit code when it ends. The only task whose use outlives execute().
//
// Outcome of a use:
//  - while it runs: no success, so that a service that dies meanwhile never shows the
//    outcome of the use before;
//  - normal exit: the exit code; success when it equals RetS (an empty RetS means 0);
//  - killed by a signal (Stop, or a crash): 128 + the signal number, as a shell shows
//    it, and never a success, whatever RetS says;
//  - the program could not be started (missing file or folder, no permission, an
//    account that does not exist or cannot be switched to): NotStartedExitCode and no
//    success, with a log line that says why;
//  - ended by its time limit or because the service stopped: whatever the end gave, and
//    never a success; cutoff() says which.
// Each use reports finished() exactly once.
//
// The program runs in a session of its own, without a controlling terminal, and reads
// /dev/null.
//
// RunAs names the account the program runs as (empty: the service's own). The program
// then gets that account's groups, ids, HOME, USER, LOGNAME, SHELL and a standard PATH,
// and starts in its home unless WDir says otherwise. Everything happens as that account
// from the first step: the folder is entered and a bare program name is looked up on
// the account's PATH only after the switch. A program never runs as the service's
// account because switching failed: a failed step ends the start.
//
// TimeLimitValue x TimeLimitUnit (0 or absent: none) bounds how long a program may run:
// then every process of the use gets SIGTERM, and SIGKILL after killDelayMs(), whether
// or not the program itself has ended by then. The service's stop ends a program the
// same way. Which processes are the use's is for the installed use process tracker to
// say (Platform::beginUse()); Stop kills all of them.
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
    // The default of killDelayMs().
    static constexpr int TimeLimitKillDelayMs = 5000;

    explicit TaskRunProgram(QObject *parent = nullptr);
    ~TaskRunProgram() override;

    void stop() override;
    void interrupt() override;
    Cutoff cutoff() const override { return m_cutoff; }

    // The operating system's id of the running program; 0 when none runs.
    qint64 processId() const;

    // Ends every process of the current use: SIGTERM now, SIGKILL after killDelayMs()
    // whether or not the program is gone by then. finished() comes when the program itself
    // ends, processesEnded() once nothing of any use is left.
    void endAllProcesses();
    // Whether a use runs or processes of an ended one are still being ended.
    bool hasProcessesLeft() const override;

    // How long what was asked to end may take before it is killed; tests shorten it.
    static int killDelayMs();
    static void setKillDelayMs(int ms);

    // The account the last use ran as, when it was not the service's own.
    QString runAsAccount() const override { return m_runAs; }

signals:
    void processesEnded();

protected:
    void execute() override;
    void describeEnd(UseRecorder::End &end) const override;

    // For a program the service runs on its own behalf rather than as a use of a job's
    // task: whether its uses are recorded, and what its environment holds beyond what the
    // account's would.
    virtual bool recordsUses() const { return true; }
    virtual void addToEnvironment(QProcessEnvironment &environment) const { Q_UNUSED(environment); }

private slots:
    void onFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void onError(QProcess::ProcessError error);
    void onReadyReadStandardOutput();
    void onReadyReadStandardError();
    void onTimeLimit();

private:
    void endUse(int exitCode, bool success);
    // A use that never started its program: why, for the log and the record.
    void endUnstarted(const QString &why);
    void keepForLog(const QByteArray &chunk);
    void logOutput();
    void killProgram();
    // Prepares process() for a use as account; false, with why set, when it cannot be done.
    // For another account the child enters folder and finds program itself, after the
    // switch: folder comes back empty then, for the process object to leave alone.
    bool prepareAccount(const QString &account, const QString &program, const QStringList &arguments, QString &folder,
                        QString &why);
    // What the child wrote before it gave up starting the program as another account;
    // empty when it did not.
    QString takeSwitchFailure();
    void startTimeLimitStep();
    // Hands the use's processes to an ending that lives on after the use.
    UseEnding *handOverProcesses();
    void onProcessesEnded();

    QProcess &process();

    std::unique_ptr<QProcess> m_process;
    QByteArray m_output;
    bool m_outputTruncated = false;
    // Counts uses, so that a delayed Stop only ends the use it was meant for.
    quint64 m_useSerial = 0;
    bool m_useActive = false;
    QString m_runAs;
    // For the log line when the child cannot enter the folder or start the program.
    QString m_runAsFolder;
    QString m_runAsProgram;
    // The read end of the pipe on which a child reports a failed account switch.
    int m_switchReport = -1;
    int m_switchReportWriteEnd = -1;
    std::unique_ptr<QTimer> m_timeLimit;
    qint64 m_timeLimitRemainingMs = 0;
    Cutoff m_cutoff = Cutoff::None;
    // How the last use ended beyond its exit code: the signal that ended its program (0:
    // none), or why it never started (empty: it did).
    int m_endSignal = 0;
    bool m_stopAsked = false;
    QString m_notStartedWhy;
    // Made before the child, which joins it before exec; released when the use ends.
    std::unique_ptr<UseProcesses> m_useProcesses;
    QPointer<UseEnding> m_ending;
};
