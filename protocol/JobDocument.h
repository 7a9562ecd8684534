#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

using AttributeMap = QMap<QString, QString>;

// The text of one job as read from or written to a job document, before any of it is
// turned into triggers and tasks. Reading checks the whole text first, so a document
// that is not well-formed is rejected as a whole and nothing of it is used.
class JobDocument
{
public:
    struct Item
    {
        QString type;        // the Type attribute; empty when missing
        AttributeMap fields; // field name to text; a repeated name keeps the last value
    };

    static QString defaultName() { return QStringLiteral("Unknown Job Name"); }

    QString name = defaultName();
    bool hasOldName = false;
    QString oldName;
    AttributeMap main;    // every child of the first Main
    QString lastRun;      // first LastRun of the first Stats
    QString lastResult;   // first LastResult of the first Stats
    QList<Item> triggers; // the Trigger children of the first TriggerList, in document order
    QList<Item> tasks;    // the Task children of the first TaskList, in document order

    // Nothing when the text is not well-formed XML, its root element is not Job, or its shape
    // goes beyond XmlLimits.
    static std::optional<JobDocument> parse(const QString &text);

    // The document with one blank of indentation per level, no XML declaration. Main
    // holds only Enabled and RunTasksInOrder, Stats only LastRun, fields in ascending
    // ordinal order of their names. OldName and LastResult are never written.
    QString toXml() const;
};
