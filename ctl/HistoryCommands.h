#pragma once

#include "protocol/HistoryMessages.h"

#include <QDateTime>
#include <QString>

#include <optional>

class CtlSession;
class QTextStream;
struct CtlArguments;

// The commands about what the jobs did: history lists a job's uses, newest first, as a
// table or as JSON; output prints what one use wrote. A JOB that names no job now is looked
// up among removed jobs, whose uses are kept until their age runs out.
class HistoryCommands
{
public:
    static constexpr int DefaultCount = 20;

    HistoryCommands(CtlSession &session, const CtlArguments &args, QTextStream &out, QTextStream &err);

    bool history();
    bool output();

    // WHEN of --since: a date (2026-03-04), a local date and time (2026-03-04T22:00, seconds
    // optional), or how long ago: a number and s, m, h, d or w (90m, 2d). Nothing when it is
    // none of these.
    static std::optional<QDateTime> parseSince(const QString &text, const QDateTime &now);
    // The JSON array of --json, newest first as given.
    static QByteArray toJson(const QList<UseRecord> &uses);
    // The table history prints.
    static QString table(const QList<UseRecord> &uses);

private:
    // False (the session failed with a message) when the service does not keep history.
    bool serviceKeepsHistory();
    // The job's name: the one at a position, else the name given.
    std::optional<QString> resolveJobName();

    CtlSession &m_session;
    const CtlArguments &m_args;
    QTextStream &m_out;
    QTextStream &m_err;
};
