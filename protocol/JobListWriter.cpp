/*
 * Writes the Refresh job list as text, in call order: beginList, then for each job beginJob,
 * appendTask once per task when hasTasks, and endJob, and at last endList. Attribute values go
 * through XmlText's append helpers. jobCount and truncated then work on the finished text and rely
 * on its layout: every Job element after the first starts a line, and the first follows <JobList>
 * directly.
 */
#include "protocol/JobListWriter.h"

#include "protocol/XmlText.h"

namespace {

// "1" or "0", the form that isOne in the reader reads back.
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
    // Name, Enabled, TriggerState, NextRun, LastRun and LastRes are always written; the rest only
    // when they hold something.
    out += u"<Job";
    XmlText::appendAttribute(out, u"Name", job.name);
    XmlText::appendAttribute(out, u"Enabled", flag(job.enabled));
    XmlText::appendAttribute(out, u"TriggerState", QString::number(job.triggerState));
    XmlText::appendAttribute(out, u"NextRun", job.nextRun);
    XmlText::appendDateTimeAttribute(out, u"LastRun", job.lastRun);
    // For example, 2 succeeded out of 3 finished becomes "2 / 3", which the reader splits at the
    // slash.
    XmlText::appendAttribute(out, u"LastRes",
                             QString::number(job.succeededTasks) + QLatin1String(" / ") +
                                 QString::number(job.finishedTasks));
    if (!job.waitsFor.isEmpty()) {
        XmlText::appendAttribute(out, u"WaitsFor", job.waitsFor);
        const std::pair<const char16_t *, QStringView> fields[] = {{u"ThresholdMark", job.thresholdMark},
                                                                   {u"ThresholdSide", job.thresholdSide},
                                                                   {u"Process", job.process},
                                                                   {u"Condition", job.condition}};
        for (const auto &[name, value] : fields) {
            // An empty condition value is left out, so the reader keeps its default 0 or empty
            // string.
            if (!value.isEmpty())
                XmlText::appendAttribute(out, name, value);
        }
    }
    if (!job.recentResults.isEmpty())
        XmlText::appendAttribute(out, u"Recent", job.recentResults);
    if (job.lastUseId > 0)
        XmlText::appendAttribute(out, u"LastUse", QString::number(job.lastUseId));
    if (job.quiet)
        XmlText::appendAttribute(out, u"Quiet", u"1");
    // A job without tasks closes itself here, so endJob must receive the same hasTasks.
    out += hasTasks ? QStringView(u">\n") : QStringView(u"/>\n");
}

void JobListWriter::appendTask(QString &out, const Task &task)
{
    // The single leading blank keeps "\n<Job " from matching a task line in jobCount and
    // truncated.
    out += u" <Task";
    XmlText::appendAttribute(out, u"Type", task.type);
    XmlText::appendAttribute(out, u"Enabled", flag(task.enabled));
    if (task.used) {
        XmlText::appendAttribute(out, u"Performed", u"1");
        XmlText::appendAttribute(out, u"ExitCode", QString::number(task.exitCode));
    }
    XmlText::appendAttribute(out, u"Running", flag(task.running));
    if (task.used) {
        XmlText::appendDateTimeAttribute(out, u"LastRun", task.lastUse);
        XmlText::appendAttribute(out, u"LastRes", flag(task.succeeded));
    } else {
        // An unused task still carries LastRun and LastRes, both empty.
        XmlText::appendAttribute(out, u"LastRun", QStringView());
        XmlText::appendAttribute(out, u"LastRes", QStringView());
    }
    // Older clients pass over what they do not know.
    if (task.usedUp)
        XmlText::appendAttribute(out, u"UsedUp", u"1");
    if (!task.path.isEmpty())
        XmlText::appendAttribute(out, u"Path", task.path);
    if (!task.args.isEmpty())
        XmlText::appendAttribute(out, u"Args", task.args);
    if (!task.processName.isEmpty())
        XmlText::appendAttribute(out, u"ProcessName", task.processName);
    out += u"/>\n";
}

void JobListWriter::endJob(QString &out, bool hasTasks)
{
    if (hasTasks)
        out += u"</Job>\n";
}

qsizetype JobListWriter::jobCount(QStringView jobList)
{
    // Every job element starts a line of its own, or follows <JobList> at once; a name
    // cannot hold "<", which is escaped.
    qsizetype count = 0;
    // Only a "<Job " that starts a line or directly follows "<JobList>" counts. For example,
    // "<JobList><Job a/>\n<Job b/>\n</JobList>" counts 2. A match at position 0 is never counted.
    for (qsizetype at = jobList.indexOf(u"<Job "); at >= 0; at = jobList.indexOf(u"<Job ", at + 1)) {
        if (at > 0 && (jobList.at(at - 1) == u'\n' || jobList.sliced(0, at).endsWith(u"<JobList>")))
            ++count;
    }
    return count;
}

QString JobListWriter::truncated(const QString &jobList, qsizetype maxLength, qsizetype *keptJobs)
{
    if (jobList.size() <= maxLength) {
        if (keptJobs)
            *keptJobs = jobCount(jobList);
        return jobList;
    }
    const QStringView end(u"</JobList>");
    // Leaves space for "</JobList>" and the line break kept before it. For example, with maxLength
    // 100, room is 89: at most 90 characters are kept, plus 10 makes 100.
    const qsizetype room = maxLength - end.size() - 1;
    // The last job that starts at or before room ends where the next one starts.
    qsizetype cut = room < 0 ? -1 : jobList.lastIndexOf(u"\n<Job ", room);
    QString out = cut >= 0 ? jobList.left(cut + 1) : QStringLiteral("<JobList>");
    // Kept text shorter than "<JobList>" cannot hold the opening tag, so the list starts over
    // empty.
    if (out.size() < 9)
        out = QStringLiteral("<JobList>");
    out += end;
    if (keptJobs)
        *keptJobs = jobCount(out);
    return out;
}
