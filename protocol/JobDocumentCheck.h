#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

// Reads the text of a job document as a person wrote it and says what the service would
// make of it that the writer hardly meant: names it does not know (with the one that was
// probably meant), values it cannot read or reads otherwise, and triggers, tasks or whole
// jobs that can never do anything. The service takes such documents all the same, as it
// always has; this is advice for the one who sends them, each finding with its line.
class JobDocumentCheck
{
public:
    enum class Severity {
        // The service takes it and does what it says, but it is probably not what was meant.
        Warning,
        // Something in the document is lost or can never work as written.
        Error,
    };

    struct Finding
    {
        int line = 0; // from 1
        Severity severity = Severity::Error;
        // Where in the job: "Job", "Main/Enabled", "Trigger 0/Seconds", "Task 1".
        QString path;
        QString message;
    };

    struct Options
    {
        // Instants in the past (an expiry, a one-time moment) are judged against this; an
        // invalid one judges none.
        QDateTime now;
        // Whether a program exists and may be run on the machine the job is meant for:
        // given an absolute path, or a bare name to look up on the standard PATH. Without
        // it programs are not looked for, as for a job meant for another machine.
        std::function<bool(const QString &program)> programExists;
    };

    struct Report
    {
        // False when the text is no job document at all (not well-formed, no Job at the
        // top, beyond the bounds of a job): then one error finding says why.
        bool isJobDocument = false;
        QList<Finding> findings;

        int count(Severity severity) const;
        int errors() const { return count(Severity::Error); }
        int warnings() const { return count(Severity::Warning); }
    };

    static Report check(const QString &text, const Options &options = {});

    // For Options::programExists: whether program is an executable file on this machine,
    // a bare name looked up on the PATH the service gives its programs.
    static bool existsOnThisMachine(const QString &program);
};
