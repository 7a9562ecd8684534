#pragma once

#include "protocol/JobDocument.h"

#include <QString>

// The fields of a job document that the service itself writes while the job runs: when it
// last ran and how that went (Stats), when each trigger last fired, each trigger's and
// task's uses left, and each task's last use, exit code and success. A document without
// them describes the job as a person wrote it, so that two machines running the same job
// hold the same document, and a job can be compared with a file without its counters
// making every comparison fail.
class JobRunTimeFields
{
public:
    static bool isRunTimeField(QStringView name);

    // The document as a file to create the job from elsewhere: no Stats, no OldName, and
    // every NumUsesLeft written as -1, which the service reads as "as many as NumUsesSet",
    // so that the job starts afresh with its full count of uses.
    static JobDocument withoutRunTimeFields(const JobDocument &document);

    // The document as two ends compare it: without the run-time fields (NumUsesLeft left
    // out altogether), and written the way the service writes back what it was given: Main
    // holds only the fields the service keeps, Enabled and RunTasksInOrder as true or false; every
    // trigger and task says whether it is enabled; a task's empty Begin or Expire is left
    // out. Two documents compare equal when their texts here are equal. Indented, one
    // field per line, for a diff to show.
    static QString comparable(const JobDocument &document);
};
