#pragma once

#include <QCoreApplication>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// Tells, between two job lists, which jobs have newly ended in a failure: a job whose last
// run is another one than before, or that was not there before, and whose last run had a
// task fail. What the client says in the tray while it is not connected.
class FailureWatch
{
    Q_DECLARE_TR_FUNCTIONS(FailureWatch)

public:
    // Takes the job list as the one to compare with next.
    void remember(const QString &jobList);
    // "Backup failed (exit 3)" for each job whose last result became a failure since the
    // list remembered last; none when there was none to compare with. Remembers this list.
    QStringList newFailures(const QString &jobList);
    bool hasBaseline() const { return m_known; }

private:
    struct Outcome
    {
        QString lastRun;
        bool failed = false;
        int exitCode = 0;
    };
    // Nothing when the list is not whole: a broken list tells nothing about what changed.
    static std::optional<QHash<QString, Outcome>> read(const QString &jobList);

    QHash<QString, Outcome> m_outcomes;
    bool m_known = false;
};
