#include "protocol/JobDocument.h"

#include "protocol/XmlLimits.h"
#include "protocol/XmlText.h"

#include <QSet>
#include <QXmlStreamReader>

#include <limits>

namespace {

const QString JobTag = QStringLiteral("Job");

// All the text inside the current element, nested elements' text included, up to its
// end. QXmlStreamReader::readElementText() recurses once per nesting level, so a
// document nested deep enough would overflow the stack; this loop only counts.
QString readText(QXmlStreamReader &xml)
{
    QString text;
    qsizetype depth = 1;
    while (depth > 0) {
        switch (xml.readNext()) {
        case QXmlStreamReader::Characters:
        case QXmlStreamReader::EntityReference:
            text += xml.text();
            break;
        case QXmlStreamReader::StartElement:
            ++depth;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Invalid:
            return text;
        default:
            break;
        }
    }
    return text;
}

// The child elements of the current element as a field map. Each field's value is all
// the text inside it, nested elements' text included.
// Thousands of triggers and tasks hold the same few field names and values; sharing one
// copy of each keeps a large service small. Only this fixed set is shared, so no input
// can make it grow.
QString shared(QStringView text)
{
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
    const auto it = common.constFind(text.toString());
    return it != common.constEnd() ? *it : text.toString();
}

AttributeMap readFields(QXmlStreamReader &xml)
{
    AttributeMap fields;
    while (xml.readNextStartElement()) {
        const QString name = shared(xml.qualifiedName());
        fields.insert(name, shared(readText(xml)));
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
        item.type = xml.attributes().value(QLatin1String("Type")).toString();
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
        if (!haveLastRun && xml.qualifiedName() == QLatin1String("LastRun")) {
            document.lastRun = readText(xml);
            haveLastRun = true;
        } else if (!haveLastResult && xml.qualifiedName() == QLatin1String("LastResult")) {
            document.lastResult = readText(xml);
            haveLastResult = true;
        } else {
            xml.skipCurrentElement();
        }
    }
}

void readJob(QXmlStreamReader &xml, JobDocument &document)
{
    const QXmlStreamAttributes attributes = xml.attributes();
    if (attributes.hasAttribute(QLatin1String("Name")))
        document.name = attributes.value(QLatin1String("Name")).toString();
    document.hasOldName = attributes.hasAttribute(QLatin1String("OldName"));
    document.oldName = attributes.value(QLatin1String("OldName")).toString();

    bool haveMain = false;
    bool haveStats = false;
    bool haveTriggers = false;
    bool haveTasks = false;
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

void appendItems(QString &out, QStringView listTag, QStringView itemTag, const QList<JobDocument::Item> &items)
{
    XmlText::appendIndent(out, 1);
    out += u'<';
    out += listTag;
    if (items.isEmpty()) {
        out += u"/>\n";
        return;
    }
    out += u">\n";
    for (const JobDocument::Item &item : items) {
        XmlText::appendIndent(out, 2);
        out += u'<';
        out += itemTag;
        XmlText::appendAttribute(out, u"Type", item.type);
        if (item.fields.isEmpty()) {
            out += u"/>\n";
            continue;
        }
        out += u">\n";
        // QMap orders its keys by QString::operator<, the ordinal order of the UTF-16 code units.
        for (auto it = item.fields.cbegin(); it != item.fields.cend(); ++it)
            XmlText::appendTextElement(out, 3, it.key(), it.value());
        XmlText::appendIndent(out, 2);
        out += u"</";
        out += itemTag;
        out += u">\n";
    }
    XmlText::appendIndent(out, 1);
    out += u"</";
    out += listTag;
    out += u">\n";
}

} // namespace

std::optional<JobDocument> JobDocument::parse(const QString &text)
{
    // The stream reader below takes any depth in its stride; only the attribute count of an
    // element costs it more than its length.
    if (!XmlLimits::withinLimits(text, std::numeric_limits<int>::max()))
        return std::nullopt;
    QXmlStreamReader xml(text);
    // Prefixes are taken as part of the name, as a reader without namespaces would.
    xml.setNamespaceProcessing(false);

    JobDocument document;
    bool isJob = false;
    if (xml.readNextStartElement() && xml.qualifiedName() == JobTag) {
        isJob = true;
        readJob(xml, document);
    }
    // Whatever the root, the rest of the text must be well-formed too.
    while (!xml.atEnd())
        xml.readNext();
    if (xml.hasError() || !isJob)
        return std::nullopt;
    return document;
}

QString JobDocument::toXml() const
{
    QString out;
    qsizetype fieldCount = 0;
    for (const Item &item : triggers)
        fieldCount += item.fields.size();
    for (const Item &item : tasks)
        fieldCount += item.fields.size();
    out.reserve(256 + name.size() + 64 * (triggers.size() + tasks.size()) + 48 * fieldCount);

    out += u"<Job";
    XmlText::appendAttribute(out, u"Name", name);
    out += u">\n";

    out += u" <Main>\n";
    XmlText::appendTextElement(out, 2, u"Enabled", main.value(QStringLiteral("Enabled")));
    XmlText::appendTextElement(out, 2, u"RunTasksInOrder", main.value(QStringLiteral("RunTasksInOrder")));
    out += u" </Main>\n";

    out += u" <Stats>\n";
    XmlText::appendTextElement(out, 2, u"LastRun", lastRun);
    out += u" </Stats>\n";

    appendItems(out, u"TriggerList", u"Trigger", triggers);
    appendItems(out, u"TaskList", u"Task", tasks);
    out += u"</Job>\n";
    return out;
}
