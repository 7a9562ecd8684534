/*
 * Builds and reads the XML of the Apply exchange. The client writes a request from a Change and
 * reads back the service's answer; the service reads the request into raw texts and writes the
 * answer. Both messages are assembled as plain strings, with names and messages escaped and job
 * bodies taken from JobDocument's compact layout. readRequest keeps each Job as unparsed compact
 * text for a later check. readAnswer rejects any message that is not a well-formed Apply response.
 */
#include "protocol/ApplyMessages.h"

#include "common/XmlEscape.h"
#include "protocol/MessageType.h"
#include "protocol/XmlElementCopy.h"
#include "protocol/XmlElementText.h"

#include <QXmlStreamReader>

namespace {

void appendJob(QString &out, QLatin1String tag, const JobDocument &job)
{
    JobDocument document = job;
    // Clearing hasOldName keeps toXml from writing an OldName attribute; working on a copy leaves
    // the caller's document untouched.
    document.hasOldName = false;
    out += QLatin1Char('<') + tag + QLatin1Char('>');
    out += document.toXml(JobDocument::Layout::Compact);
    out += QLatin1String("</") + tag + QLatin1Char('>');
}

// The first Job inside the element the reader stands on; empty without one.
QString readJobText(QXmlStreamReader &xml)
{
    QString text;
    bool found = false;
    // The loop runs to the enclosing end tag, so only the first Job counts and the reader ends
    // where readRequest's own loop expects it.
    while (xml.readNextStartElement()) {
        if (!found && xml.qualifiedName() == u"Job") {
            text = XmlElementCopy::compact(xml);
            found = true;
        } else {
            xml.skipCurrentElement();
        }
    }
    return text;
}

} // namespace

QString ApplyMessages::request(const Change &change)
{
    QString out = QLatin1String("<Request Type='") + MessageType::Apply + QLatin1String("'>");
    for (const JobDocument &job : change.creates)
        appendJob(out, QLatin1String("Create"), job);
    for (const JobDocument &job : change.replaces)
        appendJob(out, QLatin1String("Replace"), job);
    for (const QString &name : change.removes)
        out += QLatin1String("<Remove Name='") + XmlEscape::escape(name) + QLatin1String("'/>");
    return out + QLatin1String("</Request>");
}

ApplyMessages::Received ApplyMessages::readRequest(QXmlStreamReader &xml)
{
    Received received;
    while (xml.readNextStartElement()) {
        const QStringView tag = xml.qualifiedName();
        if (tag == u"Create") {
            received.creates.append(readJobText(xml));
        } else if (tag == u"Replace") {
            received.replaces.append(readJobText(xml));
        } else if (tag == u"Remove") {
            // A Remove without a Name still adds an entry, an empty one, rather than being
            // dropped.
            received.removes.append(xml.attributes().value(QLatin1String("Name")).toString());
            // Moves past the Remove's end tag, so the next readNextStartElement sees the following
            // sibling.
            xml.skipCurrentElement();
        } else {
            xml.skipCurrentElement();
        }
    }
    return received;
}

QString ApplyMessages::answer(const Answer &answer)
{
    QString out = QLatin1String("<Response Type='") + MessageType::Apply + QLatin1String("' Applied='") +
                  (answer.applied ? QLatin1Char('1') : QLatin1Char('0')) + QLatin1String("'>");
    for (const Error &error : answer.errors)
        out += QLatin1String("<Error Job='") + XmlEscape::escape(error.job) + QLatin1String("'>") +
               XmlEscape::escape(error.message) + QLatin1String("</Error>");
    return out + QLatin1String("</Response>");
}

std::optional<ApplyMessages::Answer> ApplyMessages::readAnswer(const QString &message)
{
    QXmlStreamReader xml(message);
    xml.setNamespaceProcessing(false);
    if (!xml.readNextStartElement() || xml.qualifiedName() != u"Response" ||
        xml.attributes().value(QLatin1String("Type")) != MessageType::Apply)
        return std::nullopt;
    Answer answer;
    answer.applied = xml.attributes().value(QLatin1String("Applied")) == u"1";
    while (xml.readNextStartElement()) {
        if (xml.qualifiedName() == u"Error") {
            Error error;
            error.job = xml.attributes().value(QLatin1String("Job")).toString();
            error.message = XmlElementText::all(xml);
            answer.errors.append(error);
        } else {
            xml.skipCurrentElement();
        }
    }
    // Draining to the end makes text after the Response element, or a broken tail, set hasError
    // instead of passing unnoticed.
    while (!xml.atEnd())
        xml.readNext();
    if (xml.hasError())
        return std::nullopt;
    return answer;
}
