/*
 * Carries out the history and output commands against the service's run history. Both open the
 * session, stop early when the service's opening settings show it keeps no history, and turn a job
 * position into a name using a fresh status report. They then send one or two HistoryQuery
 * requests and print the UseRecords in the answer: history as JSON or as an aligned table, output
 * as the stored head and tail of one use's standard output and error. parseSince, toJson and table
 * are static and use no session.
 */
#include "ctl/HistoryCommands.h"

#include "ctl/ConsoleText.h"
#include "ctl/CtlArguments.h"
#include "ctl/CtlSession.h"
#include "ctl/ExitCode.h"
#include "ctl/StatusReport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTextStream>

namespace {

// The local time is converted to a fixed offset equal to the local offset at that moment, so that
// the ISO text ends with that moment's UTC offset.
QString isoTime(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms)
        .toOffsetFromUtc(QDateTime::fromMSecsSinceEpoch(ms).offsetFromUtc())
        .toString(Qt::ISODateWithMs);
}

// A running use has no end, so it shows "-". Examples: 4321 ms gives "4.3 s"; 75000 ms gives s =
// 75, so "1 min 15 s"; 7384000 ms gives s = 7384, so 7384 / 3600 = 2 and 184 / 60 = 3, shown as "2
// h 3 min".
QString duration(const UseRecord &use)
{
    if (use.isRunning())
        return QStringLiteral("-");
    const qint64 ms = use.durationMs();
    if (ms < 10000)
        return QString::number(double(ms) / 1000.0, 'f', 1) + QLatin1String(" s");
    const qint64 s = ms / 1000;
    if (s < 3600)
        return QStringLiteral("%1 min %2 s").arg(s / 60).arg(s % 60);
    return QStringLiteral("%1 h %2 min").arg(s / 3600).arg(s % 3600 / 60);
}

QString result(const UseRecord &use)
{
    if (use.isRunning())
        return QStringLiteral("running");
    return use.success ? QStringLiteral("ok") : QStringLiteral("FAILED");
}

// A signal takes precedence over an exit code, and a use with neither shows "-".
QString code(const UseRecord &use)
{
    if (use.signal)
        return QStringLiteral("signal %1").arg(*use.signal);
    return use.exitCode ? QString::number(*use.exitCode) : QStringLiteral("-");
}

// Only the head and the tail of a stream are kept, so a marker is printed where the skipped bytes
// were left out.
void printStream(QTextStream &to, const UseRecord::Output &output)
{
    to << QString::fromUtf8(output.head);
    if (output.skipped > 0)
        to << QStringLiteral("\n[vestrelctl: %1 bytes left out here]\n").arg(output.skipped);
    to << QString::fromUtf8(output.tail);
}

} // namespace

HistoryCommands::HistoryCommands(CtlSession &session, const CtlArguments &args, QTextStream &out, QTextStream &err)
    : m_session(session), m_args(args), m_out(out), m_err(err)
{
}

// The forms are tried in order: how long ago, then any text containing T as an ISO date and time,
// then a plain date. Example: "90m" gives count 90 and 60 s per unit, so the result is now minus
// 5400 s. The pattern is case-sensitive, so "2D" falls through to the date parse, which rejects
// it. At most six digits keeps count * seconds far from overflowing.
std::optional<QDateTime> HistoryCommands::parseSince(const QString &text, const QDateTime &now)
{
    const QString trimmed = text.trimmed();
    static const QRegularExpression ago(QStringLiteral("^(\\d{1,6})([smhdw])$"));
    if (const QRegularExpressionMatch match = ago.match(trimmed); match.hasMatch()) {
        const qint64 count = match.captured(1).toLongLong();
        const QChar unit = match.captured(2).at(0);
        const qint64 seconds = unit == u's'   ? 1
                               : unit == u'm' ? 60
                               : unit == u'h' ? 3600
                               : unit == u'd' ? 86400
                                              : 604800;
        return now.addSecs(-count * seconds);
    }
    // Text with a T that does not parse gives nothing; it is not tried again as a plain date.
    if (trimmed.contains(QLatin1Char('T'))) {
        const QDateTime moment = QDateTime::fromString(trimmed, Qt::ISODate);
        return moment.isValid() ? std::optional<QDateTime>(moment) : std::nullopt;
    }
    const QDate date = QDate::fromString(trimmed, Qt::ISODate);
    // A plain date means midnight local time at the start of that day.
    if (date.isValid())
        return QDateTime(date, QTime(0, 0));
    return std::nullopt;
}

// Fields that a running use lacks become JSON null instead of being left out, so every entry has
// the same keys; durationMs is null whenever endMs is missing.
QByteArray HistoryCommands::toJson(const QList<UseRecord> &uses)
{
    QJsonArray array;
    for (const UseRecord &use : uses) {
        QJsonObject entry;
        entry.insert(QStringLiteral("use"), use.id);
        entry.insert(QStringLiteral("task"), use.task);
        entry.insert(QStringLiteral("taskKind"), use.taskKind);
        entry.insert(QStringLiteral("start"), isoTime(use.startMs));
        entry.insert(QStringLiteral("end"), use.endMs ? QJsonValue(isoTime(*use.endMs)) : QJsonValue());
        entry.insert(QStringLiteral("durationMs"), use.endMs ? QJsonValue(use.durationMs()) : QJsonValue());
        entry.insert(QStringLiteral("exitCode"), use.exitCode ? QJsonValue(*use.exitCode) : QJsonValue());
        entry.insert(QStringLiteral("signal"), use.signal ? QJsonValue(*use.signal) : QJsonValue());
        entry.insert(QStringLiteral("success"), use.success);
        entry.insert(QStringLiteral("reason"), use.reason.isEmpty() ? QJsonValue() : QJsonValue(use.reason));
        entry.insert(QStringLiteral("startedBy"), use.cause());
        entry.insert(QStringLiteral("account"), use.account);
        entry.insert(QStringLiteral("output"), use.firstLine);
        array.append(entry);
    }
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

// The header is row zero, so the column widths cover the headings as well as the data.
QString HistoryCommands::table(const QList<UseRecord> &uses)
{
    QList<QStringList> rows{{QStringLiteral("USE"), QStringLiteral("START"), QStringLiteral("DURATION"),
                             QStringLiteral("RESULT"), QStringLiteral("EXIT"), QStringLiteral("REASON"),
                             QStringLiteral("OUTPUT")}};
    for (const UseRecord &use : uses) {
        rows.append({QString::number(use.id),
                     QDateTime::fromMSecsSinceEpoch(use.startMs).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                     duration(use), result(use), code(use), ConsoleText::clean(use.reason),
                     ConsoleText::clean(use.firstLine)});
    }
    // Every row has as many cells as the header, seven, so widths can be indexed by any row's
    // column.
    QList<qsizetype> widths(rows.first().size(), 0);
    for (const QStringList &row : rows) {
        for (qsizetype i = 0; i < row.size(); ++i)
            widths[i] = qMax(widths[i], row.at(i).size());
    }
    QString out;
    for (const QStringList &row : rows) {
        QString line;
        // The last column is not padded. trimmed then removes the padding left behind when the
        // last cells are empty, for example a use with no reason and no output.
        for (qsizetype i = 0; i < row.size(); ++i)
            line += i + 1 < row.size() ? ConsoleText::padded(row.at(i), widths[i]) + QLatin1String("  ") : row.at(i);
        out += line.trimmed() + QLatin1Char('\n');
    }
    return out;
}

bool HistoryCommands::serviceKeepsHistory()
{
    // An older service ignores a request it does not know: rather than wait for an answer
    // that never comes, its settings (which tell how much history it keeps) say so at once.
    const ServerSettings &settings = m_session.openingSettings();
    if (settings.historyUses || settings.historyDays || settings.historyMegabytes)
        return true;
    return m_session.fail(ExitNotSupported,
                          QStringLiteral("this service keeps no run history: it is older than this vestrelctl"));
}

// A position is checked against a fresh status report. A name is passed on unchecked, so the name
// of a removed job still reaches the service.
std::optional<QString> HistoryCommands::resolveJobName()
{
    if (!m_args.jobIsPosition())
        return m_args.jobName();
    const std::optional<StatusReport> report = m_session.refresh();
    if (!report)
        return std::nullopt;
    const int position = m_args.jobPosition();
    if (position >= report->jobs.size()) {
        m_session.fail(ExitNotFound, QStringLiteral("there is no job at position %1 (the service has %2 job(s); "
                                                    "the first is 0)")
                                         .arg(position)
                                         .arg(report->jobs.size()));
        return std::nullopt;
    }
    return report->jobs.at(position).name;
}

bool HistoryCommands::history()
{
    if (!m_session.open() || !serviceKeepsHistory())
        return false;
    const std::optional<QString> job = resolveJobName();
    if (!job)
        return false;
    HistoryQuery query;
    query.job = *job;
    query.limit = m_args.historyCount.value_or(DefaultCount);
    query.failedOnly = m_args.failedOnly;
    if (m_args.since) {
        const std::optional<QDateTime> since = parseSince(*m_args.since, QDateTime::currentDateTime());
        query.sinceMs = since ? since->toMSecsSinceEpoch() : 0;
    }
    const std::optional<HistoryMessages::Answer> answer = m_session.history(query);
    if (!answer)
        return false;
    // Only an unknown name with no uses is an error; a known job with no uses falls through to the
    // "No uses recorded" message.
    if (!answer->known && answer->uses.isEmpty())
        return m_session.fail(
            ExitNotFound,
            QStringLiteral("no job is named '%1', and none of that name left a history").arg(ConsoleText::clean(*job)));
    // With --json an empty list still prints an array, so the output is always valid JSON.
    if (m_args.json)
        m_out << QString::fromUtf8(toJson(answer->uses));
    else if (answer->uses.isEmpty())
        m_err << "No uses recorded" << (m_args.failedOnly ? " that failed" : "") << ".\n";
    else
        m_out << table(answer->uses);
    return true;
}

// Without a USE argument this takes two round trips: a query with limit 1 finds the newest use's
// id, then a second query asks for that use by id.
bool HistoryCommands::output()
{
    if (!m_session.open() || !serviceKeepsHistory())
        return false;
    const std::optional<QString> job = resolveJobName();
    if (!job)
        return false;
    HistoryQuery query;
    query.job = *job;
    if (m_args.positionals.size() > 1) {
        query.use = m_args.positionals.at(1).toLongLong();
    } else {
        query.limit = 1;
        const std::optional<HistoryMessages::Answer> newest = m_session.history(query);
        if (!newest)
            return false;
        if (newest->uses.isEmpty())
            return m_session.fail(ExitNotFound,
                                  QStringLiteral("no use of '%1' is recorded").arg(ConsoleText::clean(*job)));
        query.use = newest->uses.first().id;
    }
    const std::optional<HistoryMessages::Answer> answer = m_session.history(query);
    if (!answer)
        return false;
    if (answer->uses.isEmpty())
        return m_session.fail(
            ExitNotFound, QStringLiteral("'%1' has no use %2 recorded").arg(ConsoleText::clean(*job)).arg(query.use));
    const UseRecord &use = answer->uses.first();
    if (use.output)
        printStream(m_out, *use.output);
    if (use.error)
        printStream(m_err, *use.error);
    // Both streams are flushed so everything is written before the command returns.
    m_out.flush();
    m_err.flush();
    return true;
}
