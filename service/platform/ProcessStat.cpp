/*
 * Reads a process's facts from its /proc stat file, lists every process under /proc, and signals a
 * process only while its start time still matches. endingOrder() ranks one use's processes so that
 * a parent is signalled before what it started. signalInOrder() then runs signalExactly() over
 * that order. Each signal opens a pidfd where the kernel offers one and falls back to kill() where
 * it does not.
 */
#include "platform/ProcessStat.h"

#include <QByteArrayView>
#include <QHash>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Without the syscall this reports ENOSYS, which signalExactly() takes as leave to fall back to
// kill().
int openPidfd(qint64 pid)
{
#ifdef SYS_pidfd_open
    return int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
#else
    Q_UNUSED(pid);
    errno = ENOSYS;
    return -1;
#endif
}

int sendThroughPidfd(int pidfd, int signal)
{
#ifdef SYS_pidfd_send_signal
    return int(::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0));
#else
    Q_UNUSED(pidfd);
    Q_UNUSED(signal);
    errno = ENOSYS;
    return -1;
#endif
}

} // namespace

bool ProcessStat::pidFromName(const char *name, qint64 &pid)
{
    // A leading '1'-'9' rules out an empty name, "0", leading zeros and names such as "self".
    if (name[0] < '1' || name[0] > '9')
        return false;
    qint64 value = 0;
    for (const char *c = name; *c; ++c) {
        if (*c < '0' || *c > '9')
            return false;
        value = value * 10 + (*c - '0');
        // Checked after each digit, so a long string of digits stops before the value can
        // overflow.
        if (value > std::numeric_limits<pid_t>::max())
            return false;
    }
    pid = value;
    return true;
}

std::optional<ProcessStat> ProcessStat::parse(qint64 pid, const char *text, qsizetype size)
{
    // The name in parentheses may hold anything, blanks and ")" too: the fields follow the last ")".
    const char *close = nullptr;
    for (qsizetype i = size - 1; i >= 0; --i) {
        if (text[i] == ')') {
            close = text + i;
            break;
        }
    }
    if (!close)
        return std::nullopt;
    // After ")": field 3 (state) onwards; start time is field 22.
    ProcessStat stat;
    stat.pid = pid;
    const char *end = text + size;
    const char *p = close + 1;
    // The pid is field 1 and the name is field 2, so the first token after ")" is counted as field
    // 3.
    int field = 2;
    while (p < end && field < 22) {
        while (p < end && *p == ' ')
            ++p;
        if (p >= end)
            break;
        ++field;
        const char *start = p;
        // A token ends at a blank or at the newline that closes the file.
        while (p < end && *p != ' ' && *p != '\n')
            ++p;
        const QByteArrayView token(start, p - start);
        bool ok = true;
        switch (field) {
        case 3:
            stat.state = token.isEmpty() ? '?' : token.front();
            break;
        case 4:
            stat.ppid = token.toLongLong(&ok);
            break;
        case 5:
            stat.pgid = token.toLongLong(&ok);
            break;
        case 6:
            stat.sid = token.toLongLong(&ok);
            break;
        case 22:
            stat.startTime = token.toULongLong(&ok);
            break;
        default:
            break;
        }
        // A field read as a number that is not one rejects the whole text; fields other than 3-6
        // and 22 are skipped unread.
        if (!ok)
            return std::nullopt;
    }
    // Text ending before field 22 is not taken for a stat line.
    if (field < 22)
        return std::nullopt;
    return stat;
}

std::optional<ProcessStat> ProcessStat::read(qint64 pid)
{
    if (pid <= 0)
        return std::nullopt;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%lld/stat", static_cast<long long>(pid));
    char buffer[1024];
    const qsizetype got = readSmallFile(path, buffer, sizeof buffer);
    // An unreadable file or an empty read gives nothing; a process gone between readdir and open
    // falls out here.
    if (got <= 0)
        return std::nullopt;
    return parse(pid, buffer, got);
}

qsizetype ProcessStat::readSmallFile(const char *path, char *buffer, qsizetype size)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    ssize_t got = -1;
    do {
        // Retried only when a signal interrupted the read; any other error comes back as -1.
        got = ::read(fd, buffer, size_t(size));
    } while (got < 0 && errno == EINTR);
    ::close(fd);
    return got;
}

QList<ProcessStat> ProcessStat::all()
{
    QList<ProcessStat> result;
    DIR *dir = ::opendir("/proc");
    if (!dir)
        return result;
    while (const dirent *entry = ::readdir(dir)) {
        qint64 pid = 0;
        // Entries that are not process ids are skipped; a process that ended after the listing is
        // left out by read().
        if (!pidFromName(entry->d_name, pid))
            continue;
        if (const std::optional<ProcessStat> stat = read(pid))
            result.append(*stat);
    }
    ::closedir(dir);
    return result;
}

bool ProcessStat::signalExactly(qint64 pid, quint64 startTime, int signal)
{
    if (pid <= 1 || pid > std::numeric_limits<pid_t>::max() || pid == ::getpid())
        return false;
    // A pidfd holds on to the one process: once it is open and the start time matches,
    // the signal cannot reach a newcomer that took the number meanwhile.
    const int pidfd = openPidfd(pid);
    // ENOSYS means no pidfd support, so only the start-time check guards the signal; any other
    // failure, such as a process already gone, sends nothing.
    if (pidfd < 0 && errno != ENOSYS)
        return false;
    const std::optional<ProcessStat> now = read(pid);
    bool sent = false;
    // A different start time means the number now belongs to another process, which is left alone.
    if (now && now->startTime == startTime) {
        // Where the send syscall itself is missing, kill() is used on the open pidfd's process
        // instead.
        if (pidfd >= 0)
            sent = sendThroughPidfd(pidfd, signal) == 0 || (errno == ENOSYS && ::kill(pid_t(pid), signal) == 0);
        else
            sent = ::kill(pid_t(pid), signal) == 0;
    }
    if (pidfd >= 0)
        ::close(pidfd);
    return sent;
}

QList<ProcessStat> ProcessStat::endingOrder(QList<ProcessStat> processes, qint64 program)
{
    QHash<qint64, qint64> parents;
    for (const ProcessStat &process : std::as_const(processes))
        parents.insert(process.pid, process.ppid);
    // Counted within the list only, and bounded by its size: a number taken again by a
    // newcomer must not make a cycle of it.
    QHash<qint64, int> depths;
    for (const ProcessStat &process : std::as_const(processes)) {
        int depth = 0;
        // Depth counts only forebears found in the list. A program with ppid 1 gets 0, its child 1
        // and a grandchild 2. The walk stops at the list's size or when it comes back to the
        // process itself.
        for (qint64 up = process.ppid; depth < processes.size() && up != process.pid; ++depth) {
            const auto parent = parents.constFind(up);
            if (parent == parents.cend())
                break;
            up = parent.value();
        }
        depths.insert(process.pid, depth);
    }
    // Stable, so entries equal on every key keep their input order.
    std::stable_sort(processes.begin(), processes.end(), [&](const ProcessStat &a, const ProcessStat &b) {
        const bool aFirst = a.pid == program;
        const bool bFirst = b.pid == program;
        if (aFirst != bFirst)
            return aFirst;
        const int aDepth = depths.value(a.pid);
        const int bDepth = depths.value(b.pid);
        if (aDepth != bDepth)
            return aDepth < bDepth;
        if (a.startTime != b.startTime)
            return a.startTime < b.startTime;
        return a.pid < b.pid;
    });
    return processes;
}

void ProcessStat::signalInOrder(const QList<ProcessStat> &processes, qint64 program, int signal)
{
    // Each signal's result is ignored, so one process already gone does not stop the rest.
    for (const ProcessStat &process : endingOrder(processes, program))
        signalExactly(process.pid, process.startTime, signal);
}
