/*
 * Checks that the job reader and the document layer agree on whether a text is accepted, and that
 * each reads its own writing back unchanged. The document layer is checked alone first, then the
 * job as read, then the job after the clock moves a second and one evaluation pass runs. The clock
 * is restarted and the event log cleared for each input, so nothing carries over between inputs.
 * The first rule that fails is returned as text.
 */
#include "harness/JobDocumentFuzzer.h"

#include "harness/FuzzEnvironment.h"
#include "harness/FuzzInput.h"

#include "base/EventLog.h"
#include "jobs/JobServer.h"
#include "platform/ProcessSnapshot.h"
#include "protocol/JobDocument.h"
#include "triggers/EvaluationContext.h"

namespace {

// Where two writings part, with a few lines of each around it.
QString mismatch(const QString &what, const QString &first, const QString &second)
{
    const QStringList a = first.split(QLatin1Char('\n'));
    const QStringList b = second.split(QLatin1Char('\n'));
    // line ends as the index of the first differing line, or at the shorter length when one
    // writing is a prefix of the other.
    qsizetype line = 0;
    while (line < a.size() && line < b.size() && a.at(line) == b.at(line))
        ++line;
    const qsizetype from = qMax<qsizetype>(0, line - 8);
    const auto excerpt = [from](const QStringList &lines) { return lines.mid(from, 12).join(QLatin1Char('\n')); };
    return QStringLiteral("%1 from line %2\n--- first\n%3\n--- second\n%4")
        .arg(what)
        .arg(line + 1)
        .arg(excerpt(a), excerpt(b));
}

// Writes job, reads the writing into a new job and writes that: both writings must agree.
QString roundTrip(JobServer &job, const QString &stage)
{
    const QString first = job.toXml();
    JobServer again;
    if (!again.fromXml(first))
        return QStringLiteral("%1: the service's own document is rejected:\n%2").arg(stage, first.left(4000));
    const QString second = again.toXml();
    if (second != first)
        return mismatch(stage + QLatin1String(": the second writing differs"), first, second);
    // Two equal writings do not show that every trigger and task survived the reading, so the
    // counts are compared as well.
    if (again.triggerCount() != job.triggerCount() || again.taskCount() != job.taskCount())
        return QStringLiteral("%1: %2/%3 triggers/tasks read back as %4/%5")
            .arg(stage)
            .arg(job.triggerCount())
            .arg(job.taskCount())
            .arg(again.triggerCount())
            .arg(again.taskCount());
    return {};
}

} // namespace

QString JobDocumentFuzzer::check(QByteArrayView input)
{
    FuzzEnvironment &environment = FuzzEnvironment::instance();
    environment.clock().restart();
    // Firings and task ends write log lines; the log must not grow from input to input.
    EventLog::instance().clear();
    const QString text = FuzzInput::text(input);

    const std::optional<JobDocument> document = JobDocument::parse(text);
    JobServer job;
    const bool accepted = job.fromXml(text);
    if (accepted != document.has_value())
        return QStringLiteral("the job reads the text as %1, the document layer as %2").arg(accepted).arg(!accepted);
    // Both readers rejected the text, so there is nothing left to check.
    if (!accepted)
        return {};

    const QString written = document->toXml();
    const std::optional<JobDocument> back = JobDocument::parse(written);
    if (!back)
        return QStringLiteral("the document layer rejects its own writing:\n%1").arg(written.left(4000));
    // Only the second writing is compared with the first. The original text may differ from both.
    if (back->toXml() != written)
        return mismatch(QStringLiteral("document layer: the second writing differs"), written, back->toXml());

    QString problem = roundTrip(job, QStringLiteral("as read"));
    if (!problem.isEmpty())
        return problem;

    // Let every trigger have its say once, a second later, and every run end.
    environment.clock().advance(1000);
    ProcessSnapshot processes;
    EvaluationContext context = EvaluationContext::fromClock();
    context.processes = &processes;
    job.evaluate(context);
    // Delivers the ends the pass posted, so the following round trip sees the runs finished.
    FuzzEnvironment::drainPostedEvents();
    problem = roundTrip(job, QStringLiteral("after a pass"));
    // Draining again and clearing the log keeps anything this input posted or logged away from the
    // next input.
    FuzzEnvironment::drainPostedEvents();
    EventLog::instance().clear();
    return problem;
}
