#pragma once

#include <QString>
#include <QStringList>

// The file a job is exported to: its name made safe for any file system a job folder may
// be checked out on. Letters of any script stay as they are.
class JobFileName
{
public:
    static constexpr int MaxBytes = 200; // of the name before ".xml", in UTF-8

    // "/", "\", NUL and other control characters become "_"; a name that is empty or only
    // dots becomes "_" plus it; a name too long is cut at a character's end. Without
    // the extension.
    static QString stem(const QString &jobName);
    // One file name (with ".xml") per job, in order: where two stems collide (letter case
    // does not count, as on some file systems), the later ones get " (2)", " (3)" and so on.
    static QStringList forJobs(const QStringList &jobNames);
};
