/*
 * Caches one read of the process table between reset() calls. scan() fetches the list on first
 * demand. isRunning() lazily builds a name set from that list, and listText() builds a sorted
 * comma list with each name once. m_namesBuilt ties the name set to the current scan.
 */
#include "platform/ProcessSnapshot.h"

#include "platform/Platform.h"

#include <QStringList>

#include <algorithm>

ProcessSnapshot::ProcessSnapshot(const ProcessTable *table) : m_table(table) {}

void ProcessSnapshot::reset()
{
    m_scanned = false;
    m_namesBuilt = false;
}

void ProcessSnapshot::scan()
{
    if (m_scanned)
        return;
    // The table is chosen at scan time, so a table installed later is used by the next scan.
    const ProcessTable *table = m_table ? m_table : Platform::processTable();
    m_entries = table ? table->processes() : QList<ProcessEntry>();
    m_scanned = true;
    // New entries make the old name set stale.
    m_namesBuilt = false;
    ++m_scanCount;
}

const QList<ProcessEntry> &ProcessSnapshot::processes()
{
    scan();
    return m_entries;
}

bool ProcessSnapshot::isRunning(const QString &name)
{
    scan();
    if (!m_namesBuilt) {
        m_names.clear();
        m_names.reserve(m_entries.size());
        for (const ProcessEntry &entry : std::as_const(m_entries))
            m_names.insert(entry.name);
        m_namesBuilt = true;
    }
    return m_names.contains(name);
}

QString ProcessSnapshot::listText()
{
    scan();
    // A user picks a program from this list: each name once, in an order a person can scan.
    QStringList names;
    names.reserve(m_entries.size());
    for (const ProcessEntry &entry : std::as_const(m_entries))
        names.append(entry.name);
    // Case-insensitive order, with exact comparison to break ties. For example, "bash", "Bash",
    // "bash" sort to Bash, bash, bash, and std::unique then leaves "Bash,bash,".
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int order = a.compare(b, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a < b;
    });
    names.erase(std::unique(names.begin(), names.end()), names.end());
    // Sizes the result once: each name plus its comma.
    qsizetype length = 0;
    for (const QString &name : std::as_const(names))
        length += name.size() + 1;
    QString text;
    text.reserve(length);
    for (const QString &name : std::as_const(names)) {
        text += name;
        text += QLatin1Char(',');
    }
    return text;
}

QString ProcessSnapshot::runningProcessList()
{
    // A fresh snapshot with no table given reads whatever Platform::processTable() holds.
    ProcessSnapshot snapshot;
    return snapshot.listText();
}
