#pragma once

#include "protocol/JobDocument.h"
#include "protocol/JobDocumentCheck.h"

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
    // The text of the file, whatever it holds; nothing, with error set, when the file cannot
    // be read or is no UTF-8 text.
    static std::optional<QString> readText(const QString &path, QString *error);
    // How messages name the file: standard input for "-".
    static QString displayName(const QString &path);

    // As the service reads it: "Unknown Job Name" when the attribute is missing.
    QString name() const { return m_document.name; }
    const JobDocument &document() const { return m_document; }
    bool hasName() const { return m_document.hasName; }
    QString oldName() const { return m_document.oldName; }
    bool hasOldName() const { return m_document.hasOldName; }

    // "Create" without OldName; "Replace" with oldName as OldName.
    QString createRequest() const;
    QString replaceRequest(const QString &oldName) const;

    QStringList triggerKinds() const { return kinds(m_document.triggers); }
    QStringList taskKinds() const { return kinds(m_document.tasks); }
    // What the service would make of the text, judged for this machine and this moment:
    // it is where the job is most often created.
    JobDocumentCheck::Report check() const;
    // The Type of every item, in order; empty where an item has none.
    static QStringList kinds(const QList<JobDocument::Item> &items);

private:
    JobDocument m_document;
    QString m_text;
};
