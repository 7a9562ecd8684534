/*
 * Gives one lazily taken picture of the running processes, read from the given process table or,
 * when none was given, from Platform::processTable(). The first call to processes(), isRunning()
 * or listText() reads the table; later calls reuse that list until reset() marks it stale.
 * isRunning() builds a set of names from the same list only when first asked. runningProcessList()
 * uses a fresh default-built snapshot, so each of its calls reads anew.
 */
#include "platform/ProcessSnapshot.h"

#include "platform/Platform.h"

ProcessSnapshot::ProcessSnapshot(const ProcessTable *table) : m_table(table) {}

void ProcessSnapshot::reset()
{
    m_scanned = false;
    m_namesBuilt = false;
}

void ProcessSnapshot::scan()
{
    // One read per snapshot until reset(); clearing m_namesBuilt here keeps the name set from
    // outliving the list it was built from.
    if (m_scanned)
        return;
    const ProcessTable *table = m_table ? m_table : Platform::processTable();
    // With no table at all the snapshot counts as scanned and stays empty.
    m_entries = table ? table->processes() : QList<ProcessEntry>();
    m_scanned = true;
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
    // Each name is followed by a comma, the last one too: "sh" and "top" give "sh,top," with a
    // length of 7, reserved up front.
    qsizetype length = 0;
    for (const ProcessEntry &entry : std::as_const(m_entries))
        length += entry.name.size() + 1;
    QString text;
    text.reserve(length);
    for (const ProcessEntry &entry : std::as_const(m_entries)) {
        text += entry.name;
        text += QLatin1Char(',');
    }
    return text;
}

QString ProcessSnapshot::runningProcessList()
{
    ProcessSnapshot snapshot;
    return snapshot.listText();
}
