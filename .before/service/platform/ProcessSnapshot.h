#pragma once

#include "platform/ProcessTable.h"

#include <QList>
#include <QSet>
#include <QString>

// The running processes as one evaluation pass sees them: the table is read at most
// once between two reset() calls, and only when someone asks, so any number of
// process triggers in a pass cost one scan, and a pass without them costs none.
class ProcessSnapshot
{
public:
    // table nullptr: whatever Platform::processTable() holds when the scan happens;
    // with nothing installed the list is empty.
    explicit ProcessSnapshot(const ProcessTable *table = nullptr);

    // Forgets the scan; the next question scans again.
    void reset();

    const QList<ProcessEntry> &processes();
    // Whether a process of exactly this name runs (whole name, letter case counts).
    bool isRunning(const QString &name);
    // Every name once, each followed by ",", sorted without regard to letter case:
    // "bash,init,".
    QString listText();

    // How many scans this snapshot has made.
    int scanCount() const { return m_scanCount; }

    // The list text of a fresh scan of Platform::processTable().
    static QString runningProcessList();

private:
    void scan();

    const ProcessTable *m_table = nullptr;
    bool m_scanned = false;
    bool m_namesBuilt = false;
    int m_scanCount = 0;
    QList<ProcessEntry> m_entries;
    QSet<QString> m_names;
};
