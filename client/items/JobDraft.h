#pragma once

#include "protocol/JobDocument.h"

#include <QDateTime>
#include <QString>

#include <optional>

// Unsaved changes of the job editor, kept in a file when the client had to end without
// asking: the job document the editor would have submitted (with OldName when it edits an
// existing job), the server it came from and when it was kept. The file is written whole or
// not at all, readable by its owner only. Read back, it is taken for what it is, a file
// anyone could have put there: a document that is not whole, not a job or beyond the bounds
// of a job is refused.
class JobDraft
{
public:
    JobDocument job;
    QString server;
    QDateTime saved;

    bool isNewJob() const { return !job.hasOldName; }

    // The client's draft file, beside its settings.
    static QString defaultPath();

    // Atomically, with mode 0600. error says why not.
    bool write(const QString &path, QString *error = nullptr) const;
    // Nothing when the file is missing or refused; error then says why (empty when missing).
    static std::optional<JobDraft> read(const QString &path, QString *error = nullptr);
    QString toXml() const;
    static std::optional<JobDraft> parse(const QString &text, QString *error = nullptr);
};
