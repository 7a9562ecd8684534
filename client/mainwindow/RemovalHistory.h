#pragma once

#include "items/JobData.h"

#include <QList>
#include <QVariantMap>

#include <optional>

// Triggers and tasks removed in the editor since the job was opened, latest last, so that
// a removal can be taken back until the job is submitted or closed.
class RemovalHistory
{
public:
    struct Removal
    {
        JobData::ItemList list = JobData::Triggers;
        int row = 0;
        QVariantMap item;
    };

    // Takes the item at row out of the job and remembers it.
    void remove(JobData &job, JobData::ItemList list, int row);
    // Puts the latest removal (of that list, when one is given) back where it was;
    // nothing when there is none.
    std::optional<Removal> undo(JobData &job, std::optional<JobData::ItemList> list = std::nullopt);
    bool canUndo(std::optional<JobData::ItemList> list = std::nullopt) const;
    void clear() { m_removals.clear(); }

    // Inserts item at row, or at the end when the list is shorter.
    static void insert(JobData &job, JobData::ItemList list, int row, const QVariantMap &item);

private:
    qsizetype latest(std::optional<JobData::ItemList> list) const;

    QList<Removal> m_removals;
};
