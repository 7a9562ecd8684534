#pragma once

#include "platform/ProcessTable.h"

#include <QByteArray>
#include <QString>

// The machine's processes as /proc shows them. The name of a process is the file
// name of its executable (/proc/[pid]/exe); where that link cannot be read (another
// user's process, a kernel thread, a zombie) it is /proc/[pid]/comm, which the
// kernel cuts at 15 characters.
class ProcProcessTable : public ProcessTable
{
public:
    // procRoot: the folder that stands for /proc (tests use fixture trees).
    explicit ProcProcessTable(const QString &procRoot = QStringLiteral("/proc"));

    QList<ProcessEntry> processes() const override;
    // SIGKILL. Refuses the service itself, pid 1, and any number that is no single
    // process id (0 and negative numbers would signal whole process groups).
    bool terminate(qint64 pid) override;

    // The name that a link target of /proc/[pid]/exe stands for: its file name, without
    // the " (deleted)" the kernel adds once the executable file is gone.
    static QString nameFromExeLink(QByteArrayView target);

private:
    QString m_root;
    QByteArray m_encodedRoot;
};
