/*
 * Writes and reads the History exchange. request turns a HistoryQuery into one attribute-only
 * element, and readQuery turns those attributes back into a query on the service side. answer
 * writes one Use element per UseRecord, and readAnswer parses them back. The shared helpers write
 * escaped, single-quoted attributes and read numbers leniently: a missing or unreadable number
 * falls back to a default instead of failing. Only readAnswer fails as a whole, when the message
 * is not a well-formed History response. Output bytes travel as base64 in both directions.
 */
#include "protocol/HistoryMessages.h"

#include "common/ValueEncoding.h"
#include "common/XmlEscape.h"

#include <QXmlStreamAttributes>
#include <QXmlStreamReader>

namespace {

constexpr QLatin1String kType{"History"};

// Appends a leading blank, the name and the escaped value in single quotes; for example name Job
// with value Backup appends " Job='Backup'".
void appendAttribute(QString &out, QLatin1String name, const QString &value)
{
    out += QLatin1Char(' ');
    out += name;
    out += QLatin1String("='");
    out += XmlEscape::escape(value);
    out += QLatin1Char('\'');
}

void appendNumber(QString &out, QLatin1String name, qint64 value)
{
    appendAttribute(out, name, QString::number(value));
}

// An empty optional still writes the attribute, as empty text (Signal=''). readOptional turns that
// back into no value, because empty text does not parse as a number.
template <typename T> void appendOptional(QString &out, QLatin1String name, const std::optional<T> &value)
{
    appendAttribute(out, name, value ? QString::number(*value) : QString());
}

// Skipped goes along with head and tail so the reader can rebuild the whole Output record.
void appendOutput(QString &out, QLatin1String stream, const UseRecord::Output &output)
{
    out += QLatin1String("<Output Stream='");
    out += stream;
    out += QLatin1String("' Skipped='");
    out += QString::number(output.skipped);
    out += QLatin1String("'><Head>");
    out += QString::fromLatin1(output.head.toBase64());
    out += QLatin1String("</Head><Tail>");
    out += QString::fromLatin1(output.tail.toBase64());
    out += QLatin1String("</Tail></Output>");
}

// Surrounding blanks are ignored. For example " 42 " gives 42, while an empty or non-numeric text
// gives otherwise.
qint64 readLong(QStringView text, qint64 otherwise = 0)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? value : otherwise;
}

// Unlike readLong, this has no fallback number, so an empty attribute stays "no value" and never
// becomes 0.
template <typename T> std::optional<T> readOptional(QStringView text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<T>(T(value)) : std::nullopt;
}

UseRecord::Output readOutput(QXmlStreamReader &xml)
{
    UseRecord::Output output;
    // A negative or unreadable Skipped becomes 0.
    output.skipped = qMax<qint64>(0, readLong(xml.attributes().value(QLatin1String("Skipped"))));
    while (xml.readNextStartElement()) {
        const bool head = xml.qualifiedName() == u"Head";
        const bool tail = xml.qualifiedName() == u"Tail";
        if (!head && !tail) {
            xml.skipCurrentElement();
            continue;
        }
        // A second Head or Tail overwrites the first, so the last one of each kind wins.
        const QByteArray bytes = QByteArray::fromBase64(xml.readElementText().toLatin1());
        (head ? output.head : output.tail) = bytes;
    }
    return output;
}

UseRecord readUse(QXmlStreamReader &xml)
{
    const QXmlStreamAttributes a = xml.attributes();
    UseRecord use;
    use.id = readLong(a.value(QLatin1String("Id")));
    // Task and TriggerIndex fall back to -1 when missing or unreadable; Id and Start fall back to
    // 0.
    use.task = int(readLong(a.value(QLatin1String("Task")), -1));
    use.taskKind = a.value(QLatin1String("TaskKind")).toString();
    use.triggerKind = a.value(QLatin1String("Trigger")).toString();
    use.triggerIndex = int(readLong(a.value(QLatin1String("TriggerIndex")), -1));
    use.startedBy = a.value(QLatin1String("StartedBy")).toString();
    use.startMs = readLong(a.value(QLatin1String("Start")));
    use.endMs = readOptional<qint64>(a.value(QLatin1String("End")));
    use.exitCode = readOptional<int>(a.value(QLatin1String("ExitCode")));
    use.signal = readOptional<int>(a.value(QLatin1String("Signal")));
    // Success is true only for exactly "1".
    use.success = a.value(QLatin1String("Success")) == u"1";
    use.reason = a.value(QLatin1String("Reason")).toString();
    use.account = a.value(QLatin1String("Account")).toString();
    use.firstLine = a.value(QLatin1String("FirstLine")).toString();
    while (xml.readNextStartElement()) {
        if (xml.qualifiedName() != u"Output") {
            xml.skipCurrentElement();
            continue;
        }
        // Only Stream='err' fills error; any other value, including a missing one, fills output. A
        // later Output of the same kind replaces an earlier one.
        const bool error = xml.attributes().value(QLatin1String("Stream")) == u"err";
        (error ? use.error : use.output) = readOutput(xml);
    }
    return use;
}

} // namespace

QString HistoryMessages::request(const HistoryQuery &query)
{
    // Job and Limit are always written. Since, Until and Use are written only when positive,
    // because readQuery reads their absence as 0, meaning no bound or no single use.
    QString out = QLatin1String("<Request Type='") + kType + QLatin1Char('\'');
    appendAttribute(out, QLatin1String("Job"), query.job);
    if (query.sinceMs > 0)
        appendNumber(out, QLatin1String("Since"), query.sinceMs);
    if (query.untilMs > 0)
        appendNumber(out, QLatin1String("Until"), query.untilMs);
    if (query.failedOnly)
        appendAttribute(out, QLatin1String("FailedOnly"), QStringLiteral("true"));
    appendNumber(out, QLatin1String("Limit"), query.limit);
    if (query.use > 0)
        appendNumber(out, QLatin1String("Use"), query.use);
    return out + QLatin1String("/>");
}

HistoryQuery HistoryMessages::readQuery(const QXmlStreamAttributes &attributes)
{
    HistoryQuery query;
    query.job = attributes.value(QLatin1String("Job")).toString();
    // Negative bounds are clamped to 0, which means no bound.
    query.sinceMs = qMax<qint64>(0, readLong(attributes.value(QLatin1String("Since"))));
    query.untilMs = qMax<qint64>(0, readLong(attributes.value(QLatin1String("Until"))));
    query.failedOnly = ValueEncoding::readBool(attributes.value(QLatin1String("FailedOnly")).toString());
    const qint64 limit = readLong(attributes.value(QLatin1String("Limit")), HistoryQuery::DefaultLimit);
    // The bound is applied on the 64-bit value before narrowing to int. For example Limit='0'
    // gives 1, Limit='5000' gives 1000, and a missing or unreadable Limit gives DefaultLimit
    // (100).
    query.limit = int(qBound(qint64(1), limit, qint64(HistoryQuery::MaxLimit)));
    // A negative Use becomes 0, which asks for a list rather than one use.
    query.use = qMax<qint64>(0, readLong(attributes.value(QLatin1String("Use"))));
    return query;
}

QString HistoryMessages::answer(const Answer &answer)
{
    QString out = QLatin1String("<Response Type='") + kType + QLatin1Char('\'');
    appendAttribute(out, QLatin1String("Job"), answer.job);
    appendAttribute(out, QLatin1String("Known"), answer.known ? QStringLiteral("1") : QStringLiteral("0"));
    out += QLatin1Char('>');
    for (const UseRecord &use : answer.uses) {
        out += QLatin1String("<Use");
        appendNumber(out, QLatin1String("Id"), use.id);
        appendNumber(out, QLatin1String("Task"), use.task);
        appendAttribute(out, QLatin1String("TaskKind"), use.taskKind);
        appendAttribute(out, QLatin1String("Trigger"), use.triggerKind);
        appendNumber(out, QLatin1String("TriggerIndex"), use.triggerIndex);
        appendAttribute(out, QLatin1String("StartedBy"), use.startedBy);
        appendNumber(out, QLatin1String("Start"), use.startMs);
        appendOptional(out, QLatin1String("End"), use.endMs);
        appendOptional(out, QLatin1String("ExitCode"), use.exitCode);
        appendOptional(out, QLatin1String("Signal"), use.signal);
        appendAttribute(out, QLatin1String("Success"), use.success ? QStringLiteral("1") : QStringLiteral("0"));
        appendAttribute(out, QLatin1String("Reason"), use.reason);
        appendAttribute(out, QLatin1String("Account"), use.account);
        appendAttribute(out, QLatin1String("FirstLine"), use.firstLine);
        // A use carrying neither stream closes at once. Output and error are written only when
        // set, so a list answer stays small.
        if (!use.output && !use.error) {
            out += QLatin1String("/>");
            continue;
        }
        out += QLatin1Char('>');
        if (use.output)
            appendOutput(out, QLatin1String("out"), *use.output);
        if (use.error)
            appendOutput(out, QLatin1String("err"), *use.error);
        out += QLatin1String("</Use>");
    }
    return out + QLatin1String("</Response>");
}

std::optional<HistoryMessages::Answer> HistoryMessages::readAnswer(const QString &message)
{
    QXmlStreamReader xml(message);
    xml.setNamespaceProcessing(false);
    if (!xml.readNextStartElement() || xml.qualifiedName() != u"Response" ||
        xml.attributes().value(QLatin1String("Type")) != kType)
        return std::nullopt;
    Answer answer;
    answer.job = xml.attributes().value(QLatin1String("Job")).toString();
    answer.known = xml.attributes().value(QLatin1String("Known")) == u"1";
    while (xml.readNextStartElement()) {
        if (xml.qualifiedName() == u"Use")
            answer.uses.append(readUse(xml));
        else
            xml.skipCurrentElement();
    }
    // Draining to the end catches text after the Response element or an unclosed tail; either one
    // rejects the whole answer.
    while (!xml.atEnd())
        xml.readNext();
    if (xml.hasError())
        return std::nullopt;
    return answer;
}
