/*
 * Saves and restores the job editor's unsaved job as a Draft element that wraps a job document,
 * with the server and save time as attributes. write goes through QSaveFile and sets owner-only
 * permissions before any content is written. read checks that the file exists, its size and the
 * document limits. parse then takes the first Job element, copies it out and hands it to
 * JobDocument::parse, so a draft obeys the same bounds as a document from the service.
 */
#include "items/JobDraft.h"

#include "protocol/XmlElementCopy.h"
#include "protocol/XmlLimits.h"
#include "protocol/XmlText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QXmlStreamReader>

#include <sys/stat.h>

namespace {

// A job at its bounds and the few attributes around it.
constexpr qint64 MaxFileBytes = JobDocument::MaxTextLength * 3 + 64 * 1024;

// Returns false, so a caller can record the reason and fail in one return statement.
bool fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

} // namespace

QString JobDraft::defaultPath()
{
    return QFileInfo(QSettings().fileName()).absolutePath() + QStringLiteral("/VestrelPro-draft.xml");
}

QString JobDraft::toXml() const
{
    QString text = QStringLiteral("<Draft");
    XmlText::appendAttribute(text, u"Server", server);
    XmlText::appendDateTimeAttribute(text, u"Saved", saved);
    text += QStringLiteral(">\n");
    text += job.toXml(JobDocument::Layout::Indented);
    text += QStringLiteral("</Draft>\n");
    return text;
}

bool JobDraft::write(const QString &path, QString *error) const
{
    // A failure to create the directory shows up as the open error below.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(error, file.errorString());
    // Before the first byte: the changes may hold paths and arguments that are nobody else's.
    if (::fchmod(file.handle(), S_IRUSR | S_IWUSR) != 0)
        return fail(error, QStringLiteral("cannot restrict the file's mode"));
    const QByteArray bytes = toXml().toUtf8();
    if (file.write(bytes) != bytes.size())
        return fail(error, file.errorString());
    // Nothing replaces the path unless commit succeeds; on any earlier return the temporary file
    // is discarded.
    if (!file.commit())
        return fail(error, file.errorString());
    return true;
}

std::optional<JobDraft> JobDraft::read(const QString &path, QString *error)
{
    if (error)
        error->clear();
    QFile file(path);
    // A missing file is no error: error stays empty.
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly)) {
        fail(error, file.errorString());
        return std::nullopt;
    }
    if (file.size() > MaxFileBytes) {
        fail(error, QStringLiteral("the file is larger than any job"));
        return std::nullopt;
    }
    // Reads at most one byte past the limit, even if the file grew after the size check.
    return parse(QString::fromUtf8(file.read(MaxFileBytes + 1)), error);
}

std::optional<JobDraft> JobDraft::parse(const QString &text, QString *error)
{
    if (!XmlLimits::withinLimits(text)) {
        fail(error, QStringLiteral("the file goes beyond the limits of a document"));
        return std::nullopt;
    }
    QXmlStreamReader xml(text);
    if (!xml.readNextStartElement() || xml.name() != u"Draft") {
        fail(error, QStringLiteral("the file is no draft"));
        return std::nullopt;
    }
    JobDraft draft;
    draft.server = xml.attributes().value(QLatin1String("Server")).toString();
    // A missing or malformed Saved attribute gives an invalid QDateTime instead of a failure.
    draft.saved = QDateTime::fromString(xml.attributes().value(QLatin1String("Saved")).toString(), Qt::ISODate);
    QString jobText;
    while (xml.readNextStartElement()) {
        // Only the first Job element is taken; later ones and any other elements are skipped.
        if (xml.name() == u"Job" && jobText.isNull())
            jobText = XmlElementCopy::compact(xml);
        else
            xml.skipCurrentElement();
    }
    // Reads to the end so that malformed XML after the job is still caught.
    while (!xml.atEnd() && !xml.hasError())
        xml.readNext();
    if (xml.hasError()) {
        fail(error, QStringLiteral("line %1: %2").arg(xml.lineNumber()).arg(xml.errorString()));
        return std::nullopt;
    }
    if (jobText.isNull()) {
        fail(error, QStringLiteral("the draft holds no job"));
        return std::nullopt;
    }
    // The job goes through the one reader of job documents, with its bounds.
    std::optional<JobDocument> job = JobDocument::parse(jobText, error);
    if (!job)
        return std::nullopt;
    draft.job = std::move(*job);
    return draft;
}
