#include "platform/CgroupUse.h"

#include "platform/CgroupUseTracker.h"
#include "platform/ProcessStat.h"

#include <QFile>
#include <QList>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

CgroupUse::CgroupUse(CgroupUseTracker &tracker, const QString &folder, int procsFd)
    : m_tracker(tracker), m_folder(folder), m_encodedFolder(QFile::encodeName(folder)), m_procsFd(procsFd)
{
}

CgroupUse::~CgroupUse()
{
    if (m_procsFd >= 0)
        ::close(m_procsFd);
    if (::rmdir(m_encodedFolder.constData()) != 0 && errno != ENOENT)
        m_tracker.keepUntilEmpty(m_folder);
}

void CgroupUse::enterFromChild() const noexcept
{
    // "0" stands for the writer itself. Should it fail, the program still leads a
    // process group of its own.
    if (m_procsFd >= 0) [[maybe_unused]]
        const ssize_t written = ::write(m_procsFd, "0", 1);
}

void CgroupUse::setLeader(qint64 pid)
{
    m_leader = pid;
    // The child has its copy, and exec has closed that.
    if (m_procsFd >= 0) {
        ::close(m_procsFd);
        m_procsFd = -1;
    }
}

int CgroupUse::signalAll(int signal)
{
    QFile procs(m_folder + QStringLiteral("/cgroup.procs"));
    if (!procs.open(QIODevice::ReadOnly))
        return 0;
    QList<ProcessStat> alive;
    for (const QByteArray &line : procs.readAll().split('\n')) {
        bool ok = false;
        const qint64 pid = line.trimmed().toLongLong(&ok);
        if (!ok)
            continue;
        const std::optional<ProcessStat> stat = ProcessStat::read(pid);
        if (stat && !stat->isZombie())
            alive << *stat;
    }
    if (alive.isEmpty() || signal == 0)
        return int(alive.size());
    // One write ends the whole group at once, children born meanwhile included (5.14 on).
    if (signal == SIGKILL) {
        const int fd = ::open((m_encodedFolder + "/cgroup.kill").constData(), O_WRONLY | O_CLOEXEC);
        if (fd >= 0) {
            const bool killed = ::write(fd, "1", 1) == 1;
            ::close(fd);
            if (killed)
                return int(alive.size());
        }
    }
    ProcessStat::signalInOrder(alive, m_leader, signal);
    return int(alive.size());
}
