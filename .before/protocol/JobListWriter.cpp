/*
 * Appends the job list of a Refresh answer by hand: beginList, then for each job beginJob,
 * appendTask for each task and endJob, then endList. The hasTasks given to beginJob and endJob
 * must match. Without tasks the Job element closes itself and endJob writes nothing. Booleans are
 * written as "1" or "0".
 */
#include "protocol/JobListWriter.h"

#include "protocol/XmlText.h"

namespace {

QStringView flag(bool value)
{
    return value ? QStringView(u"1") : QStringView(u"0");
}

} // namespace

void JobListWriter::beginList(QString &out)
{
    out += u"<JobList>";
}

void JobListWriter::endList(QString &out)
{
    out += u"</JobList>";
}

void JobListWriter::beginJob(QString &out, const Job &job, bool hasTasks)
{
    out += u"<Job";
    XmlText::appendAttribute(out, u"Name", job.name);
    XmlText::appendAttribute(out, u"Enabled", flag(job.enabled));
    XmlText::appendAttribute(out, u"TriggerState", QString::number(job.triggerState));
    XmlText::appendAttribute(out, u"NextRun", job.nextRun);
    XmlText::appendDateTimeAttribute(out, u"LastRun", job.lastRun);
    // The succeeded count, then the finished count: 3 of 5 gives "3 / 5".
    XmlText::appendAttribute(out, u"LastRes",
                             QString::number(job.succeededTasks) + QLatin1String(" / ") +
                                 QString::number(job.finishedTasks));
    out += hasTasks ? QStringView(u">\n") : QStringView(u"/>\n");
}

void JobListWriter::appendTask(QString &out, const Task &task)
{
    out += u" <Task";
    XmlText::appendAttribute(out, u"Type", task.type);
    XmlText::appendAttribute(out, u"Enabled", flag(task.enabled));
    // Performed and ExitCode appear only for a task that has been used.
    if (task.used) {
        XmlText::appendAttribute(out, u"Performed", u"1");
        XmlText::appendAttribute(out, u"ExitCode", QString::number(task.exitCode));
    }
    XmlText::appendAttribute(out, u"Running", flag(task.running));
    if (task.used) {
        XmlText::appendDateTimeAttribute(out, u"LastRun", task.lastUse);
        XmlText::appendAttribute(out, u"LastRes", flag(task.succeeded));
    } else {
        // An unused task still carries LastRun and LastRes, with empty values.
        XmlText::appendAttribute(out, u"LastRun", QStringView());
        XmlText::appendAttribute(out, u"LastRes", QStringView());
    }
    out += u"/>\n";
}

void JobListWriter::endJob(QString &out, bool hasTasks)
{
    if (hasTasks)
        out += u"</Job>\n";
}
