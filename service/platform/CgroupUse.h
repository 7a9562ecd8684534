#pragma once

#include "platform/UseProcesses.h"

#include <QByteArray>
#include <QString>

class CgroupUseTracker;

// One use's control group. The program writes itself into the group's cgroup.procs
// through a descriptor opened before the fork.
class CgroupUse : public UseProcesses
{
public:
    // Takes over procsFd (the group's cgroup.procs, opened for writing).
    CgroupUse(CgroupUseTracker &tracker, const QString &folder, int procsFd);
    ~CgroupUse() override;

    void enterFromChild() const noexcept override;
    void setLeader(qint64 pid) override;
    int signalAll(int signal) override;

    const QString &folder() const { return m_folder; }

private:
    CgroupUseTracker &m_tracker;
    QString m_folder;
    QByteArray m_encodedFolder;
    int m_procsFd = -1;
    qint64 m_leader = 0;
};
