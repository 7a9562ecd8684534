#pragma once

#include <QString>

// Remembers the job list of the last "Refresh" answer. Four times a second the service
// sends the same list again; when it has not changed, only the usage figures before it
// need reading, and the overview need not be walked at all.
class JobListCache
{
public:
    // The message cut before its job list and closed again, when the job list is the one
    // remembered; otherwise a null string.
    QString withoutKnownJobList(const QString &message) const;
    // The message cut before its job list and closed again; a null string without one.
    static QString withoutJobList(const QString &message);
    void remember(const QString &message);
    void forget() { m_jobList = QString(); }

private:
    QString m_jobList;
};
