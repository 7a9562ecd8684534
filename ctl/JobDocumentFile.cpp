/*
 * Loads a job document from a path or from standard input. readText produces UTF-8 text with a
 * size limit and without a byte-order mark; fromText parses it into a JobDocument and keeps the
 * original text beside it; read joins the two and prefixes parse errors with the file's display
 * name. check judges the kept text, while the request builders send the parsed document.
 */
#include "ctl/JobDocumentFile.h"

#include "ctl/InputFile.h"
#include "protocol/RequestBuilder.h"

#include <QFile>
#include <QStringDecoder>

std::optional<QString> JobDocumentFile::readText(const QString &path, QString *error)
{
    QFile file;
    if (!InputFile::open(file, path)) {
        *error = QStringLiteral("cannot read %1: %2").arg(displayName(path), file.errorString());
        return std::nullopt;
    }
    // Reading one byte past the limit lets a file of exactly MaxFileSize pass, while a larger one
    // is detected without being read in full.
    QByteArray bytes = file.read(MaxFileSize + 1);
    if (bytes.size() > MaxFileSize) {
        *error = QStringLiteral("%1 is larger than %2 MiB; no job document is that large")
                     .arg(displayName(path))
                     .arg(MaxFileSize / (1024 * 1024));
        return std::nullopt;
    }
    // The byte-order mark is removed before decoding so it does not become a leading character of
    // the text.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    // A stateless decoder treats the buffer as complete, so hasError also catches a sequence that
    // is cut off at the end.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        *error = QStringLiteral("%1 is not UTF-8 text").arg(displayName(path));
        return std::nullopt;
    }
    return text;
}

QString JobDocumentFile::displayName(const QString &path)
{
    return path == QLatin1String("-") ? QStringLiteral("(standard input)") : path;
}

std::optional<JobDocumentFile> JobDocumentFile::read(const QString &path, QString *error)
{
    const std::optional<QString> text = readText(path, error);
    if (!text)
        return std::nullopt;
    QString why;
    std::optional<JobDocumentFile> document = fromText(*text, &why);
    if (!document)
        *error = displayName(path) + QLatin1String(": ") + why;
    return document;
}

std::optional<JobDocumentFile> JobDocumentFile::fromText(const QString &text, QString *error)
{
    std::optional<JobDocument> document = JobDocument::parse(text, error);
    if (!document)
        return std::nullopt;
    JobDocumentFile file;
    file.m_document = std::move(*document);
    file.m_text = text;
    return file;
}

QString JobDocumentFile::createRequest() const
{
    return RequestBuilder::create(m_document);
}

QString JobDocumentFile::replaceRequest(const QString &oldName) const
{
    return RequestBuilder::replace(m_document, oldName);
}

QStringList JobDocumentFile::kinds(const QList<JobDocument::Item> &items)
{
    QStringList types;
    for (const JobDocument::Item &item : items)
        types.append(item.type);
    return types;
}

JobDocumentCheck::Report JobDocumentFile::check() const
{
    JobDocumentCheck::Options options;
    // The check is judged at the current time, and program paths are looked up on this machine.
    options.now = QDateTime::currentDateTime();
    options.programExists = &JobDocumentCheck::existsOnThisMachine;
    return JobDocumentCheck::check(m_text, options);
}
