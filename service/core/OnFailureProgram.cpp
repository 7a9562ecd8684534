/*
 * Starts the program a job names for its failed task uses. It keeps the failure and the path of
 * that use's output file, reports its own end in the shape of a use record, and passes the failure
 * to the program in VSL_* environment variables.
 */
#include "core/OnFailureProgram.h"

OnFailureProgram::OnFailureProgram(const FailedUse &failed, const QString &outputFile, QObject *parent)
    : TaskRunProgram(parent), m_failed(failed), m_outputFile(outputFile)
{
}

UseRecorder::End OnFailureProgram::ending() const
{
    UseRecorder::End end;
    end.exitCode = lastExitCode();
    end.success = lastUseSuccess();
    describeEnd(end);
    return end;
}

void OnFailureProgram::addToEnvironment(QProcessEnvironment &environment) const
{
    // An absent exit code or signal becomes an empty variable rather than a number, so the program
    // can tell "none" from 0.
    const auto number = [](const std::optional<int> &value) { return value ? QString::number(*value) : QString(); };
    environment.insert(QStringLiteral("VSL_JOB"), m_failed.job);
    // The task index is kept counted from 0 and the variable counts from 1: index 2 gives
    // VSL_TASK=3.
    environment.insert(QStringLiteral("VSL_TASK"), QString::number(m_failed.task + 1));
    environment.insert(QStringLiteral("VSL_TASK_KIND"), m_failed.taskKind);
    environment.insert(QStringLiteral("VSL_EXIT_CODE"), number(m_failed.exitCode));
    environment.insert(QStringLiteral("VSL_SIGNAL"), number(m_failed.signal));
    environment.insert(QStringLiteral("VSL_REASON"), m_failed.why());
    // A use number of 0 or below leaves VSL_USE empty rather than naming a use.
    environment.insert(QStringLiteral("VSL_USE"), m_failed.use > 0 ? QString::number(m_failed.use) : QString());
    environment.insert(QStringLiteral("VSL_OUTPUT"), m_outputFile);
}
