#pragma once

#include "protocol/JobDocument.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

class QTreeWidget;
class TypeInfo;

// The client's copy of one job while the user edits it: read from the job document the
// service sends, changed by the editor and the trigger and task dialogs, and written back
// as a job document for a Create or Replace request.
//
// Triggers and tasks are attribute maps: field name to value, the kind under "Type".
class JobData
{
public:
    enum ItemList { Triggers, Tasks };

    // Replaces the whole content with the job document in text. False, and nothing
    // changed, when the text is not well-formed XML or its root is not a "Job" element.
    bool fromXml(const QString &text);
    void fromDocument(const JobDocument &document);
    // Fields whose names XML cannot carry are left out.
    JobDocument toDocument() const;
    // The job document, indented by one blank per level.
    QString toXml() const;
    // The same with the Job element's "OldName" attribute, for a Replace request.
    QString toXml(const QString &oldName) const;

    const QString &name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }

    const QVariantMap &main() const { return m_main; }
    void setMainValue(const QString &key, const QVariant &value) { m_main.insert(key, value); }
    void removeMainValue(const QString &key) { m_main.remove(key); }
    // Whether the user wants to hear when a use fails: NotifyOnFailure, on when missing.
    bool notifiesOnFailure() const;

    const QList<QVariantMap> &triggers() const { return m_triggers; }
    const QList<QVariantMap> &tasks() const { return m_tasks; }
    int count(ItemList list) const { return int(items(list).size()); }

    void addTrigger(const QVariantMap &map) { m_triggers.append(map); }
    void addTask(const QVariantMap &map) { m_tasks.append(map); }

    // A copy of the map at index; an empty map when index is outside the list.
    QVariantMap itemAt(ItemList list, int index) const;
    // Indices outside the list change nothing.
    void replaceAt(ItemList list, int index, const QVariantMap &map);
    void removeTrigger(int index);
    void removeTask(int index);
    // Swap the task with its neighbour; nothing happens at the ends of the list.
    void moveTaskUp(int index);
    void moveTaskDown(int index);

    // Shows the list in one of the editor's trees: status in column 0, the kind's name and
    // icon in column 1. Row i always shows item i, so the editor can address items by row.
    // The current row stays current when it still exists.
    void fillTree(ItemList list, QTreeWidget *view) const;
    void fillTree(ItemList list, QTreeWidget *view, const TypeInfo &catalogue) const;

    // The text a value takes in a job document: numbers in decimal, truth values as
    // "true"/"false", dates and times in the document's ISO forms.
    static QString textOf(const QVariant &value);
    // Truth of a loaded text ("", "0" and "false" in any case are false) or of any other value.
    static bool truthOf(const QVariant &value);

private:
    const QList<QVariantMap> &items(ItemList list) const { return list == Triggers ? m_triggers : m_tasks; }
    QList<QVariantMap> &items(ItemList list) { return list == Triggers ? m_triggers : m_tasks; }

    QString m_name;
    QVariantMap m_main;
    QList<QVariantMap> m_triggers;
    QList<QVariantMap> m_tasks;
};
