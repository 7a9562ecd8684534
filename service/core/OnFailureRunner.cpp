/*
 * Reacts to a failed task use: it finds the job by name in the registry, checks that the job's
 * OnFailure program may start, and starts an OnFailureProgram child with the failing task's
 * account and time limit. Before the start, what the failed use wrote is copied from the history
 * into a private file in the output folder, owned by that account. Each program is a direct Qt
 * child of the runner, and listing those children is how the runner counts running programs, looks
 * for leftover processes and spares files still in use. A finished program is logged, its file
 * removed and programEnded emitted; interrupt() ends all programs and blocks further starts.
 */
#include "core/OnFailureRunner.h"

#include "base/Clock.h"
#include "base/EventLog.h"
#include "core/OnFailureProgram.h"
#include "history/UseHistory.h"
#include "jobs/JobRegistry.h"
#include "jobs/JobServer.h"
#include "platform/UserAccount.h"
#include "protocol/CommandLine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char OutputPrefix[] = "use-";

QString quoted(const QString &text)
{
    // Wraps a name in acute accents, the marks the log lines use around names.
    return QStringLiteral("\u00b4%1\u00b4").arg(text);
}

// Rebuilds one stream from the head and tail the history keeps. When bytes were skipped between
// them, a marker line names the count: head "abc", 500 skipped, tail "xyz" gives "abc", then "[500
// bytes left out here]", then "xyz". An absent stream gives nothing.
QByteArray streamText(const std::optional<UseRecord::Output> &output)
{
    if (!output)
        return {};
    QByteArray text = output->head;
    if (output->skipped > 0) {
        // The marker must start on a line of its own, even after a head that ended mid-line.
        if (!text.endsWith('\n'))
            text += '\n';
        text += "[" + QByteArray::number(output->skipped) + " bytes left out here]\n";
    }
    return text + output->tail;
}

// Loops because write() may take only part of the buffer. A call interrupted by a signal (EINTR)
// is retried; any other error, or a write of zero bytes, gives false.
bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

} // namespace

OnFailureRunner::OnFailureRunner(JobRegistry &registry, QObject *parent) : QObject(parent), m_registry(registry) {}

OnFailureRunner::~OnFailureRunner()
{
    // The programs go with their children; their files go now.
    for (OnFailureProgram *program : findChildren<OnFailureProgram *>(Qt::FindDirectChildrenOnly)) {
        // Disconnecting first keeps anything the program emits while it is deleted from reaching
        // this runner.
        program->disconnect(this);
        if (!program->outputFile().isEmpty())
            QFile::remove(program->outputFile());
        delete program;
    }
}

void OnFailureRunner::onUseFailed(const FailedUse &use)
{
    const JobServer *job = nullptr;
    // The first job with the failed job's name is taken. A job no longer in the registry, or one
    // with no OnFailure program, gets nothing, not even a log line.
    for (int i = 0; i < m_registry.count() && !job; ++i) {
        if (m_registry.job(i)->name() == use.job)
            job = m_registry.job(i);
    }
    if (!job)
        return;
    // The stored path may be quoted as on a command line. The unquoted form is checked and logged,
    // while the stored form goes into Path.
    const QString program = CommandLine::unquote(job->onFailure());
    if (program.isEmpty())
        return;
    const QString head = QStringLiteral("On failure of %1: %2").arg(quoted(use.job), quoted(program));
    EventLog &log = EventLog::instance();
    // Anything started now would be ended at once, and the stop would wait for it.
    if (m_interrupted) {
        log.addLine(head + QStringLiteral(" not run: the service is stopping"));
        return;
    }
    // As a RunProgram task without a folder of its own: a relative path would be looked
    // for wherever the service happens to run.
    if (program.contains(u'/') && !program.startsWith(u'/')) {
        log.addLine(head + QStringLiteral(" not run: a relative path; the service needs the full path"));
        return;
    }
    // Only programs still running count toward MaxRunning; finished ones waiting for leftover
    // processes do not.
    if (runningCount() >= MaxRunning) {
        log.addLine(head + QStringLiteral(" not run: %1 programs for failures run already").arg(MaxRunning));
        return;
    }

    // The failing task's account and time limit, when it is still the task it was.
    AttributeMap fields{{QStringLiteral("Enabled"), QStringLiteral("true")},
                        {QStringLiteral("UnlimitedUse"), QStringLiteral("true")},
                        {QStringLiteral("Path"), job->onFailure()},
                        {QStringLiteral("Args"), job->onFailureArgs()}};
    // The task is found by position. If the job changed so that this position now holds another
    // kind of task, nothing of it is borrowed and the program runs with only the fields above.
    const TaskBase *task = job->task(use.task);
    if (task && task->typeKey() == use.taskKind) {
        for (const char *name : {"RunAs", "TimeLimitValue", "TimeLimitUnit"}) {
            // Only fields with a value are copied; an empty one is left out of the program's
            // fields.
            const QString value = task->storedField(QLatin1String(name));
            if (!value.isEmpty())
                fields.insert(QLatin1String(name), value);
        }
    }

    // The output file is written before the program exists, for the RunAs account with spaces
    // trimmed. An empty path means VSL_OUTPUT stays empty.
    auto *started = new OnFailureProgram(use, writeOutput(use, fields.value(QStringLiteral("RunAs")).trimmed()), this);
    started->setTypeKey(QStringLiteral("OnFailure"));
    started->setAttributes(fields);
    connect(started, &TaskBase::finished, this, [this, started] { onProgramFinished(started); });
    // When the program finished while processes it left were still being ended, onProgramFinished
    // kept it alive. This deletes it once those processes end, unless it is running again by then.
    connect(started, &TaskRunProgram::processesEnded, started, [started] {
        if (!started->isRunning())
            started->deleteLater();
    });
    started->start(true);
}

void OnFailureRunner::onProgramFinished(OnFailureProgram *program)
{
    const UseRecorder::End end = program->ending();
    QString how;
    if (end.success) {
        // A successful end reports its exit code, with 0 when none was given.
        how = QStringLiteral("ended with exit code %1").arg(end.exitCode.value_or(0));
    } else {
        // The program's own failure is worded through a FailedUse, so it reads like the failures
        // that start programs. It is only logged and never starts another program.
        FailedUse own;
        own.exitCode = end.exitCode;
        own.signal = end.signal;
        own.reason = end.reason;
        how = QStringLiteral("failed: ") + own.why();
        // With both a reason and a signal, the signal number is added, as in " (signal 9)".
        if (!end.reason.isEmpty() && end.signal)
            how += QStringLiteral(" (signal %1)").arg(*end.signal);
    }
    EventLog::instance().addLine(QStringLiteral("On failure of %1: %2 %3")
                                     .arg(quoted(program->failed().job),
                                          quoted(CommandLine::unquote(program->storedField(QStringLiteral("Path")))),
                                          how));
    // The output file goes as soon as the program ends, even while its processes are still being
    // ended.
    if (!program->outputFile().isEmpty())
        QFile::remove(program->outputFile());
    // What the program left behind may still be being ended; the task goes when that is done.
    if (!program->hasProcessesLeft())
        program->deleteLater();
    emit programEnded();
}

void OnFailureRunner::interrupt()
{
    // Set before the programs are interrupted, so that a failure reported during the stop starts
    // nothing.
    m_interrupted = true;
    for (OnFailureProgram *program : findChildren<OnFailureProgram *>(Qt::FindDirectChildrenOnly))
        program->interrupt();
}

int OnFailureRunner::runningCount() const
{
    int running = 0;
    for (const OnFailureProgram *program : findChildren<OnFailureProgram *>(Qt::FindDirectChildrenOnly))
        running += program->isRunning() ? 1 : 0;
    return running;
}

bool OnFailureRunner::hasProcessesLeft() const
{
    const QList<OnFailureProgram *> programs = findChildren<OnFailureProgram *>(Qt::FindDirectChildrenOnly);
    return std::any_of(programs.cbegin(), programs.cend(),
                       [](const OnFailureProgram *program) { return program->hasProcessesLeft(); });
}

bool OnFailureRunner::prepareOutputFolder() const
{
    // Makes the folder with mode 0711 when it is absent. lstat, which does not follow links, must
    // then find a directory owned by the service's effective user; a link, a file or another
    // user's folder refuses all output.
    const QByteArray folder = QFile::encodeName(m_outputFolder);
    if (::mkdir(folder.constData(), 0711) != 0 && errno != EEXIST)
        return false;
    // Others may pass through to the file that is theirs, but neither list nor plant anything.
    struct stat info
    {
    };
    if (::lstat(folder.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    // Only the permission bits are compared (07777 also takes in the set-id and sticky bits). A
    // folder with any other mode is set back to 0711.
    return (info.st_mode & 07777) == 0711 || ::chmod(folder.constData(), 0711) == 0;
}

QString OnFailureRunner::writeOutput(const FailedUse &use, const QString &account)
{
    // There is no file without a history, for a use number of 0 or less, or without an output
    // folder. The history is asked for the one record of that job and use.
    if (!m_history || use.use <= 0 || m_outputFolder.isEmpty())
        return {};
    HistoryQuery query;
    query.job = use.job;
    query.use = use.use;
    query.limit = 1;
    const QList<UseRecord> found = m_history->uses(query, true);
    if (found.isEmpty() || !prepareOutputFolder())
        return {};

    // mkostemp replaces the six X with a unique suffix, as in "use-42-Ab3xZ9" for use 42, so two
    // failures of one use never share a file.
    QByteArray path = QFile::encodeName(m_outputFolder) + '/' + OutputPrefix + QByteArray::number(use.use) + "-XXXXXX";
    // Made 0600 and the service's: nobody but the service can read it before it is the account's.
    const int fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0)
        return {};
    // Standard output comes first, then standard error, joined with nothing between them.
    bool ok = writeAll(fd, streamText(found.first().output) + streamText(found.first().error));
    // The file passes to the account unless that is the service's own user. fchown acts on the
    // open descriptor, so it changes the file just made, whatever its path names by now.
    if (ok && !account.isEmpty()) {
        QString why;
        const std::optional<UserAccount> owner = UserAccount::lookup(account, &why);
        // An account that does not exist gets no program either; the file goes with it.
        ok = owner && (owner->uid == ::geteuid() || ::fchown(fd, owner->uid, owner->gid) == 0);
    }
    ::close(fd);
    // Any failure unlinks the file, so no partial copy of the output stays behind.
    if (!ok) {
        ::unlink(path.constData());
        return {};
    }
    return QFile::decodeName(path);
}

int OnFailureRunner::removeExpiredOutput()
{
    if (m_outputFolder.isEmpty())
        return 0;
    // A file counts as expired when its modification time is more than OutputKeepMs before now.
    const QDateTime oldest = Clock::current().now().addMSecs(-OutputKeepMs);
    QStringList inUse;
    for (const OnFailureProgram *program : findChildren<OnFailureProgram *>(Qt::FindDirectChildrenOnly))
        inUse << program->outputFile();
    int removed = 0;
    // QDir::Files also lists links to files, which is why the loop below skips links instead of
    // removing them.
    const QFileInfoList files =
        QDir(m_outputFolder)
            .entryInfoList({QLatin1String(OutputPrefix) + QLatin1Char('*')}, QDir::Files | QDir::Hidden);
    for (const QFileInfo &file : files) {
        // Files a live program still uses are kept whatever their age. The count is of files
        // actually removed.
        if (!file.isSymLink() && file.lastModified() < oldest && !inUse.contains(file.filePath()) &&
            QFile::remove(file.filePath()))
            ++removed;
    }
    return removed;
}
