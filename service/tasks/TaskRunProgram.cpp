#include "tasks/TaskRunProgram.h"

#include "base/Clock.h"
#include "base/EventLog.h"
#include "common/ValueEncoding.h"
#include "tasks/CommandLine.h"

#include <QTimer>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace {

// How long a destroyed task waits for its killed program to be gone before it leaves
// the rest to the event loop. SIGKILL takes effect at once unless the program is stuck
// in the kernel (a dead network mount), and then the service must not hang with it.
constexpr int DestroyWaitMs = 1000;

bool isUtf8Continuation(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xc0) == 0x80;
}

} // namespace

TaskRunProgram::TaskRunProgram(QObject *parent) : TaskBase(parent) {}

QProcess &TaskRunProgram::process()
{
    // Made at the first use, not with the task: a service with thousands of program
    // tasks that rarely run should not carry thousands of idle process objects.
    if (m_process)
        return *m_process;
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    // Its own process group, so that Stop also ends what the program started itself
    // (a script's children) instead of leaving it running without an owner.
    m_process->setChildProcessModifier([] { ::setpgid(0, 0); });
    connect(m_process.get(), &QProcess::finished, this, &TaskRunProgram::onFinished);
    connect(m_process.get(), &QProcess::errorOccurred, this, &TaskRunProgram::onError);
    connect(m_process.get(), &QProcess::readyReadStandardOutput, this, &TaskRunProgram::onReadyReadStandardOutput);
    return *m_process;
}

TaskRunProgram::~TaskRunProgram()
{
    if (!m_process)
        return;
    // No notification may reach this half-destroyed task, and no job hears of the end.
    m_process->disconnect(this);
    if (m_process->state() == QProcess::NotRunning)
        return;
    killProgram();
    if (m_process->waitForFinished(DestroyWaitMs))
        return;
    // Still there: the process object outlives the task and goes once the program has ended.
    QProcess *orphan = m_process.release();
    connect(orphan, &QProcess::finished, orphan, &QObject::deleteLater);
}

qint64 TaskRunProgram::processId() const
{
    return m_process ? m_process->processId() : 0;
}

void TaskRunProgram::execute()
{
    // Never a second program beside the first, whoever asks.
    if (m_useActive || process().state() != QProcess::NotRunning)
        return;

    const QString program = CommandLine::unquote(field(QStringLiteral("Path")));
    const QStringList arguments = CommandLine::splitArguments(field(QStringLiteral("Args")));
    const QString folder = CommandLine::unquote(field(QStringLiteral("WDir")));

    setLastUse(Clock::current().now());
    setRunning(true);
    setLastExitCode(0);
    m_output.clear();
    m_outputTruncated = false;
    ++m_useSerial;
    m_useActive = true;

    // Nobody ever writes to the program: one that waits for input gets end of file.
    m_process->setStandardInputFile(QProcess::nullDevice());
    m_process->setWorkingDirectory(folder);
    // A program that cannot be started reports it through onError, possibly before start() returns.
    m_process->start(program, arguments);
}

void TaskRunProgram::stop()
{
    if (!m_useActive)
        return;
    const quint64 serial = m_useSerial;
    QTimer::singleShot(StopDelayMs, this, [this, serial] {
        if (m_useActive && m_useSerial == serial)
            killProgram();
    });
}

void TaskRunProgram::killProgram()
{
    if (!m_process)
        return;
    const qint64 pid = m_process->processId();
    if (pid > 1)
        ::kill(static_cast<pid_t>(-pid), SIGKILL);
    m_process->kill();
}

void TaskRunProgram::onFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    if (!m_useActive)
        return;
    onReadyReadStandardOutput();
    if (exitStatus == QProcess::CrashExit) {
        // exitCode holds the signal that ended the program.
        endUse(SignalExitCodeBase + exitCode, false);
        return;
    }
    const int expected = ValueEncoding::readInt(field(QStringLiteral("RetS")));
    endUse(exitCode, exitCode == expected);
}

void TaskRunProgram::onError(QProcess::ProcessError error)
{
    // A crash is followed by the finished notification, which reports the use; read and
    // write errors leave the program running. Only a failed start ends the use here.
    if (error != QProcess::FailedToStart || !m_useActive)
        return;
    endUse(NotStartedExitCode, false);
}

void TaskRunProgram::onReadyReadStandardOutput()
{
    if (!m_process)
        return;
    const QByteArray chunk = m_process->readAllStandardOutput();
    if (chunk.size() >= OutputKeepBytes) {
        m_output = chunk.right(OutputKeepBytes);
        m_outputTruncated = true;
        return;
    }
    m_output += chunk;
    if (m_output.size() > OutputKeepBytes) {
        m_output.remove(0, m_output.size() - OutputKeepBytes);
        m_outputTruncated = true;
    }
}

void TaskRunProgram::endUse(int exitCode, bool success)
{
    m_useActive = false;
    setLastExitCode(exitCode);
    setLastUseSuccess(success);
    setRunning(false);
    logOutput();
    finish(exitCode);
}

void TaskRunProgram::logOutput()
{
    if (m_output.isEmpty())
        return;
    qsizetype start = 0;
    // The cut may have split a character; its remaining bytes are no text.
    if (m_outputTruncated) {
        while (start < 3 && start < m_output.size() && isUtf8Continuation(m_output.at(start)))
            ++start;
    }
    const QString text = EventLog::oneLine(QString::fromUtf8(m_output.constData() + start, m_output.size() - start));
    m_output.clear();
    EventLog::instance().addLine(
        QStringLiteral("StdOutput by Task \u00b4%1\u00b4 -> \u00b4%2\u00b4").arg(typeKey(), text));
}
