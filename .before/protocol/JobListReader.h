#pragma once

#include "protocol/JobStatus.h"

#include <QString>

#include <memory>
#include <optional>

class QXmlStreamReader;

// Reads the job list of a "Refresh" answer one job and one task at a time, straight from
// the text, so that a view can update its rows as it goes: the list comes four times a
// second and may hold a thousand jobs, which as a document would cost far more than
// showing them. Each attribute is looked at once. Elements other than Job in the list and
// other than Task in a job are skipped, as is anything inside a Task.
//
//     JobListReader reader(message);
//     JobStatus job;
//     TaskStatus task;
//     while (reader.nextJob(job)) {
//         ... the job's row ...
//         while (reader.nextTask(task))
//             ... the task's row ...
//         ... reader.hasError(): the job's end did not arrive ...
//     }
//     const bool whole = reader.finish(); // the rest of the message is well-formed too
//
// A message cut off in the middle yields the jobs and tasks before the cut, then false, and
// hasError() and finish() tell that it was not whole: a view keeps the rows it cannot know
// to be gone. Values follow the readings of JobStatus and TaskStatus.
class JobListReader
{
public:
    // Over a whole message (or just a list): the first JobList element, at any depth.
    explicit JobListReader(const QString &text);
    // Over a reader that stands on a JobList start tag; reads on in it and leaves it on the
    // list's end tag once nextJob() has said false.
    explicit JobListReader(QXmlStreamReader &xml);
    ~JobListReader();
    JobListReader(const JobListReader &) = delete;
    JobListReader &operator=(const JobListReader &) = delete;

    bool hasJobList() const { return m_state != State::NoList; }

    // The next Job with its attributes; job.tasks stays empty, nextTask() reads them. Tasks
    // of the previous job that were not read are skipped. False at the end of the list and
    // where the text breaks off or stops being well-formed.
    bool nextJob(JobStatus &job);
    // The next Task of the job nextJob() gave last; false after its last task.
    bool nextTask(TaskStatus &task);
    // What was read so far was not well-formed, or broke off.
    bool hasError() const;
    // Reads the rest of the text; true when the whole of it was well-formed. Only for a
    // reader over its own text.
    bool finish();

    // Every job with its tasks; nothing when the list or the text is not whole.
    static std::optional<QList<JobStatus>> readAll(QXmlStreamReader &xml);

private:
    enum class State { NoList, InList, InJob, Done };

    void skipJob();

    std::unique_ptr<QXmlStreamReader> m_ownReader;
    QXmlStreamReader *m_xml = nullptr;
    State m_state = State::NoList;
};
