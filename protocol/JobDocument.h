#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

class QXmlStreamReader;

using AttributeMap = QMap<QString, QString>;

// The text of one job as read from or written to a job document, before any of it is
// turned into triggers and tasks: the one model of the document for the service, which
// keeps it in files and sends it in "Edit" answers, and for the clients, which send it
// in "Create" and "Replace" requests. Reading checks the whole text first, so a document
// that is not well-formed is rejected as a whole and nothing of it is used.
class JobDocument
{
public:
    struct Item
    {
        QString type;        // the Type attribute; a null string when it is missing
        AttributeMap fields; // field name to text; a repeated name keeps the last value
    };

    enum class Layout {
        // One blank of indentation per level and a line break after each element: files
        // and "Edit" answers.
        Indented,
        // No blanks and no line breaks between elements: inside a request.
        Compact,
    };

    // Bounds on one job, far above any real job, so that no job can make the service's
    // memory, its files or its answers grow without end: a job list answer must fit the
    // frame every client accepts.
    static constexpr qsizetype MaxTextLength = 4 * 1024 * 1024;
    static constexpr qsizetype MaxItems = 10000;       // triggers, and tasks, each
    static constexpr qsizetype MaxFieldsPerItem = 256; // in Main and in each trigger or task
    static constexpr qsizetype MaxFieldLength = 64 * 1024;

    // What a job without a Name attribute is called. The service has always read it so,
    // and the files it keeps and the clients it answers rely on it; every reader takes it.
    static QString defaultName() { return QStringLiteral("Unknown Job Name"); }

    QString name = defaultName();
    bool hasName = false; // read: the Job element had a Name attribute
    // OldName: the job a "Replace" request replaces. Written only when hasOldName.
    bool hasOldName = false;
    QString oldName;
    AttributeMap main;    // every child of the first Main
    QString lastRun;      // first LastRun of the first Stats
    QString lastResult;   // first LastResult of the first Stats; written only when not empty
    QList<Item> triggers; // the Trigger children of the first TriggerList, in document order
    QList<Item> tasks;    // the Task children of the first TaskList, in document order

    // Nothing when the text is not well-formed XML, its root element is not Job, its shape
    // goes beyond XmlLimits or the job beyond the bounds above. error, when given, then says
    // which and where.
    static std::optional<JobDocument> parse(const QString &text, QString *error = nullptr);
    // The Job element a reader stands on (at its start tag) inside a larger message, read up
    // to its end tag; whether the message is well-formed is the caller's to check.
    static JobDocument readElement(QXmlStreamReader &xml);

    // No XML declaration; Main and every field in ascending ordinal order of their names
    // (upper-case letters before lower-case ones); Stats with LastRun, empty when the job
    // never ran. Names of fields are written as they are, so they must be XML names, as
    // every name a reader found is.
    QString toXml(Layout layout = Layout::Indented) const;

    // Empty when the job keeps within the bounds above; otherwise what goes beyond them.
    QString boundsProblem() const;
};
