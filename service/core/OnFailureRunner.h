#pragma once

#include "core/FailedUse.h"

#include <QObject>
#include <QString>

class JobRegistry;
class OnFailureProgram;
class UseHistory;

// Runs the program a job names in OnFailure (with OnFailureArgs) when a use of one of its
// tasks fails: as the failing task's account, under its time limit, with what failed in
// its environment and what the use wrote in a file of that account's alone. Its end goes
// into the event log; it is no use of the job, and its own failure starts nothing.
//
// What the failed use wrote (standard output, then standard error, each as the history
// keeps it) goes to a file in the output folder, readable by the program's account only,
// removed when the program ends or, left over by a crash, after a day. Without a history
// that kept the use, there is no file and VSL_OUTPUT is empty.
class OnFailureRunner : public QObject
{
    Q_OBJECT

public:
    // Beyond this many at once, a failure starts no program (a line in the log says so).
    static constexpr int MaxRunning = 8;
    static constexpr qint64 OutputKeepMs = 24LL * 3600 * 1000;

    explicit OnFailureRunner(JobRegistry &registry, QObject *parent = nullptr);
    ~OnFailureRunner() override;

    // Not owned; nullptr: no output for the programs.
    void setHistory(UseHistory *history) { m_history = history; }
    // Made when needed; empty: no output for the programs.
    void setOutputFolder(const QString &folder) { m_outputFolder = folder; }
    QString outputFolder() const { return m_outputFolder; }

    void onUseFailed(const FailedUse &use);

    // The service is stopping: what runs is ended, and nothing starts any more.
    void interrupt();
    int runningCount() const;
    bool hasProcessesLeft() const;
    // Output files older than OutputKeepMs go; returns how many went.
    int removeExpiredOutput();

signals:
    // A program has ended and its end is in the log.
    void programEnded();

private:
    // The file with what the failed use wrote, for account (empty: the service's own);
    // empty when there is none.
    QString writeOutput(const FailedUse &use, const QString &account);
    bool prepareOutputFolder() const;
    void onProgramFinished(OnFailureProgram *program);

    JobRegistry &m_registry;
    UseHistory *m_history = nullptr;
    QString m_outputFolder;
    bool m_interrupted = false;
};
