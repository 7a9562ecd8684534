#pragma once

#include "platform/ProcessStat.h"
#include "platform/UseProcessTracker.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

// Keeps track of each use's processes where the service has no cgroup of its own to
// divide. The service becomes its processes' child subreaper, so that what a program
// leaves behind when its parent ends comes to the service instead of to init. A process
// belongs to a use when:
//  - its parent belongs to the use (a process stays the use's once seen);
//  - it is in a session or process group that one of the use's processes is in;
//  - it came to the service as an orphan nobody saw being born, only one use was running
//    when it started, and it was not there when that use began.
// The service reaps what comes to it, never the programs it started itself, which
// belong to their process objects.
class SubreaperUseTracker : public QObject, public UseProcessTracker
{
    Q_OBJECT

public:
    // How often the processes are looked at while a use runs or something that came to
    // the service lives.
    static constexpr int ScanIntervalMs = 1000;

    explicit SubreaperUseTracker(QObject *parent = nullptr);
    ~SubreaperUseTracker() override;

    // False, with errorString() set, when the service could not become a subreaper.
    bool isValid() const { return m_valid; }
    QString errorString() const { return m_error; }

    std::unique_ptr<UseProcesses> beginUse() override;

    // For the uses it hands out.
    void setLeader(quint64 use, qint64 pid);
    void release(quint64 use);
    int signalUse(quint64 use, int signal);

    // Looks at the processes again; the timer does it too.
    void scan();

private:
    struct Known
    {
        quint64 startTime = 0;
        quint64 use = 0; // 0: left behind by a use that has ended
    };
    struct Use
    {
        qint64 leader = 0;
        quint64 leaderStart = 0;
        bool started = false;
    };

    bool attribute(const ProcessStat &process, qint64 self, quint64 &use) const;
    void updateTimer();

    QHash<qint64, Known> m_known;
    // Session and process-group ids that a use's process has been seen in.
    QHash<qint64, quint64> m_groups;
    QHash<quint64, Use> m_uses;
    // The programs the service started: reaped by their process objects, never here.
    QHash<qint64, quint64> m_leaders;
    // What ran before a use began and belonged to none: never taken for an orphan of a use.
    QHash<qint64, quint64> m_strangers;
    QHash<qint64, ProcessStat> m_last;
    QTimer m_timer;
    quint64 m_nextUse = 1;
    bool m_adopted = false;
    bool m_valid = false;
    QString m_error;
};
