/*
 * Reports a failed use to the journal. report first offers the record built by fields to the
 * sender. When there is no sender, or send returns false, it writes the use's description as a
 * warning line on the stream instead.
 */
#include "host/FailureJournal.h"

#include "host/JournalStream.h"

FailureJournal::FailureJournal(JournalStream &stream, std::unique_ptr<JournalSender> sender)
    : m_stream(stream), m_sender(std::move(sender))
{
}

FailureJournal::~FailureJournal() = default;

QList<JournalSender::Field> FailureJournal::fields(const FailedUse &use)
{
    // An absent value becomes an empty field value.
    const auto number = [](const std::optional<int> &value) {
        return value ? QByteArray::number(*value) : QByteArray();
    };
    // TASK counts from one, so task 0 is sent as "1".
    QList<JournalSender::Field> fields{
        {"MESSAGE", use.description().toUtf8()},
        {"PRIORITY", QByteArray::number(int(JournalStream::Priority::Warning))},
        {"SYSLOG_IDENTIFIER", "VSLProSvc"},
        {"JOB", use.job.toUtf8()},
        {"TASK", QByteArray::number(use.task + 1)},
        {"TASK_KIND", use.taskKind.toUtf8()},
        // Empty when a signal ended the program, or it never started.
        {"EXIT_CODE", number(use.exitCode)},
        {"REASON", use.why().toUtf8()},
    };
    // SIGNAL is added only when a signal is set, and USE only for a positive use id.
    if (use.signal)
        fields.append({"SIGNAL", number(use.signal)});
    if (use.use > 0)
        fields.append({"USE", QByteArray::number(use.use)});
    return fields;
}

void FailureJournal::report(const FailedUse &use)
{
    if (m_sender && m_sender->send(fields(use)))
        return;
    m_stream.write(JournalStream::Priority::Warning, use.description());
}
