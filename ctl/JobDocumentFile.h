#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QString>
#include <QStringList>

#include <optional>

// A job document as a user hands it over in a file: UTF-8 text, a byte-order mark
// allowed, with a Job element at the top. Checked here so that the service is never
// sent something it would silently drop.
class JobDocumentFile
{
public:
    static constexpr qint64 MaxFileSize = 8 * 1024 * 1024;

    // "-" reads standard input. Nothing, with error set, when the file cannot be read,
    // is no UTF-8 text, is not well-formed XML or holds no Job element at the top.
    static std::optional<JobDocumentFile> read(const QString &path, QString *error);
    static std::optional<JobDocumentFile> fromText(const QString &text, QString *error);

    // As the service reads it: "Unknown Job Name" when the attribute is missing.
    QString name() const;
    bool hasName() const;
    QString oldName() const;
    bool hasOldName() const;

    // "Create" without OldName; "Replace" with oldName as OldName.
    QString createRequest() const;
    QString replaceRequest(const QString &oldName) const;

    QStringList triggerKinds() const { return kinds(job(), QStringLiteral("TriggerList"), QStringLiteral("Trigger")); }
    QStringList taskKinds() const { return kinds(job(), QStringLiteral("TaskList"), QStringLiteral("Task")); }
    // The Type of every item element of a job's list, in order.
    static QStringList kinds(const QDomElement &job, const QString &list, const QString &item);

private:
    QDomElement job() const { return m_document.documentElement(); }
    QString requestText(const QString &type, const std::optional<QString> &oldName) const;

    QDomDocument m_document;
};
