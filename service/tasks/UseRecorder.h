#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Whoever keeps the record of every use of a task: tasks tell it when a use starts, what
// its program writes, and how it ended. Nothing is installed by default; the running
// service installs its history, a test what it wants to see. A recorder never fails a
// task: what it cannot keep, it drops.
class UseRecorder
{
public:
    enum class Stream { Output, Error };

    // Why a use took place and what it is of.
    struct Origin
    {
        QString job;
        int task = -1;
        // A firing: the trigger's kind and its position in the job.
        QString triggerKind;
        int triggerIndex = -1;
        // A Start request: who sent it ("user@host").
        QString startedBy;
    };

    struct Start
    {
        Origin origin;
        QString taskKind;
        qint64 startMs = 0;
        // The account the use acts as.
        QString account;
    };

    struct End
    {
        qint64 endMs = 0;
        // A program that exited has an exit code; one that a signal ended has the signal.
        std::optional<int> exitCode;
        std::optional<int> signal;
        bool success = false;
        // Why it ended, when it was no normal end: "time limit", "service stopped",
        // "could not start: ...". Empty otherwise.
        QString reason;
    };

    virtual ~UseRecorder() = default;

    // Ids from here up are of uses that are followed but kept in no history: what a job
    // tells of its newest use must be a number the history knows.
    static constexpr quint64 FirstUnkeptId = quint64(1) << 62;
    static bool isKept(quint64 use) { return use != 0 && use < FirstUnkeptId; }

    // An id for the calls below; 0 when the use is not recorded.
    virtual quint64 useStarted(const Start &start) = 0;
    virtual void useOutput(quint64 use, Stream stream, const QByteArray &bytes) = 0;
    virtual void useEnded(quint64 use, const End &end) = 0;

    // nullptr when none is installed. Not owned.
    static UseRecorder *installed();
    static void install(UseRecorder *recorder);
};
