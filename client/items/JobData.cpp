/*
 * Holds one job as plain Qt maps and converts between them and a JobDocument. Reading keeps only
 * non-empty item fields and stores each item's kind under Type. Writing turns every value into
 * document text through textOf and drops fields whose names cannot be XML element names. Item
 * lists are edited in place by index, and out-of-range indices are ignored. fillTree renders a
 * list into a QTreeWidget row by row, taking names and icons from TypeInfo and descriptions from
 * ItemSummary. textOf and truthOf are the shared value rules that ItemFields also uses.
 */
#include "items/JobData.h"

#include "common/ValueEncoding.h"
#include "items/ItemSummary.h"
#include "items/TypeInfo.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QTreeWidget>

namespace {

const QString TypeKey = QStringLiteral("Type");

// Field names become element names. A name that XML cannot carry would make the whole
// document unreadable for the service, so such a field is left out instead.
bool isElementName(QStringView name)
{
    // The first character must be a letter or underscore; later ones may also be digits, combining
    // marks, hyphens or dots. So "2nd" and "a b" are refused.
    if (name.isEmpty())
        return false;
    const QChar first = name.front();
    if (!first.isLetter() && first != QLatin1Char('_'))
        return false;
    for (const QChar c : name.mid(1)) {
        if (!c.isLetterOrNumber() && !c.isMark() && c != QLatin1Char('_') && c != QLatin1Char('-') &&
            c != QLatin1Char('.'))
            return false;
    }
    return true;
}

// An item's fields as the editor holds them. Empty fields carry nothing and are not taken;
// an item without any non-empty field carries nothing worth keeping and is dropped.
QList<QVariantMap> readItems(const QList<JobDocument::Item> &items)
{
    QList<QVariantMap> maps;
    for (const JobDocument::Item &item : items) {
        QVariantMap fields;
        for (auto it = item.fields.cbegin(); it != item.fields.cend(); ++it) {
            if (!it.value().isEmpty())
                fields.insert(it.key(), it.value());
        }
        if (fields.isEmpty())
            continue;
        // Type is inserted after the emptiness check, so it never makes an item count as
        // non-empty. A document field called Type is overwritten by the item's kind.
        fields.insert(TypeKey, item.type);
        maps.append(std::move(fields));
    }
    return maps;
}

AttributeMap writeFields(const QVariantMap &fields, bool skipType)
{
    AttributeMap texts;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        // For items, the kind is written as the item's type and not as a field, so skipType keeps
        // it out of the fields.
        if ((skipType && it.key() == TypeKey) || !isElementName(it.key()))
            continue;
        texts.insert(it.key(), JobData::textOf(it.value()));
    }
    return texts;
}

QList<JobDocument::Item> writeItems(const QList<QVariantMap> &items)
{
    QList<JobDocument::Item> written;
    for (const QVariantMap &item : items)
        written.append({JobData::textOf(item.value(TypeKey)), writeFields(item, true)});
    return written;
}

} // namespace

bool JobData::fromXml(const QString &text)
{
    const std::optional<JobDocument> document = JobDocument::parse(text);
    if (!document)
        return false;
    fromDocument(*document);
    return true;
}

void JobData::fromDocument(const JobDocument &document)
{
    m_name = document.name;
    // Main values are copied as they stand; unlike item fields, empty ones are kept.
    m_main.clear();
    for (auto it = document.main.cbegin(); it != document.main.cend(); ++it)
        m_main.insert(it.key(), it.value());
    m_triggers = readItems(document.triggers);
    m_tasks = readItems(document.tasks);
}

JobDocument JobData::toDocument() const
{
    JobDocument document;
    document.name = m_name;
    document.hasName = true;
    document.main = writeFields(m_main, false);
    document.triggers = writeItems(m_triggers);
    document.tasks = writeItems(m_tasks);
    return document;
}

QString JobData::toXml() const
{
    return toDocument().toXml();
}

QString JobData::toXml(const QString &oldName) const
{
    JobDocument document = toDocument();
    document.hasOldName = true;
    document.oldName = oldName;
    return document.toXml();
}

bool JobData::notifiesOnFailure() const
{
    const QVariant value = m_main.value(QStringLiteral("NotifyOnFailure"));
    // A missing value counts as on; a present one goes through truthOf, so "false" turns it off.
    return !value.isValid() || truthOf(value);
}

QVariantMap JobData::itemAt(ItemList list, int index) const
{
    const QList<QVariantMap> &source = items(list);
    // Returned by value, so changes to the copy reach the list only through replaceAt.
    return index >= 0 && index < source.size() ? source.at(index) : QVariantMap();
}

void JobData::replaceAt(ItemList list, int index, const QVariantMap &map)
{
    QList<QVariantMap> &target = items(list);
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
    // Index 0 has no upper neighbour, so it never moves up.
    if (index > 0 && index < m_tasks.size())
        m_tasks.swapItemsAt(index, index - 1);
}

void JobData::moveTaskDown(int index)
{
    // The bound size() - 1 keeps the last index from moving down; on an empty list the bound is
    // -1, so nothing moves.
    if (index >= 0 && index < m_tasks.size() - 1)
        m_tasks.swapItemsAt(index, index + 1);
}

void JobData::fillTree(ItemList list, QTreeWidget *view) const
{
    // A fresh TypeInfo builds its translated tables again on each call.
    fillTree(list, view, TypeInfo());
}

void JobData::fillTree(ItemList list, QTreeWidget *view, const TypeInfo &catalogue) const
{
    if (!view)
        return;
    // The current row is read before clear() removes the items; it is -1 when nothing is current.
    const int currentRow = view->indexOfTopLevelItem(view->currentItem());
    view->clear();

    // Every item gets its row, also one without a kind: the editor addresses items by row,
    // so skipping one would make edits and removals hit its neighbour.
    QList<QTreeWidgetItem *> rows;
    for (const QVariantMap &item : items(list)) {
        const QString type = item.value(TypeKey).toString();
        // An unknown kind gets an empty entry, so its row shows no name or icon but still keeps
        // its place.
        const TypeEntry entry = list == Triggers ? catalogue.triggerEntry(type) : catalogue.taskEntry(type);
        auto *row = new QTreeWidgetItem;
        // Only an explicit truth shows Enabled; a missing Enabled reads as Disabled.
        row->setText(0, truthOf(item.value(QStringLiteral("Enabled")))
                            ? QCoreApplication::translate("Various", "Enabled")
                            : QCoreApplication::translate("Various", "Disabled"));
        row->setText(1, entry.name);
        row->setIcon(1, TypeInfo::icon(entry.icon));
        const QString summary = list == Triggers ? ItemSummary::trigger(item) : ItemSummary::task(item);
        row->setText(2, summary);
        row->setToolTip(1, summary);
        row->setToolTip(2, summary);
        rows.append(row);
    }
    view->addTopLevelItems(rows);

    // The old row is selected again only if the new list still reaches it.
    if (currentRow >= 0 && currentRow < view->topLevelItemCount())
        view->setCurrentItem(view->topLevelItem(currentRow), 0);
}

QString JobData::textOf(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return ValueEncoding::writeBool(value.toBool());
    case QMetaType::QDateTime:
        // Date-times are converted to local time before writing, so a UTC value is stored as local
        // clock time.
        return ValueEncoding::writeDateTime(value.toDateTime().toLocalTime());
    case QMetaType::QDate:
        return ValueEncoding::writeDate(value.toDate());
    case QMetaType::QTime:
        return ValueEncoding::writeTime(value.toTime());
    default:
        // Integers, strings and other types use QVariant::toString; an invalid value gives an
        // empty text.
        return value.toString();
    }
}

bool JobData::truthOf(const QVariant &value)
{
    // Only strings use the document's truth reading. Other types use QVariant::toBool, which makes
    // an invalid value false.
    if (value.typeId() == QMetaType::QString)
        return ValueEncoding::readBool(value.toString());
    return value.toBool();
}
