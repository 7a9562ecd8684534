#pragma once

#include <QList>
#include <QString>

struct ProcessEntry
{
    qint64 pid = 0;
    QString name; // executable file name, without folder
};

// The running processes of the machine, and the one way to end one.
class ProcessTable
{
public:
    virtual ~ProcessTable() = default;
    // Every process, in ascending pid order.
    virtual QList<ProcessEntry> processes() const = 0;
    // Ends the process at once. Refuses (false) for the service itself and for pid 1.
    virtual bool terminate(qint64 pid) = 0;
};
