#pragma once

#include "core/FailedUse.h"
#include "host/JournalSender.h"

#include <memory>

class JournalStream;

// Tells the journal of every use that failed, at warning priority, once: as a record with
// fields of its own (JOB, TASK, EXIT_CODE, REASON, ...) when the journal's socket takes it,
// so that "journalctl JOB=Nightly" finds it, else as a line on the stream.
class FailureJournal
{
public:
    // sender: nullptr when records go only to the stream. Neither is owned by the caller
    // after this, except stream.
    FailureJournal(JournalStream &stream, std::unique_ptr<JournalSender> sender);
    ~FailureJournal();

    void report(const FailedUse &use);

    // What a record of use holds.
    static QList<JournalSender::Field> fields(const FailedUse &use);

private:
    JournalStream &m_stream;
    std::unique_ptr<JournalSender> m_sender;
};
