/*
 * Starts the program with standard input from the null device, waits for it to start and then to
 * end within the timeout, and collects both outputs as local 8-bit text.
 */
#include "host/ProcessCommandRunner.h"

#include <QProcess>

CommandRunner::Result ProcessCommandRunner::run(const QString &program, const QStringList &arguments)
{
    Result result;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QIODevice::ReadOnly);
    // The exit code stays -1 and QProcess's reason becomes the error output.
    if (!process.waitForStarted()) {
        result.errorOutput = process.errorString();
        return result;
    }
    // On timeout the child is killed and reaped; the exit code stays -1 and nothing it printed is
    // returned.
    if (!process.waitForFinished(m_timeoutMs)) {
        process.kill();
        process.waitForFinished();
        result.errorOutput = QStringLiteral("%1 did not finish in time").arg(program);
        return result;
    }
    result.output = QString::fromLocal8Bit(process.readAllStandardOutput());
    result.errorOutput = QString::fromLocal8Bit(process.readAllStandardError());
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}
