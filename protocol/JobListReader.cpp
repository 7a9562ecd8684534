/*
 * Reads the job list of a Refresh answer into JobStatus and TaskStatus values, pulling from a
 * QXmlStreamReader. nextJob moves to the next Job element and fills its attributes, nextTask then
 * yields that job's Task children one by one, and m_state (InList, InJob, Done) keeps the calls in
 * order. A caller may stop before a job's last task, because the next nextJob skips what is left.
 * The reader either owns a QXmlStreamReader built from text or borrows one the caller has placed
 * on JobList. readAll runs the whole loop and returns nothing on any XML error.
 */
#include "protocol/JobListReader.h"

#include <QXmlStreamReader>

namespace {

// A number as QString::toInt() reads it: 0 when it is none. The service writes short
// plain decimals, which are read here directly; anything else takes the general way.
int number(QStringView value)
{
    // first is 1 when a minus sign leads, so the digits start after it.
    const qsizetype first = !value.isEmpty() && value.front() == u'-' ? 1 : 0;
    // At most 9 characters means at most 999999999, which cannot overflow an int, so no range
    // check is needed.
    if (value.size() > first && value.size() <= 9) {
        int result = 0;
        qsizetype i = first;
        for (; i < value.size(); ++i) {
            const char16_t c = value[i].unicode();
            // Any other character, such as "+" or a blank, stops the quick path and leaves the
            // value to toInt.
            if (c < u'0' || c > u'9')
                break;
            result = result * 10 + (c - u'0');
        }
        if (i == value.size())
            return first ? -result : result;
    }
    // toInt gives 0 for text that is no number or does not fit an int, for example "-" or
    // "3000000000".
    return value.toInt();
}

// The flags count as given when they read 1.
bool isOne(QStringView value)
{
    // One character compares directly. Longer text such as "01" goes through number and counts,
    // while an empty value reads as 0 and does not.
    return value.size() == 1 ? value.front() == u'1' : number(value) == 1;
}

void readJob(const QXmlStreamAttributes &attributes, JobStatus &job)
{
    // Resetting keeps a previous job's values, including its tasks, from surviving in fields this
    // element lacks, and readAll reuses one JobStatus for every job.
    job = JobStatus();
    for (const QXmlStreamAttribute &attribute : attributes) {
        const QStringView name = attribute.qualifiedName();
        const QStringView value = attribute.value();
        if (name == u"Name") {
            job.name = value.toString();
            job.hasName = true;
        } else if (name == u"Enabled") {
            job.enabled = isOne(value);
        } else if (name == u"TriggerState") {
            // toUInt fails on a leading minus and gives 0, so "-1" reads as 0; "5" reads as 5.
            job.triggerState = value.startsWith(u'-') ? value.toUInt() : unsigned(number(value));
        } else if (name == u"NextRun") {
            job.nextRun = value.toString();
        } else if (name == u"LastRun") {
            job.lastRun = value.toString();
        } else if (name == u"WaitsFor") {
            job.waitsFor = value.toString();
        } else if (name == u"ThresholdMark") {
            job.thresholdMark = number(value);
        } else if (name == u"ThresholdSide") {
            job.thresholdSide = number(value);
        } else if (name == u"Process") {
            job.process = value.toString();
        } else if (name == u"Condition") {
            job.condition = number(value);
        } else if (name == u"Recent") {
            // Only what a strip of marks can show: the newest results, each '0' or '1'.
            for (const QChar mark : value.right(JobStatus::MaxRecentResults)) {
                // One wrong mark empties the whole strip, so a partial strip is never kept.
                if (mark != u'0' && mark != u'1') {
                    job.recentResults.clear();
                    break;
                }
                job.recentResults += mark;
            }
        } else if (name == u"LastUse") {
            bool ok = false;
            const qint64 id = value.toLongLong(&ok);
            // Values that are no number, zero or negative all read as 0, meaning "not said".
            job.lastUseId = ok && id > 0 ? id : 0;
        } else if (name == u"Quiet") {
            // Only the service's own "1": anything else leaves the job's notices on.
            job.quiet = value == u"1";
        } else if (name == u"LastRes") {
            // "succeeded / finished"
            const qsizetype slash = value.indexOf(u'/');
            // Without a slash, both counts keep their reset 0; "3 / 4" reads as 3 and 4 after
            // trimming.
            if (slash >= 0) {
                job.succeededTasks = number(value.left(slash).trimmed());
                job.finishedTasks = number(value.mid(slash + 1).trimmed());
            }
        }
    }
}

void readTask(const QXmlStreamAttributes &attributes, TaskStatus &task)
{
    // Resetting matters for the same reason as in readJob, since readAll reuses one TaskStatus.
    task = TaskStatus();
    for (const QXmlStreamAttribute &attribute : attributes) {
        const QStringView name = attribute.qualifiedName();
        const QStringView value = attribute.value();
        if (name == u"Type")
            task.type = value.toString();
        else if (name == u"Enabled")
            task.enabled = isOne(value);
        else if (name == u"Performed")
            task.performed = isOne(value);
        else if (name == u"ExitCode")
            task.exitCode = number(value);
        else if (name == u"Running")
            task.running = isOne(value);
        else if (name == u"LastRun")
            task.lastRun = value.toString();
        else if (name == u"LastRes")
            task.succeeded = isOne(value);
        else if (name == u"UsedUp")
            task.usedUp = isOne(value);
        else if (name == u"Path")
            task.path = value.toString();
        else if (name == u"Args")
            task.args = value.toString();
        else if (name == u"ProcessName")
            task.processName = value.toString();
    }
}

} // namespace

JobListReader::JobListReader(const QString &text)
    : m_ownReader(std::make_unique<QXmlStreamReader>(text)), m_xml(m_ownReader.get())
{
    // With namespace processing off, qualifiedName gives each name exactly as written, prefix
    // included, and that is what the comparisons below use.
    m_xml->setNamespaceProcessing(false);
    // Skips everything before the first JobList start. m_state turns InList only if one is found.
    while (!m_xml->atEnd()) {
        if (m_xml->readNext() == QXmlStreamReader::StartElement && m_xml->qualifiedName() == u"JobList") {
            m_state = State::InList;
            break;
        }
    }
}

// The caller keeps xml alive and positioned on the JobList start element; otherwise nothing is
// read.
JobListReader::JobListReader(QXmlStreamReader &xml) : m_xml(&xml)
{
    if (xml.isStartElement() && xml.qualifiedName() == u"JobList")
        m_state = State::InList;
}

JobListReader::~JobListReader() = default;

bool JobListReader::nextJob(JobStatus &job)
{
    // Tasks the caller did not read are skipped, so the reader stands on the job's end tag before
    // moving on.
    if (m_state == State::InJob)
        skipJob();
    if (m_state != State::InList)
        return false;
    while (m_xml->readNextStartElement()) {
        // Unknown elements in the list are passed over along with their contents.
        if (m_xml->qualifiedName() != u"Job") {
            m_xml->skipCurrentElement();
            continue;
        }
        // The reader stays on the Job start tag, so nextTask reads that job's children.
        readJob(m_xml->attributes(), job);
        m_state = State::InJob;
        return true;
    }
    m_state = State::Done;
    return false;
}

bool JobListReader::nextTask(TaskStatus &task)
{
    if (m_state != State::InJob)
        return false;
    while (m_xml->readNextStartElement()) {
        const bool isTask = m_xml->qualifiedName() == u"Task";
        if (isTask)
            readTask(m_xml->attributes(), task);
        // Every child, a Task included, is skipped to its end tag, so nested content is ignored
        // and the next loop turn finds the next sibling.
        m_xml->skipCurrentElement();
        if (isTask)
            return true;
    }
    // The end of the Job element returns the reader to the list; an error ends reading altogether.
    m_state = m_xml->hasError() ? State::Done : State::InList;
    return false;
}

void JobListReader::skipJob()
{
    while (m_xml->readNextStartElement())
        m_xml->skipCurrentElement();
    m_state = m_xml->hasError() ? State::Done : State::InList;
}

bool JobListReader::hasError() const
{
    return m_xml->hasError();
}

// Reads on past the list to its end, so a fault after </JobList> is still reported; returns
// whether there was none.
bool JobListReader::finish()
{
    while (!m_xml->atEnd() && !m_xml->hasError())
        m_xml->readNext();
    return !m_xml->hasError();
}

std::optional<QList<JobStatus>> JobListReader::readAll(QXmlStreamReader &xml)
{
    JobListReader reader(xml);
    if (!reader.hasJobList())
        return std::nullopt;
    QList<JobStatus> jobs;
    JobStatus job;
    TaskStatus task;
    // job is moved out and then refilled by readJob, which resets it and its task list each time.
    while (reader.nextJob(job)) {
        while (reader.nextTask(task))
            job.tasks.append(task);
        jobs.append(std::move(job));
    }
    // Any error yields nothing rather than a partial list.
    if (reader.hasError())
        return std::nullopt;
    return jobs;
}
