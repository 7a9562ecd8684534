/*
 * Keeps a stack of removed triggers and tasks, each with its list and row. Entries are restored
 * into a JobData that can only append, by rebuilding the list's tail. Undo takes the latest
 * removal overall or the latest of one list, and drops that entry from the stack.
 */
#include "mainwindow/RemovalHistory.h"

void RemovalHistory::remove(JobData &job, JobData::ItemList list, int row)
{
    if (row < 0 || row >= job.count(list))
        return;
    // The item is copied before it is taken out of the job. An out-of-range row above leaves both
    // the job and the history untouched.
    m_removals.append({list, row, job.itemAt(list, row)});
    if (list == JobData::Triggers)
        job.removeTrigger(row);
    else
        job.removeTask(row);
}

qsizetype RemovalHistory::latest(std::optional<JobData::ItemList> list) const
{
    for (qsizetype i = m_removals.size() - 1; i >= 0; --i) {
        if (!list || m_removals.at(i).list == *list)
            return i;
    }
    return -1;
}

bool RemovalHistory::canUndo(std::optional<JobData::ItemList> list) const
{
    return latest(list) >= 0;
}

std::optional<RemovalHistory::Removal> RemovalHistory::undo(JobData &job, std::optional<JobData::ItemList> list)
{
    const qsizetype at = latest(list);
    if (at < 0)
        return std::nullopt;
    Removal removal = m_removals.takeAt(at);
    // If the list has shrunk since the removal, the item goes at its end: row 5 in a 3-item list
    // lands at row 3.
    removal.row = qMin(removal.row, job.count(removal.list));
    insert(job, removal.list, removal.row, removal.item);
    return removal;
}

void RemovalHistory::insert(JobData &job, JobData::ItemList list, int row, const QVariantMap &item)
{
    // The job only appends; so the items from row on go out and come back after it.
    QList<QVariantMap> after;
    // For example, list A,B,C with row 1 and item X: C and then B are popped and prepended, giving
    // B,C, and X goes in front, so the list becomes A,X,B,C.
    while (job.count(list) > row) {
        after.prepend(job.itemAt(list, job.count(list) - 1));
        if (list == JobData::Triggers)
            job.removeTrigger(job.count(list) - 1);
        else
            job.removeTask(job.count(list) - 1);
    }
    after.prepend(item);
    for (const QVariantMap &map : std::as_const(after)) {
        if (list == JobData::Triggers)
            job.addTrigger(map);
        else
            job.addTask(map);
    }
}
