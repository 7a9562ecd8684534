#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>

// Writes the job list that every "Refresh" answer carries: <JobList>, one Job element per
// job with one Task element per task, each serialized with one blank of indentation per
// level and a line break at its end, then </JobList>. The service writes it four times a
// second for each client, so it goes straight from the jobs' state into one string.
class JobListWriter
{
public:
    struct Job
    {
        QStringView name;
        bool enabled = false;
        // Bit 1: an enabled trigger; bit 2: a usage or process trigger; bit 3: a trigger
        // with no uses left.
        unsigned triggerState = 0;
        // The text of the next run; empty when there is none.
        QStringView nextRun;
        QDateTime lastRun;
        int succeededTasks = 0;
        int finishedTasks = 0;
        // The condition its first enabled usage or process trigger waits for: the kind key
        // as WaitsFor, then ThresholdMark and ThresholdSide, or Process and Condition, each
        // as the trigger's document has it. Written only when waitsFor is not empty.
        QStringView waitsFor = {};
        QStringView thresholdMark = {};
        QStringView thresholdSide = {};
        QStringView process = {};
        QStringView condition = {};
        // How its last uses ended, oldest first ('1' success, '0' failure), and the history's
        // number of its newest ended use; each written only when there is one.
        QStringView recentResults = {};
        qint64 lastUseId = 0;
        // The job asked for no notice when it fails; written only then, so a job that wants
        // them reads as it always did.
        bool quiet = false;
    };

    struct Task
    {
        QStringView type;
        bool enabled = false;
        // Whether the task has been used; the rest of its record is written only then.
        bool used = false;
        int exitCode = 0;
        bool running = false;
        QDateTime lastUse;
        bool succeeded = false;
        // No uses left; written only when so.
        bool usedUp = false;
        // What the task acts on; each written only when not empty.
        QStringView path = {};
        QStringView args = {};
        QStringView processName = {};
    };

    static void beginList(QString &out);
    static void endList(QString &out);
    // A job's element; when it has tasks, they follow through appendTask() and endJob() closes it.
    static void beginJob(QString &out, const Job &job, bool hasTasks);
    static void appendTask(QString &out, const Task &task);
    static void endJob(QString &out, bool hasTasks);

    // The job list cut after its last whole job that ends within maxLength characters, still
    // a complete list; the jobs kept are the first ones, so every job keeps its position.
    // keptJobs, when given, is set to their number. A list within maxLength comes back as it is.
    static QString truncated(const QString &jobList, qsizetype maxLength, qsizetype *keptJobs = nullptr);
    // How many jobs a job list holds.
    static qsizetype jobCount(QStringView jobList);
};
