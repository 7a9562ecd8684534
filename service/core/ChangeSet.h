#pragma once

#include "protocol/ApplyMessages.h"

#include <QString>

class JobRegistry;
class UseHistory;

// An "Apply" request at the service: every change is checked before any is made, with the
// checks a single Create, Replace or Remove would face, so that a set with one bad part
// changes nothing. Once applied, the whole set goes into the event log as one line that
// names who made it.
class ChangeSet
{
public:
    // history: told of removed jobs; may be null.
    ChangeSet(JobRegistry &registry, UseHistory *history);

    // changedBy: who asked, as the log names a client.
    ApplyMessages::Answer apply(const ApplyMessages::Received &change, const QString &changedBy);

private:
    // What is wrong with change in the light of the current jobs; empty when nothing is.
    QList<ApplyMessages::Error> problems(const ApplyMessages::Received &change) const;

    JobRegistry &m_registry;
    UseHistory *m_history = nullptr;
};
