#include "platform/ProcProcessTable.h"

#include "platform/ProcessStat.h"

#include <QFile>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <limits>
#include <linux/limits.h>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

namespace {

QString readComm(const char *path)
{
    char buffer[256];
    const qsizetype got = ProcessStat::readSmallFile(path, buffer, sizeof buffer);
    if (got <= 0)
        return {};
    QByteArrayView text(buffer, got);
    const qsizetype newline = text.indexOf('\n');
    if (newline >= 0)
        text = text.first(newline);
    return QFile::decodeName(text.toByteArray());
}

// Kernel threads have no program: no trigger can mean one and no signal ends one. Their
// flags in /proc/[pid]/stat carry PF_KTHREAD; an unreadable stat counts as user space.
bool isKernelThread(const char *statPath)
{
    constexpr unsigned long KernelThreadFlag = 0x00200000;
    char buffer[1024];
    const qsizetype got = ProcessStat::readSmallFile(statPath, buffer, sizeof buffer - 1);
    if (got <= 0)
        return false;
    buffer[got] = '\0';
    // The name in parentheses may hold anything, blanks and ")" too: the fields follow the last ")".
    const char *close = std::strrchr(buffer, ')');
    if (!close)
        return false;
    // After ")": state, ppid, pgrp, session, tty_nr, tpgid, then flags.
    const char *field = close + 1;
    for (int skip = 0; skip < 6; ++skip) {
        while (*field == ' ')
            ++field;
        while (*field && *field != ' ')
            ++field;
    }
    char *end = nullptr;
    const unsigned long flags = std::strtoul(field, &end, 10);
    return end != field && (flags & KernelThreadFlag) != 0;
}

} // namespace

ProcProcessTable::ProcProcessTable(const QString &procRoot)
    : m_root(procRoot), m_encodedRoot(QFile::encodeName(procRoot))
{
}

QString ProcProcessTable::nameFromExeLink(QByteArrayView target)
{
    static constexpr QByteArrayView deleted(" (deleted)");
    if (target.endsWith(deleted))
        target.chop(deleted.size());
    const qsizetype slash = target.lastIndexOf('/');
    if (slash >= 0)
        target = target.sliced(slash + 1);
    return QFile::decodeName(target.toByteArray());
}

QList<ProcessEntry> ProcProcessTable::processes() const
{
    std::vector<qint64> pids;
    if (DIR *dir = ::opendir(m_encodedRoot.constData())) {
        while (const dirent *entry = ::readdir(dir)) {
            qint64 pid = 0;
            if (ProcessStat::pidFromName(entry->d_name, pid))
                pids.push_back(pid);
        }
        ::closedir(dir);
    }
    std::sort(pids.begin(), pids.end());

    QList<ProcessEntry> result;
    result.reserve(qsizetype(pids.size()));
    char path[PATH_MAX];
    char target[PATH_MAX];
    for (const qint64 pid : pids) {
        const int prefix = std::snprintf(path, sizeof path, "%s/%lld/", m_encodedRoot.constData(), (long long)pid);
        if (prefix <= 0 || std::size_t(prefix) + 8 > sizeof path)
            continue;
        std::snprintf(path + prefix, sizeof path - std::size_t(prefix), "exe");
        ProcessEntry process;
        process.pid = pid;
        const ssize_t length = ::readlink(path, target, sizeof target);
        if (length > 0 && std::size_t(length) < sizeof target)
            process.name = nameFromExeLink(QByteArrayView(target, length));
        if (process.name.isEmpty()) {
            // Only a process without a readable program can be a kernel thread.
            std::snprintf(path + prefix, sizeof path - std::size_t(prefix), "stat");
            if (isKernelThread(path))
                continue;
            std::snprintf(path + prefix, sizeof path - std::size_t(prefix), "comm");
            process.name = readComm(path);
        }
        // Neither: the process ended while the list was read.
        if (!process.name.isEmpty())
            result.append(std::move(process));
    }
    return result;
}

bool ProcProcessTable::terminate(qint64 pid)
{
    if (pid <= 1 || pid > std::numeric_limits<pid_t>::max() || pid == qint64(::getpid()))
        return false;
    return ::kill(pid_t(pid), SIGKILL) == 0;
}
