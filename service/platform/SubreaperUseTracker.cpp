#include "platform/SubreaperUseTracker.h"

#include "platform/UseProcesses.h"

#include <QList>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// How often one scan goes over the list for processes whose parent it only found later
// in the same list. Start time order makes one pass enough but for ties.
constexpr int AttributionRounds = 4;

class SubreaperUse : public UseProcesses
{
public:
    SubreaperUse(SubreaperUseTracker &tracker, quint64 use) : m_tracker(tracker), m_use(use) {}
    ~SubreaperUse() override { m_tracker.release(m_use); }

    void setLeader(qint64 pid) override { m_tracker.setLeader(m_use, pid); }
    int signalAll(int signal) override { return m_tracker.signalUse(m_use, signal); }

private:
    SubreaperUseTracker &m_tracker;
    quint64 m_use = 0;
};

} // namespace

SubreaperUseTracker::SubreaperUseTracker(QObject *parent) : QObject(parent)
{
    m_valid = ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) == 0;
    if (!m_valid)
        m_error = QString::fromLocal8Bit(std::strerror(errno));
    m_timer.setInterval(ScanIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &SubreaperUseTracker::scan);
}

SubreaperUseTracker::~SubreaperUseTracker()
{
    if (m_valid)
        ::prctl(PR_SET_CHILD_SUBREAPER, 0, 0, 0, 0);
}

std::unique_ptr<UseProcesses> SubreaperUseTracker::beginUse()
{
    // Whatever runs now and is no use's was not made by the new one.
    scan();
    for (const ProcessStat &process : std::as_const(m_last)) {
        if (!m_known.contains(process.pid) && !m_leaders.contains(process.pid))
            m_strangers.insert(process.pid, process.startTime);
    }
    const quint64 use = m_nextUse++;
    m_uses.insert(use, Use{});
    return std::make_unique<SubreaperUse>(*this, use);
}

void SubreaperUseTracker::setLeader(quint64 use, qint64 pid)
{
    const auto it = m_uses.find(use);
    if (it == m_uses.end() || pid <= 1)
        return;
    const std::optional<ProcessStat> stat = ProcessStat::read(pid);
    it->leader = pid;
    it->leaderStart = stat ? stat->startTime : 0;
    it->started = true;
    m_leaders.insert(pid, it->leaderStart);
    m_known.insert(pid, Known{it->leaderStart, use});
    // The program made this group before exec.
    m_groups.insert(pid, use);
    updateTimer();
}

void SubreaperUseTracker::release(quint64 use)
{
    m_uses.remove(use);
    for (Known &known : m_known) {
        if (known.use == use)
            known.use = 0;
    }
    for (quint64 &owner : m_groups) {
        if (owner == use)
            owner = 0;
    }
    updateTimer();
}

int SubreaperUseTracker::signalUse(quint64 use, int signal)
{
    scan();
    QList<ProcessStat> alive;
    for (auto it = m_known.cbegin(); it != m_known.cend(); ++it) {
        if (it->use != use)
            continue;
        const auto last = m_last.constFind(it.key());
        if (last != m_last.cend() && !last->isZombie())
            alive << *last;
    }
    if (signal != 0)
        ProcessStat::signalInOrder(alive, m_uses.value(use).leader, signal);
    return int(alive.size());
}

bool SubreaperUseTracker::attribute(const ProcessStat &process, qint64 self, quint64 &use) const
{
    const auto parent = m_known.constFind(process.ppid);
    if (parent != m_known.cend() && parent->startTime <= process.startTime) {
        use = parent->use;
        return true;
    }
    // A session or group id stays taken while any process is in it, so it cannot stand
    // for someone else's meanwhile.
    for (const qint64 id : {process.sid, process.pgid}) {
        const auto group = m_groups.constFind(id);
        if (group != m_groups.cend()) {
            use = group.value();
            return true;
        }
    }
    if (process.ppid != self || m_leaders.contains(process.pid) || m_strangers.contains(process.pid))
        return false;
    // Came to the service before anyone saw it: only a use that ran when it started can
    // have made it, and only when that is a single one is it known whose it is.
    int candidates = 0;
    for (auto it = m_uses.cbegin(); it != m_uses.cend(); ++it) {
        if (it->started && it->leaderStart <= process.startTime) {
            ++candidates;
            use = it.key();
        }
    }
    return candidates == 1;
}

void SubreaperUseTracker::scan()
{
    QList<ProcessStat> all = ProcessStat::all();
    std::sort(all.begin(), all.end(),
              [](const ProcessStat &a, const ProcessStat &b) { return a.startTime < b.startTime; });
    m_last.clear();
    QSet<qint64> ids;
    for (const ProcessStat &process : all) {
        m_last.insert(process.pid, process);
        ids << process.sid << process.pgid;
    }
    const auto ended = [this](qint64 pid, quint64 startTime) {
        const auto last = m_last.constFind(pid);
        return last == m_last.cend() || last->startTime != startTime;
    };
    m_known.removeIf([&ended](const auto &it) { return ended(it.key(), it->startTime); });
    // A leader is our own child: its number stays taken until its process object has reaped
    // it. Only the kernel's word that the number is free, or another process seen under it,
    // lets the entry go; a /proc read that missed it once must not, or the zombie would be
    // reaped here and its process object would report an exit code it never read.
    m_leaders.removeIf([this](const auto &it) {
        if (::kill(pid_t(it.key()), 0) != 0 && errno == ESRCH)
            return true;
        const auto last = m_last.constFind(it.key());
        return it.value() != 0 && last != m_last.cend() && last->startTime != it.value();
    });
    m_strangers.removeIf([&ended](const auto &it) { return ended(it.key(), it.value()); });
    m_groups.removeIf([&ids](const auto &it) { return !ids.contains(it.key()); });

    const qint64 self = ::getpid();
    const qint64 ownSession = ::getsid(0);
    const qint64 ownGroup = ::getpgrp();
    // A process of a use may have made a new session or group since it was last seen.
    const auto noteGroups = [&](const ProcessStat &process, quint64 use) {
        for (const qint64 id : {process.sid, process.pgid}) {
            if (id > 1 && id != ownSession && id != ownGroup && !m_groups.contains(id))
                m_groups.insert(id, use);
        }
    };
    for (auto it = m_known.cbegin(); it != m_known.cend(); ++it)
        noteGroups(m_last.value(it.key()), it->use);
    bool changed = true;
    for (int round = 0; changed && round < AttributionRounds; ++round) {
        changed = false;
        for (const ProcessStat &process : std::as_const(all)) {
            if (process.pid <= 1 || process.pid == self || m_known.contains(process.pid))
                continue;
            quint64 use = 0;
            if (!attribute(process, self, use))
                continue;
            m_known.insert(process.pid, Known{process.startTime, use});
            noteGroups(process, use);
            changed = true;
        }
    }

    m_adopted = false;
    for (const ProcessStat &process : std::as_const(all)) {
        if (process.ppid != self || m_leaders.contains(process.pid))
            continue;
        if (process.isZombie())
            ::waitpid(pid_t(process.pid), nullptr, WNOHANG);
        else
            m_adopted = true;
    }
    updateTimer();
}

void SubreaperUseTracker::updateTimer()
{
    const bool needed = !m_uses.isEmpty() || m_adopted;
    if (needed && !m_timer.isActive())
        m_timer.start();
    else if (!needed)
        m_timer.stop();
}
