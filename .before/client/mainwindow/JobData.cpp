/*
 * Reads and writes one job document: a "Job" element with a "Name" attribute, a "Main" element of
 * plain fields, and "TriggerList" and "TaskList" elements whose items are field maps that keep
 * their kind under "Type". fromXml parses into a fresh object and replaces *this only when the
 * whole text is well-formed, so a failed read leaves the current job as it was. The editor works
 * on the trigger and task lists by row index: each method that takes an index ignores one out of
 * range, and fillTree shows one row per item so rows and indices stay aligned. The write side
 * builds the text by hand, and textOf and truthOf turn field values to and from their text form.
 */
#include "mainwindow/JobData.h"

#include "common/ValueEncoding.h"
#include "common/XmlEscape.h"
#include "mainwindow/TypeInfo.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QTreeWidget>
#include <QXmlStreamReader>

namespace {

// Used as the attribute name on items and as the map key their kind is kept under; items write it
// as an attribute, while in "Main" a field of this name is written as an element.
const QString TypeKey = QStringLiteral("Type");

// The child elements of the current element as field name to text, in document order so
// that a later element of the same name wins. Empty fields are left out when asked to.
QVariantMap readFields(QXmlStreamReader &xml, bool skipEmpty)
{
    QVariantMap fields;
    while (xml.readNextStartElement()) {
        const QString name = xml.qualifiedName().toString();
        // IncludeChildElements joins the text of nested elements, so a field holding child
        // elements keeps only their text and loses their markup.
        const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
        if (skipEmpty && text.isEmpty())
            continue;
        // QVariantMap replaces on insert, which is why a later element of the same name wins;
        // being sorted by key, it also means fields are written back in name order, not document
        // order.
        fields.insert(name, text);
    }
    return fields;
}

// Items of a list element. An item without any non-empty field carries nothing worth
// keeping and is dropped.
QList<QVariantMap> readItems(QXmlStreamReader &xml, QLatin1StringView itemTag)
{
    QList<QVariantMap> items;
    while (xml.readNextStartElement()) {
        // Anything in the list that is not an item is skipped with all its children.
        if (xml.qualifiedName() != itemTag) {
            xml.skipCurrentElement();
            continue;
        }
        const QXmlStreamAttributes attributes = xml.attributes();
        const QString type = attributes.hasAttribute(TypeKey) ? attributes.value(TypeKey).toString() : QString();
        QVariantMap fields = readFields(xml, true);
        // The check runs before the kind is added, so an item with a "Type" attribute but only
        // empty fields is still dropped.
        if (fields.isEmpty())
            continue;
        // Overwrites any child element named "Type", so the attribute always wins; a missing
        // attribute stores a null string.
        fields.insert(TypeKey, type);
        items.append(std::move(fields));
    }
    return items;
}

// Field names become element names. A name that XML cannot carry would make the whole
// document unreadable for the service, so such a field is left out instead.
bool isElementName(QStringView name)
{
    if (name.isEmpty())
        return false;
    const QChar first = name.front();
    if (!first.isLetter() && first != QLatin1Char('_'))
        return false;
    // For example "9lives" fails on its first character and "run.at-2" passes; ':' is not allowed,
    // so a field read with a prefix such as "a:b" is not written back.
    for (const QChar c : name.mid(1)) {
        if (!c.isLetterOrNumber() && !c.isMark() && c != QLatin1Char('_') && c != QLatin1Char('-') &&
            c != QLatin1Char('.'))
            return false;
    }
    return true;
}

void appendIndent(QString &out, int depth)
{
    // One space per level: "Main" fields sit at depth 2 and item fields at depth 3.
    out.append(QString(depth, QLatin1Char(' ')));
}

void appendAttribute(QString &out, QLatin1StringView name, const QString &value)
{
    out += QLatin1Char(' ');
    out += name;
    out += QLatin1String("=\"");
    out += XmlEscape::escape(value);
    out += QLatin1Char('"');
}

void appendFields(QString &out, int depth, const QVariantMap &fields, bool skipType)
{
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        if ((skipType && it.key() == TypeKey) || !isElementName(it.key()))
            continue;
        const QString text = JobData::textOf(it.value());
        appendIndent(out, depth);
        out += QLatin1Char('<');
        out += it.key();
        // An empty value becomes a self-closing element; "Main" reads it back as an empty field,
        // while items skip empty fields when read, so there it disappears on the next read.
        if (text.isEmpty()) {
            out += QLatin1String("/>\n");
            continue;
        }
        out += QLatin1Char('>');
        out += XmlEscape::escape(text);
        out += QLatin1String("</");
        out += it.key();
        out += QLatin1String(">\n");
    }
}

void appendItems(QString &out, QLatin1StringView listTag, QLatin1StringView itemTag, const QList<QVariantMap> &items)
{
    out += QLatin1String(" <");
    out += listTag;
    // An empty list is still written, as "<TriggerList/>" or "<TaskList/>".
    if (items.isEmpty()) {
        out += QLatin1String("/>\n");
        return;
    }
    out += QLatin1String(">\n");
    for (const QVariantMap &item : items) {
        out += QLatin1String("  <");
        out += itemTag;
        // Every item gets a "Type" attribute, written as Type="" when the kind is empty.
        appendAttribute(out, QLatin1String("Type"), JobData::textOf(item.value(TypeKey)));
        out += QLatin1String(">\n");
        appendFields(out, 3, item, true);
        out += QLatin1String("  </");
        out += itemTag;
        out += QLatin1String(">\n");
    }
    out += QLatin1String(" </");
    out += listTag;
    out += QLatin1String(">\n");
}

} // namespace

bool JobData::fromXml(const QString &text)
{
    QXmlStreamReader xml(text);
    // Prefixes are part of the name, as the service reads them.
    xml.setNamespaceProcessing(false);
    // readNextStartElement passes over any prolog; the first element must be "Job" or nothing is
    // read.
    if (!xml.readNextStartElement() || xml.qualifiedName() != QLatin1String("Job"))
        return false;

    JobData job;
    const QXmlStreamAttributes attributes = xml.attributes();
    job.m_name = attributes.hasAttribute(QLatin1String("Name")) ? attributes.value(QLatin1String("Name")).toString()
                                                                : QStringLiteral("Unknown!");
    // Only the first "Main", "TriggerList" and "TaskList" are read; repeats are skipped, and a
    // section that is absent stays empty.
    bool haveMain = false;
    bool haveTriggers = false;
    bool haveTasks = false;
    while (xml.readNextStartElement()) {
        const QStringView tag = xml.qualifiedName();
        if (!haveMain && tag == QLatin1String("Main")) {
            job.m_main = readFields(xml, false);
            haveMain = true;
        } else if (!haveTriggers && tag == QLatin1String("TriggerList")) {
            job.m_triggers = readItems(xml, QLatin1String("Trigger"));
            haveTriggers = true;
        } else if (!haveTasks && tag == QLatin1String("TaskList")) {
            job.m_tasks = readItems(xml, QLatin1String("Task"));
            haveTasks = true;
        } else {
            xml.skipCurrentElement();
        }
    }
    // Half a document is no document: whatever follows must be well-formed too.
    while (!xml.atEnd())
        xml.readNext();
    // hasError covers malformed text anywhere, also after the parts already read, and nothing of
    // the job is kept then.
    if (xml.hasError())
        return false;
    *this = std::move(job);
    return true;
}

QString JobData::toXml() const
{
    return write(nullptr);
}

QString JobData::toXml(const QString &oldName) const
{
    return write(&oldName);
}

// oldName, when given, is added as an "OldName" attribute next to "Name".
QString JobData::write(const QString *oldName) const
{
    QString out;
    out += QLatin1String("<Job");
    appendAttribute(out, QLatin1String("Name"), m_name);
    if (oldName)
        appendAttribute(out, QLatin1String("OldName"), *oldName);
    out += QLatin1String(">\n");

    // "Main" is written with its "Type" field, if any, since only items skip it.
    if (m_main.isEmpty()) {
        out += QLatin1String(" <Main/>\n");
    } else {
        out += QLatin1String(" <Main>\n");
        appendFields(out, 2, m_main, false);
        out += QLatin1String(" </Main>\n");
    }
    appendItems(out, QLatin1String("TriggerList"), QLatin1String("Trigger"), m_triggers);
    appendItems(out, QLatin1String("TaskList"), QLatin1String("Task"), m_tasks);
    out += QLatin1String("</Job>\n");
    return out;
}

QVariantMap JobData::itemAt(ItemList list, int index) const
{
    const QList<QVariantMap> &source = items(list);
    // An index out of range yields an empty map, which a caller cannot tell from an item with no
    // fields.
    return index >= 0 && index < source.size() ? source.at(index) : QVariantMap();
}

void JobData::replaceAt(ItemList list, int index, const QVariantMap &map)
{
    QList<QVariantMap> &target = items(list);
    // An index out of range changes nothing, without any sign to the caller.
    if (index >= 0 && index < target.size())
        target[index] = map;
}

void JobData::removeTrigger(int index)
{
    if (index >= 0 && index < m_triggers.size())
        m_triggers.removeAt(index);
}

void JobData::removeTask(int index)
{
    if (index >= 0 && index < m_tasks.size())
        m_tasks.removeAt(index);
}

void JobData::moveTaskUp(int index)
{
    // Row 0 cannot move up, so the lower bound is 1.
    if (index > 0 && index < m_tasks.size())
        m_tasks.swapItemsAt(index, index - 1);
}

void JobData::moveTaskDown(int index)
{
    // On an empty list size() - 1 is -1 and the signed comparison fails, so nothing moves.
    if (index >= 0 && index < m_tasks.size() - 1)
        m_tasks.swapItemsAt(index, index + 1);
}

void JobData::fillTree(ItemList list, QTreeWidget *view) const
{
    fillTree(list, view, TypeInfo());
}

void JobData::fillTree(ItemList list, QTreeWidget *view, const TypeInfo &catalogue) const
{
    if (!view)
        return;
    // The current row is taken before clear() deletes the items; it is -1 when nothing is current.
    const int currentRow = view->indexOfTopLevelItem(view->currentItem());
    view->clear();

    // Every item gets its row, also one without a kind: the editor addresses items by row,
    // so skipping one would make edits and removals hit its neighbour.
    QList<QTreeWidgetItem *> rows;
    for (const QVariantMap &item : items(list)) {
        const QString type = item.value(TypeKey).toString();
        const TypeEntry entry = list == Triggers ? catalogue.triggerEntry(type) : catalogue.taskEntry(type);
        auto *row = new QTreeWidgetItem;
        // "Enabled" may hold a bool or text from the document; truthOf reads either.
        row->setText(0, truthOf(item.value(QStringLiteral("Enabled")))
                            ? QCoreApplication::translate("Various", "Enabled")
                            : QCoreApplication::translate("Various", "Disabled"));
        row->setText(1, entry.name);
        row->setIcon(1, TypeInfo::icon(entry.icon));
        rows.append(row);
    }
    view->addTopLevelItems(rows);

    // Selection is restored by row number, so after a removal the row that moved into that place
    // is selected, and past the end nothing is.
    if (currentRow >= 0 && currentRow < view->topLevelItemCount())
        view->setCurrentItem(view->topLevelItem(currentRow), 0);
}

QString JobData::textOf(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return ValueEncoding::writeBool(value.toBool());
    case QMetaType::QDateTime:
        // The value is turned to local time first because the written text carries no zone.
        return ValueEncoding::writeDateTime(value.toDateTime().toLocalTime());
    case QMetaType::QDate:
        return ValueEncoding::writeDate(value.toDate());
    case QMetaType::QTime:
        return ValueEncoding::writeTime(value.toTime());
    default:
        // Every other type, numbers included, uses QVariant's own text conversion.
        return value.toString();
    }
}

bool JobData::truthOf(const QVariant &value)
{
    // Text goes through readBool, so " FALSE ", "0" and blanks are false and "yes" is true; other
    // types use QVariant::toBool.
    if (value.typeId() == QMetaType::QString)
        return ValueEncoding::readBool(value.toString());
    return value.toBool();
}
