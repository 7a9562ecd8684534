/*
 * Parses a job document text into a JobDocument and writes one back as XML. parse first checks the
 * text's length and XmlLimits. It then reads the Job root through readJob, which fills the names,
 * the Main fields, Stats and the trigger and task lists. After that it reads on to the end so that
 * any malformed text is caught, and finally applies boundsProblem. Reading is tolerant: unknown
 * elements are skipped, and only the first of each known section counts. Writer emits the same
 * structure either indented or in one run.
 */
#include "protocol/JobDocument.h"

#include "protocol/XmlElementText.h"
#include "protocol/XmlLimits.h"
#include "protocol/XmlText.h"

#include <QSet>
#include <QXmlStreamReader>

#include <limits>

namespace {

const QString JobTag = QStringLiteral("Job");

// An attribute's value; a null string when it is missing, an empty one when it is empty.
QString attributeText(const QXmlStreamAttributes &attributes, QLatin1String name)
{
    // Keeps missing and empty apart: no Name gives a null string, while Name='' gives an empty one
    // that is not null. A present but empty value that comes back null is replaced by "".
    if (!attributes.hasAttribute(name))
        return QString();
    QString text = attributes.value(name).toString();
    if (text.isNull())
        text = QLatin1String("");
    return text;
}

// Thousands of triggers and tasks hold the same few field names and values; sharing one
// copy of each keeps a large service small. Only this fixed set is shared, so no input
// can make it grow.
QString shared(QStringView text)
{
    // The set is built once, on first use. Its words are field names and common values, the empty
    // string among them.
    static const QSet<QString> common = [] {
        QSet<QString> set;
        for (const char *word :
             {"Enabled", "RunTasksInOrder", "Start", "Expire", "Begin", "LastTriggerEvent", "UnlimitedUse",
              "NumUsesLeft", "NumUsesSet", "ReUseTimeValue", "ReUseTimeUnit", "Days", "Hours", "Minutes", "Seconds",
              "Mode", "Time", "Date", "TriggerMissed", "Day1", "Day2", "Day3", "Day4", "Day5", "Day6", "Day7",
              "ThresholdMark", "ThresholdSide", "TimeValue", "TimeUnit", "Process", "Condition", "OneSuffice", "LastUse",
              "LastExitCode", "LastUseSuccess", "Path", "Args", "WDir", "RetS", "Delay", "WakeUpTime", "ProcessName",
              "true", "false", "0", "1", "2", "-1", ""})
            set.insert(QString::fromLatin1(word));
        return set;
    }();
    // The lookup builds a temporary string. On a hit, the stored entry is returned, so callers
    // share its data; on a miss, the fresh copy is returned.
    const auto it = common.constFind(text.toString());
    return it != common.constEnd() ? *it : text.toString();
}

// The child elements of the current element as a field map. Each field's value is all
// the text inside it, nested elements' text included.
AttributeMap readFields(QXmlStreamReader &xml)
{
    AttributeMap fields;
    while (xml.readNextStartElement()) {
        // Names and values both go through shared. A repeated field name keeps the later value,
        // since inserting an existing key replaces it.
        const QString name = shared(xml.qualifiedName());
        fields.insert(name, shared(XmlElementText::all(xml)));
    }
    return fields;
}

// The children of the current list element whose name is itemTag; others are skipped.
QList<JobDocument::Item> readItems(QXmlStreamReader &xml, QStringView itemTag)
{
    QList<JobDocument::Item> items;
    while (xml.readNextStartElement()) {
        if (xml.qualifiedName() != itemTag) {
            xml.skipCurrentElement();
            continue;
        }
        JobDocument::Item item;
        // A missing Type stays null, so Writer::fields writes no Type attribute for the item,
        // while Type='' round-trips as an empty one.
        item.type = attributeText(xml.attributes(), QLatin1String("Type"));
        item.fields = readFields(xml);
        items.append(std::move(item));
    }
    return items;
}

void readStats(QXmlStreamReader &xml, JobDocument &document)
{
    bool haveLastRun = false;
    bool haveLastResult = false;
    while (xml.readNextStartElement()) {
        // Only the first LastRun and the first LastResult are taken; repeats are skipped.
        if (!haveLastRun && xml.qualifiedName() == QLatin1String("LastRun")) {
            document.lastRun = XmlElementText::all(xml);
            haveLastRun = true;
        } else if (!haveLastResult && xml.qualifiedName() == QLatin1String("LastResult")) {
            document.lastResult = XmlElementText::all(xml);
            haveLastResult = true;
        } else {
            xml.skipCurrentElement();
        }
    }
}

void readJob(QXmlStreamReader &xml, JobDocument &document)
{
    const QXmlStreamAttributes attributes = xml.attributes();
    // name is set only when the attribute exists, but toXml writes Name whether or not hasName is
    // set. oldName is read either way; hasOldName alone decides whether it is written back.
    document.hasName = attributes.hasAttribute(QLatin1String("Name"));
    if (document.hasName)
        document.name = attributeText(attributes, QLatin1String("Name"));
    document.hasOldName = attributes.hasAttribute(QLatin1String("OldName"));
    document.oldName = attributeText(attributes, QLatin1String("OldName"));

    bool haveMain = false;
    bool haveStats = false;
    bool haveTriggers = false;
    bool haveTasks = false;
    // Only the first Main, Stats, TriggerList and TaskList count; a repeated section is skipped
    // whole.
    while (xml.readNextStartElement()) {
        const QStringView tag = xml.qualifiedName();
        if (!haveMain && tag == QLatin1String("Main")) {
            document.main = readFields(xml);
            haveMain = true;
        } else if (!haveStats && tag == QLatin1String("Stats")) {
            readStats(xml, document);
            haveStats = true;
        } else if (!haveTriggers && tag == QLatin1String("TriggerList")) {
            document.triggers = readItems(xml, u"Trigger");
            haveTriggers = true;
        } else if (!haveTasks && tag == QLatin1String("TaskList")) {
            document.tasks = readItems(xml, u"Task");
            haveTasks = true;
        } else {
            xml.skipCurrentElement();
        }
    }
}

// Writes elements one per line, indented by depth, or all in one run.
class Writer
{
public:
    // Writer holds a reference to out, so it must not outlive that string.
    Writer(QString &out, JobDocument::Layout layout) : m_out(out), m_indented(layout == JobDocument::Layout::Indented)
    {
    }

    void open(int depth, QStringView tag)
    {
        indent(depth);
        m_out += u'<';
        m_out += tag;
    }
    // Ends the start tag; an element without content closes at once.
    void endStartTag(bool empty)
    {
        // With Layout::Compact neither indents nor line breaks are added, so the output is one
        // run.
        m_out += empty ? QStringView(u"/>") : QStringView(u">");
        lineBreak();
    }
    void close(int depth, QStringView tag)
    {
        indent(depth);
        m_out += u"</";
        m_out += tag;
        m_out += u'>';
        lineBreak();
    }
    void textElement(int depth, QStringView tag, QStringView text)
    {
        open(depth, tag);
        // An empty text is written as a self-closing element, for example <LastRun/>.
        if (text.isEmpty()) {
            endStartTag(true);
            return;
        }
        m_out += u'>';
        XmlText::appendEscaped(m_out, text);
        m_out += u"</";
        m_out += tag;
        m_out += u'>';
        lineBreak();
    }
    // The element tag holding one element per field; type, when not null, as its Type.
    void fields(int depth, QStringView tag, const AttributeMap &fields, const QString &type = QString())
    {
        open(depth, tag);
        // Null and empty type differ here: only a null type leaves the Type attribute out.
        if (!type.isNull())
            XmlText::appendAttribute(m_out, u"Type", type);
        endStartTag(fields.isEmpty());
        if (fields.isEmpty())
            return;
        // QMap orders its keys by QString::operator<, the ordinal order of the UTF-16 code units.
        for (auto it = fields.cbegin(); it != fields.cend(); ++it)
            textElement(depth + 1, it.key(), it.value());
        close(depth, tag);
    }
    void items(QStringView listTag, QStringView itemTag, const QList<JobDocument::Item> &items)
    {
        // Lists sit at depth 1, their items at depth 2 and the items' fields at depth 3.
        open(1, listTag);
        endStartTag(items.isEmpty());
        if (items.isEmpty())
            return;
        for (const JobDocument::Item &item : items)
            fields(2, itemTag, item.fields, item.type);
        close(1, listTag);
    }

private:
    void indent(int depth)
    {
        if (m_indented)
            XmlText::appendIndent(m_out, depth);
    }
    void lineBreak()
    {
        if (m_indented)
            m_out += u'\n';
    }

    QString &m_out;
    bool m_indented = true;
};

} // namespace

std::optional<JobDocument> JobDocument::parse(const QString &text, QString *error)
{
    // The length is checked before any parsing, so an oversized text costs nothing more.
    if (text.size() > MaxTextLength) {
        if (error)
            *error = QStringLiteral("it is %1 characters long; a job document may have %2")
                         .arg(text.size())
                         .arg(MaxTextLength);
        return std::nullopt;
    }
    // The stream reader below takes any depth in its stride; only the attribute count of an
    // element costs it more than its length.
    if (!XmlLimits::withinLimits(text, std::numeric_limits<int>::max())) {
        if (error)
            *error = QStringLiteral("it holds a document type declaration or an element with more than %1 "
                                    "attributes; a job document has neither")
                         .arg(XmlLimits::MaxAttributes);
        return std::nullopt;
    }
    QXmlStreamReader xml(text);
    // Prefixes are taken as part of the name, as a reader without namespaces would.
    xml.setNamespaceProcessing(false);

    JobDocument document;
    QString root;
    // Only a Job root fills document; any other root is still read through, so a wrong root in
    // malformed text is reported as malformed.
    if (xml.readNextStartElement()) {
        root = xml.qualifiedName().toString();
        if (root == JobTag)
            document = readElement(xml);
    }
    // Whatever the root, the rest of the text must be well-formed too.
    while (!xml.atEnd())
        xml.readNext();
    // Malformed XML is reported ahead of a wrong root, with the reader's line and column.
    if (xml.hasError()) {
        if (error)
            *error = QStringLiteral("not well-formed XML (line %1, column %2: %3)")
                         .arg(xml.lineNumber())
                         .arg(xml.columnNumber())
                         .arg(xml.errorString());
        return std::nullopt;
    }
    // An empty root means no start element was found, for example in empty or blank text.
    if (root != JobTag) {
        if (error)
            *error = root.isEmpty() ? QStringLiteral("not well-formed XML (no element)")
                                    : QStringLiteral("the top element is <%1>, a job document has <Job>").arg(root);
        return std::nullopt;
    }
    // The bounds are checked last, on the parsed values, so the message names the field or item
    // that is too large.
    const QString problem = document.boundsProblem();
    if (!problem.isEmpty()) {
        if (error)
            *error = problem;
        return std::nullopt;
    }
    return document;
}

QString JobDocument::boundsProblem() const
{
    // Returns the first problem: first the field count, then the first field that is too long, in
    // key order.
    const auto fieldsProblem = [](const AttributeMap &fields, const QString &where) -> QString {
        if (fields.size() > MaxFieldsPerItem)
            return QStringLiteral("%1 has %2 fields; at most %3 are allowed").arg(where).arg(fields.size()).arg(MaxFieldsPerItem);
        for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
            if (it.value().size() > MaxFieldLength)
                return QStringLiteral("the field %1 of %2 is %3 characters long; at most %4 are allowed")
                    .arg(it.key(), where)
                    .arg(it.value().size())
                    .arg(MaxFieldLength);
        }
        return {};
    };
    // Both names use the field length bound.
    if (name.size() > MaxFieldLength || oldName.size() > MaxFieldLength)
        return QStringLiteral("the job's name is longer than %1 characters").arg(MaxFieldLength);
    if (triggers.size() > MaxItems || tasks.size() > MaxItems)
        return QStringLiteral("it has %1 triggers and %2 tasks; at most %3 of each are allowed")
            .arg(triggers.size())
            .arg(tasks.size())
            .arg(MaxItems);
    QString problem = fieldsProblem(main, QStringLiteral("Main"));
    // Each loop stops at the first problem, so only one problem is reported, checked in the order
    // Main, triggers, tasks. Items are numbered from 0.
    for (qsizetype i = 0; problem.isEmpty() && i < triggers.size(); ++i)
        problem = fieldsProblem(triggers.at(i).fields, QStringLiteral("trigger %1").arg(i));
    for (qsizetype i = 0; problem.isEmpty() && i < tasks.size(); ++i)
        problem = fieldsProblem(tasks.at(i).fields, QStringLiteral("task %1").arg(i));
    return problem;
}

// The reader stands on a Job start tag and is left at its end tag.
JobDocument JobDocument::readElement(QXmlStreamReader &xml)
{
    JobDocument document;
    readJob(xml, document);
    return document;
}

QString JobDocument::toXml(Layout layout) const
{
    QString out;
    qsizetype fieldCount = main.size();
    for (const Item &item : triggers)
        fieldCount += item.fields.size();
    for (const Item &item : tasks)
        fieldCount += item.fields.size();
    // The size estimate only reserves capacity; it does not change the output.
    out.reserve(256 + name.size() + 64 * (triggers.size() + tasks.size()) + 48 * fieldCount);

    Writer writer(out, layout);
    writer.open(0, u"Job");
    XmlText::appendAttribute(out, u"Name", name);
    // OldName is written only when hasOldName is set, and that can be true even when oldName is
    // empty.
    if (hasOldName)
        XmlText::appendAttribute(out, u"OldName", oldName);
    writer.endStartTag(false);

    writer.fields(1, u"Main", main);

    writer.open(1, u"Stats");
    writer.endStartTag(false);
    // LastRun is always written, self-closing when empty; LastResult is written only when it has
    // text.
    writer.textElement(2, u"LastRun", lastRun);
    if (!lastResult.isEmpty())
        writer.textElement(2, u"LastResult", lastResult);
    writer.close(1, u"Stats");

    writer.items(u"TriggerList", u"Trigger", triggers);
    writer.items(u"TaskList", u"Task", tasks);
    writer.close(0, u"Job");
    return out;
}
