#include "ctl/JobDocumentFile.h"

#include "ctl/InputFile.h"

#include <QFile>
#include <QStringDecoder>
#include <QTextStream>

std::optional<JobDocumentFile> JobDocumentFile::read(const QString &path, QString *error)
{
    QFile file;
    if (!InputFile::open(file, path)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    QByteArray bytes = file.read(MaxFileSize + 1);
    if (bytes.size() > MaxFileSize) {
        *error = QStringLiteral("%1 is larger than %2 MiB; no job document is that large")
                     .arg(path)
                     .arg(MaxFileSize / (1024 * 1024));
        return std::nullopt;
    }
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        *error = QStringLiteral("%1 is not UTF-8 text").arg(path);
        return std::nullopt;
    }
    QString why;
    std::optional<JobDocumentFile> document = fromText(text, &why);
    if (!document)
        *error = path + QLatin1String(": ") + why;
    return document;
}

std::optional<JobDocumentFile> JobDocumentFile::fromText(const QString &text, QString *error)
{
    JobDocumentFile file;
    QString message;
    int line = 0;
    int column = 0;
    if (!file.m_document.setContent(text, &message, &line, &column)) {
        *error = QStringLiteral("not well-formed XML (line %1, column %2: %3)").arg(line).arg(column).arg(message);
        return std::nullopt;
    }
    const QString root = file.job().tagName();
    if (root != QLatin1String("Job")) {
        *error = QStringLiteral("the top element is <%1>, a job document has <Job>").arg(root);
        return std::nullopt;
    }
    return file;
}

QString JobDocumentFile::name() const
{
    return hasName() ? job().attribute(QStringLiteral("Name")) : QStringLiteral("Unknown Job Name");
}

bool JobDocumentFile::hasName() const
{
    return job().hasAttribute(QStringLiteral("Name"));
}

QString JobDocumentFile::oldName() const
{
    return job().attribute(QStringLiteral("OldName"));
}

bool JobDocumentFile::hasOldName() const
{
    return job().hasAttribute(QStringLiteral("OldName"));
}

QString JobDocumentFile::createRequest() const
{
    return requestText(QStringLiteral("Create"), std::nullopt);
}

QString JobDocumentFile::replaceRequest(const QString &oldName) const
{
    return requestText(QStringLiteral("Replace"), oldName);
}

QString JobDocumentFile::requestText(const QString &type, const std::optional<QString> &oldName) const
{
    QDomElement copy = job().cloneNode(true).toElement();
    if (oldName)
        copy.setAttribute(QStringLiteral("OldName"), *oldName);
    else
        copy.removeAttribute(QStringLiteral("OldName"));
    QString text;
    QTextStream stream(&text);
    stream << "<Request Type='" << type << "'>";
    copy.save(stream, -1);
    stream << "</Request>";
    stream.flush();
    return text;
}

QStringList JobDocumentFile::kinds(const QDomElement &job, const QString &list, const QString &item)
{
    QStringList types;
    const QDomElement listElement = job.firstChildElement(list);
    for (QDomElement element = listElement.firstChildElement(item); !element.isNull();
         element = element.nextSiblingElement(item))
        types.append(element.attribute(QStringLiteral("Type")));
    return types;
}
