#include "tasks/TaskRunProgram.h"

#include "base/Clock.h"
#include "base/EventLog.h"
#include "common/ValueEncoding.h"
#include "platform/Platform.h"
#include "platform/UseEnding.h"
#include "platform/UseProcesses.h"
#include "platform/UserAccount.h"
#include "protocol/CommandLine.h"

#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <limits>
#include <memory>
#include <sys/types.h>
#include <unistd.h>

namespace {

// How long a destroyed task waits for its killed program to be gone before it leaves
// the rest to the event loop. SIGKILL takes effect at once unless the program is stuck
// in the kernel (a dead network mount), and then the service must not hang with it.
constexpr int DestroyWaitMs = 1000;

int g_killDelayMs = TaskRunProgram::TimeLimitKillDelayMs;

// What a program started for another account finds in its environment: that account's
// own, and of the service's only what says how to show text and time.
QProcessEnvironment environmentFor(const UserAccount &account)
{
    const QProcessEnvironment service = QProcessEnvironment::systemEnvironment();
    QProcessEnvironment environment;
    for (const QString &name : service.keys()) {
        if (name == QLatin1String("LANG") || name == QLatin1String("LANGUAGE") || name == QLatin1String("TZ") ||
            name.startsWith(QLatin1String("LC_")))
            environment.insert(name, service.value(name));
    }
    environment.insert(QStringLiteral("HOME"), account.home);
    environment.insert(QStringLiteral("USER"), account.name);
    environment.insert(QStringLiteral("LOGNAME"), account.name);
    environment.insert(QStringLiteral("SHELL"), account.shell.isEmpty() ? QStringLiteral("/bin/sh") : account.shell);
    environment.insert(QStringLiteral("PATH"), account.uid == 0
                                                   ? QStringLiteral("/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin")
                                                   : QStringLiteral("/usr/local/bin:/usr/bin:/bin"));
    return environment;
}

// In the child, between fork and exec: only async-signal-safe calls. Reports the step that
// failed and its errno on the pipe, then ends the child before the program could start.
[[noreturn]] void failSwitch(int report, char step)
{
    const int error = errno;
    char message[2 + sizeof error];
    message[0] = 'F';
    message[1] = step;
    std::memcpy(message + 2, &error, sizeof error);
    [[maybe_unused]] const ssize_t written = ::write(report, message, sizeof message);
    ::_exit(TaskRunProgram::NotStartedExitCode);
}

// What the child needs to enter the folder and start the program once it is the account,
// made before the fork: between fork and exec nothing may allocate.
struct ChildStart
{
    QByteArray folder;
    // Where to look for the program, in order: the program itself when it names a path,
    // otherwise the program in each folder of the account's PATH.
    std::vector<QByteArray> candidates;
    std::vector<QByteArray> argumentTexts;
    std::vector<QByteArray> environmentTexts;
    std::vector<char *> argv;
    std::vector<char *> envp;
};

std::shared_ptr<const ChildStart> childStart(const QString &folder, const QString &program,
                                             const QStringList &arguments, const QProcessEnvironment &environment)
{
    auto start = std::make_shared<ChildStart>();
    start->folder = QFile::encodeName(folder);
    const QByteArray name = QFile::encodeName(program);
    if (name.contains('/')) {
        start->candidates.push_back(name);
    } else if (!name.isEmpty()) {
        for (const QString &dir : environment.value(QStringLiteral("PATH")).split(QLatin1Char(':'))) {
            // An empty entry means the current folder, as for execvp.
            const QByteArray prefix = dir.isEmpty() ? QByteArray(".") : QFile::encodeName(dir);
            start->candidates.push_back(prefix + '/' + name);
        }
    }
    start->argumentTexts.push_back(name);
    for (const QString &argument : arguments)
        start->argumentTexts.push_back(argument.toLocal8Bit());
    for (const QString &variable : environment.toStringList())
        start->environmentTexts.push_back(variable.toLocal8Bit());
    for (QByteArray &text : start->argumentTexts)
        start->argv.push_back(text.data());
    start->argv.push_back(nullptr);
    for (QByteArray &text : start->environmentTexts)
        start->envp.push_back(text.data());
    start->envp.push_back(nullptr);
    return start;
}

// In the child, as the account: enters the folder and replaces itself with the program,
// trying the candidates as execvp does. Returns only through failSwitch.
[[noreturn]] void enterAndExec(const ChildStart &start, int report)
{
    if (::chdir(start.folder.constData()) != 0)
        failSwitch(report, 'd');
    int failure = ENOENT;
    for (const QByteArray &candidate : start.candidates) {
        ::execve(candidate.constData(), start.argv.data(), start.envp.data());
        // Not there: the next folder. Not allowed: remembered, the next folder may do.
        if (errno == EACCES)
            failure = EACCES;
        else if (errno != ENOENT && errno != ENOTDIR) {
            failure = errno;
            break;
        }
    }
    errno = failure;
    failSwitch(report, 'x');
}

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
    // Two pipes, so that the record of a use tells what the program wrote from what it
    // complained about; the event log still gets both as they come.
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    connect(m_process.get(), &QProcess::finished, this, &TaskRunProgram::onFinished);
    connect(m_process.get(), &QProcess::errorOccurred, this, &TaskRunProgram::onError);
    connect(m_process.get(), &QProcess::readyReadStandardOutput, this, &TaskRunProgram::onReadyReadStandardOutput);
    connect(m_process.get(), &QProcess::readyReadStandardError, this, &TaskRunProgram::onReadyReadStandardError);
    return *m_process;
}

TaskRunProgram::~TaskRunProgram()
{
    if (m_switchReport >= 0)
        ::close(m_switchReport);
    if (m_useActive) {
        UseRecorder::End end;
        end.endMs = Clock::current().now().toMSecsSinceEpoch();
        end.signal = SIGKILL;
        end.reason = QStringLiteral("task removed while running");
        closeRecord(end);
    }
    if (m_process) {
        // No notification may reach this half-destroyed task, and no job hears of the end.
        m_process->disconnect(this);
        if (m_process->state() != QProcess::NotRunning) {
            killProgram();
            if (!m_process->waitForFinished(DestroyWaitMs)) {
                // Still there: the process object outlives the task and goes once the program has ended.
                QProcess *orphan = m_process.release();
                connect(orphan, &QProcess::finished, orphan, &QObject::deleteLater);
            }
        }
    }
    // What the task's programs left behind goes with it: no event loop may run again.
    for (UseEnding *ending : findChildren<UseEnding *>(Qt::FindDirectChildrenOnly)) {
        ending->disconnect(this);
        ending->finishNow(DestroyWaitMs);
    }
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
    QString folder = CommandLine::unquote(field(QStringLiteral("WDir")));
    const QString account = field(QStringLiteral("RunAs")).trimmed();

    setLastUse(Clock::current().now());
    setRunning(true);
    setLastExitCode(0);
    setLastUseSuccess(false);
    m_output.clear();
    m_outputTruncated = false;
    m_cutoff = Cutoff::None;
    m_endSignal = 0;
    m_stopAsked = false;
    m_notStartedWhy.clear();
    m_runAs.clear();
    ++m_useSerial;
    m_useActive = true;
    m_ending = nullptr;
    m_useProcesses = Platform::beginUse();

    if (recordsUses())
        beginRecord(account);

    QString why;
    if (!prepareAccount(account, program, arguments, folder, why)) {
        endUnstarted(why);
        return;
    }

    // Nobody ever writes to the program: one that waits for input gets end of file.
    m_process->setStandardInputFile(QProcess::nullDevice());
    m_process->setWorkingDirectory(folder);
    // A program that cannot be started reports it through onError, possibly before start() returns.
    m_process->start(program, arguments);
    if (m_useProcesses && m_process->processId() > 0)
        m_useProcesses->setLeader(m_process->processId());
    // The child has its own copy of the report pipe's write end, which exec closes.
    if (m_switchReportWriteEnd >= 0) {
        ::close(m_switchReportWriteEnd);
        m_switchReportWriteEnd = -1;
    }

    const qint64 limitMs = ValueEncoding::durationMs(
        ValueEncoding::readInt(field(QStringLiteral("TimeLimitValue"))),
        ValueEncoding::readTimeUnit(field(QStringLiteral("TimeLimitUnit"))));
    if (limitMs > 0 && m_useActive) {
        if (!m_timeLimit) {
            m_timeLimit = std::make_unique<QTimer>();
            m_timeLimit->setSingleShot(true);
            m_timeLimit->setTimerType(Qt::CoarseTimer);
            connect(m_timeLimit.get(), &QTimer::timeout, this, &TaskRunProgram::onTimeLimit);
        }
        m_timeLimitRemainingMs = limitMs;
        startTimeLimitStep();
    }
}

bool TaskRunProgram::prepareAccount(const QString &account, const QString &program, const QStringList &arguments,
                                    QString &folder, QString &why)
{
    if (m_switchReport >= 0) {
        ::close(m_switchReport);
        m_switchReport = -1;
    }
    if (account.isEmpty()) {
        QProcessEnvironment environment(QProcessEnvironment::InheritFromParent);
        QProcessEnvironment added;
        addToEnvironment(added);
        if (!added.isEmpty()) {
            environment = QProcessEnvironment::systemEnvironment();
            environment.insert(added);
        }
        m_process->setProcessEnvironment(environment);
        // The child joins the use's processes before anything else. No terminal of the
        // service's reaches the program, and its group is its own, so that even without a
        // tracker ending it also ends what it started itself (a script's children).
        m_process->setChildProcessModifier([use = m_useProcesses.get()] {
            use->enterFromChild();
            ::setsid();
        });
        return true;
    }

    const std::optional<UserAccount> found = UserAccount::lookup(account, &why);
    if (!found)
        return false;
    const uid_t self = UserAccount::serviceUid();
    if (found->uid != self && self != 0) {
        why = QStringLiteral("only a service running as root can run a program as \u00b4%1\u00b4").arg(account);
        return false;
    }
    int report[2] = {-1, -1};
    if (::pipe2(report, O_CLOEXEC) != 0) {
        why = QStringLiteral("cannot prepare the switch to \u00b4%1\u00b4: %2")
                  .arg(account, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    m_switchReport = report[0];
    m_switchReportWriteEnd = report[1];

    UserAccount withHome = *found;
    // As a login does: an account whose home is missing (nobody's /nonexistent) starts in /.
    if (withHome.home.isEmpty() || !QFileInfo(withHome.home).isDir())
        withHome.home = QStringLiteral("/");
    QProcessEnvironment environment = environmentFor(withHome);
    addToEnvironment(environment);
    m_process->setProcessEnvironment(environment);
    m_runAsFolder = folder.isEmpty() ? withHome.home : folder;
    m_runAsProgram = program;
    const std::shared_ptr<const ChildStart> start = childStart(m_runAsFolder, program, arguments, environment);
    folder.clear();

    const int writeEnd = report[1];
    const uid_t uid = found->uid;
    const gid_t gid = found->gid;
    const std::vector<gid_t> groups = found->groups;
    const bool switchIds = uid != ::geteuid() || gid != ::getegid();
    m_process->setChildProcessModifier([use = m_useProcesses.get(), writeEnd, uid, gid, groups, switchIds, start] {
        use->enterFromChild();
        ::setsid();
        if (switchIds) {
            // Groups first, then the group, then the user: after setuid nothing else may change.
            if (::setgroups(groups.size(), groups.data()) != 0)
                failSwitch(writeEnd, 'G');
            if (::setresgid(gid, gid, gid) != 0)
                failSwitch(writeEnd, 'g');
            if (::setresuid(uid, uid, uid) != 0)
                failSwitch(writeEnd, 'u');
            uid_t ruid = 0, euid = 0, suid = 0;
            gid_t rgid = 0, egid = 0, sgid = 0;
            if (::getresuid(&ruid, &euid, &suid) != 0 || ruid != uid || euid != uid || suid != uid)
                failSwitch(writeEnd, 'u');
            if (::getresgid(&rgid, &egid, &sgid) != 0 || rgid != gid || egid != gid || sgid != gid)
                failSwitch(writeEnd, 'g');
            // Leaving root must be for good.
            if (uid != 0 && ::setuid(0) == 0)
                failSwitch(writeEnd, 'r');
        }
        // Only now, as the account: a folder or program it may not reach stays out of reach.
        enterAndExec(*start, writeEnd);
    });
    m_runAs = found->uid != self ? account : QString();
    return true;
}

QString TaskRunProgram::takeSwitchFailure()
{
    if (m_switchReport < 0)
        return {};
    char message[2 + sizeof(int)] = {};
    ssize_t got = -1;
    const int flags = ::fcntl(m_switchReport, F_GETFL);
    ::fcntl(m_switchReport, F_SETFL, flags | O_NONBLOCK);
    do {
        got = ::read(m_switchReport, message, sizeof message);
    } while (got < 0 && errno == EINTR);
    ::close(m_switchReport);
    m_switchReport = -1;
    if (got != ssize_t(sizeof message) || message[0] != 'F')
        return {};
    int error = 0;
    std::memcpy(&error, message + 2, sizeof error);
    const QString account = field(QStringLiteral("RunAs")).trimmed();
    const QString reason = QString::fromLocal8Bit(std::strerror(error));
    if (message[1] == 'd')
        return QStringLiteral("cannot enter the folder \u00b4%1\u00b4 as \u00b4%2\u00b4: %3")
            .arg(m_runAsFolder, account, reason);
    if (message[1] == 'x')
        return QStringLiteral("cannot start \u00b4%1\u00b4 as \u00b4%2\u00b4: %3").arg(m_runAsProgram, account, reason);
    const char *step = message[1] == 'G' ? "setting the groups" : message[1] == 'g' ? "setting the group"
                       : message[1] == 'r'                       ? "leaving root for good"
                                                                 : "setting the user";
    return QStringLiteral("switching to \u00b4%1\u00b4 failed at %2: %3").arg(account, QLatin1String(step), reason);
}

void TaskRunProgram::startTimeLimitStep()
{
    // A timer takes an int: a limit beyond ~24 days is reached in several steps.
    m_timeLimit->start(int(qMin<qint64>(m_timeLimitRemainingMs, std::numeric_limits<int>::max())));
}

void TaskRunProgram::onTimeLimit()
{
    if (!m_useActive || !m_process)
        return;
    m_timeLimitRemainingMs -= m_timeLimit->interval();
    if (m_timeLimitRemainingMs > 0) {
        startTimeLimitStep();
        return;
    }
    m_cutoff = Cutoff::TimeLimit;
    endAllProcesses();
}

void TaskRunProgram::interrupt()
{
    if (!m_useActive || !m_process)
        return;
    // A program already on its way out because of its time limit keeps that reason.
    if (m_cutoff == Cutoff::None)
        m_cutoff = Cutoff::ServiceStop;
    endAllProcesses();
}

void TaskRunProgram::endAllProcesses()
{
    if (UseEnding *ending = handOverProcesses())
        ending->start(g_killDelayMs);
}

bool TaskRunProgram::hasProcessesLeft() const
{
    if (m_useActive)
        return true;
    const QList<UseEnding *> endings = findChildren<UseEnding *>(Qt::FindDirectChildrenOnly);
    return std::any_of(endings.cbegin(), endings.cend(), [](const UseEnding *ending) { return !ending->isDone(); });
}

int TaskRunProgram::killDelayMs()
{
    return g_killDelayMs;
}

void TaskRunProgram::setKillDelayMs(int ms)
{
    g_killDelayMs = qMax(0, ms);
}

UseEnding *TaskRunProgram::handOverProcesses()
{
    if (m_useProcesses) {
        m_ending = new UseEnding(std::move(m_useProcesses), this);
        connect(m_ending, &UseEnding::ended, this, &TaskRunProgram::onProcessesEnded);
    }
    return m_ending;
}

void TaskRunProgram::onProcessesEnded()
{
    if (!hasProcessesLeft())
        emit processesEnded();
}

void TaskRunProgram::stop()
{
    if (!m_useActive)
        return;
    m_stopAsked = true;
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
    if (UseEnding *ending = handOverProcesses())
        ending->killNow();
    m_process->kill();
}

void TaskRunProgram::onFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    if (!m_useActive)
        return;
    onReadyReadStandardOutput();
    onReadyReadStandardError();
    const QString switchFailure = takeSwitchFailure();
    if (!switchFailure.isEmpty()) {
        endUnstarted(switchFailure);
        return;
    }
    if (exitStatus == QProcess::CrashExit) {
        // exitCode holds the signal that ended the program.
        m_endSignal = exitCode;
        endUse(SignalExitCodeBase + exitCode, false);
        return;
    }
    // Cut off: what the program did with its last moments is no success of the use.
    if (m_cutoff != Cutoff::None) {
        endUse(exitCode, false);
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
    endUnstarted(m_process ? m_process->errorString() : QString());
}

void TaskRunProgram::endUnstarted(const QString &why)
{
    if (!why.isEmpty())
        EventLog::instance().addLine(QStringLiteral("Task \u00b4%1\u00b4 not started: %2").arg(typeKey(), why));
    m_notStartedWhy = why.isEmpty() ? QStringLiteral("unknown error") : why;
    endUse(NotStartedExitCode, false);
}

void TaskRunProgram::describeEnd(UseRecorder::End &end) const
{
    if (!m_notStartedWhy.isEmpty()) {
        end.exitCode.reset();
        end.reason = QStringLiteral("could not start: ") + m_notStartedWhy;
        return;
    }
    if (m_endSignal > 0) {
        end.exitCode.reset();
        end.signal = m_endSignal;
    }
    if (m_cutoff == Cutoff::TimeLimit)
        end.reason = QStringLiteral("time limit");
    else if (m_cutoff == Cutoff::ServiceStop)
        end.reason = QStringLiteral("service stopped");
    else if (m_stopAsked)
        end.reason = QStringLiteral("stopped");
}

void TaskRunProgram::onReadyReadStandardOutput()
{
    if (!m_process)
        return;
    const QByteArray chunk = m_process->readAllStandardOutput();
    recordOutput(UseRecorder::Stream::Output, chunk);
    keepForLog(chunk);
}

void TaskRunProgram::onReadyReadStandardError()
{
    if (!m_process)
        return;
    const QByteArray chunk = m_process->readAllStandardError();
    recordOutput(UseRecorder::Stream::Error, chunk);
    keepForLog(chunk);
}

void TaskRunProgram::keepForLog(const QByteArray &chunk)
{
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
    // What the program leaves behind when it ends on its own is no longer the use's.
    m_useProcesses.reset();
    if (m_timeLimit)
        m_timeLimit->stop();
    if (m_switchReport >= 0) {
        ::close(m_switchReport);
        m_switchReport = -1;
    }
    setLastExitCode(exitCode);
    setLastUseSuccess(success);
    setRunning(false);
    logOutput();
    finish(exitCode);
    // Queued: whoever hears finished() may have destroyed the task.
    QMetaObject::invokeMethod(this, &TaskRunProgram::onProcessesEnded, Qt::QueuedConnection);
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
