#pragma once

#include "platform/UseProcessTracker.h"

#include <QString>
#include <QStringList>

#include <memory>

// Gives each use a control group of its own ("use-N") below a cgroup v2 folder that the
// service may divide: every process of the use is born in it and cannot leave it, so
// ending the group ends them all. The program joins before exec, so nothing it starts
// is ever outside.
class CgroupUseTracker : public UseProcessTracker
{
public:
    // base: the folder of the cgroup the uses' groups are made in.
    explicit CgroupUseTracker(const QString &base);
    ~CgroupUseTracker() override;

    std::unique_ptr<UseProcesses> beginUse() override;

    const QString &base() const { return m_base; }

    // The tracker for a service whose cgroup is delegated to it (systemd's Delegate=yes):
    // the service first moves itself into a leaf of its own ("service"), since a cgroup
    // with groups below it holds no processes of its own. Nothing, with why set, when the
    // service's cgroup is not its to divide.
    static std::unique_ptr<CgroupUseTracker> forThisService(QString *why);

    // The folder of this process's cgroup v2; empty when there is none.
    static QString ownCgroupFolder();

    // Called by a use that ends with processes left in its group: the group goes once
    // they have ended.
    void keepUntilEmpty(const QString &folder);

private:
    void removeEmptyGroups();

    QString m_base;
    quint64 m_nextUse = 1;
    QStringList m_lingering;
};
