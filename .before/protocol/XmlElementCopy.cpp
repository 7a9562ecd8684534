/*
 * Copies the element the reader stands on into compact text. The start tag is written first, then
 * each later event is written anew. A depth counter tells when the element's own end tag has been
 * copied.
 */
#include "protocol/XmlElementCopy.h"

#include "protocol/XmlText.h"

#include <QXmlStreamReader>

namespace {

void appendStartTag(QString &out, const QXmlStreamReader &xml)
{
    out += u'<';
    out += xml.qualifiedName();
    for (const QXmlStreamAttribute &attribute : xml.attributes())
        XmlText::appendAttribute(out, attribute.qualifiedName(), attribute.value());
    out += u'>';
}

} // namespace

QString XmlElementCopy::compact(QXmlStreamReader &xml)
{
    QString out;
    appendStartTag(out, xml);
    // Depth 1 stands for the start tag already written. The matching end tag brings it to 0 and
    // ends the loop, leaving the reader on that tag.
    qsizetype depth = 1;
    while (depth > 0) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            appendStartTag(out, xml);
            ++depth;
            break;
        case QXmlStreamReader::EndElement:
            out += u"</";
            out += xml.qualifiedName();
            out += u'>';
            --depth;
            break;
        case QXmlStreamReader::Characters:
            // Blank-only runs are dropped unless they are CDATA, and CDATA text is escaped like
            // any other text.
            if (xml.isCDATA() || !xml.text().trimmed().isEmpty())
                XmlText::appendEscaped(out, xml.text());
            break;
        case QXmlStreamReader::EntityReference:
            XmlText::appendEscaped(out, xml.text());
            break;
        case QXmlStreamReader::Invalid:
            // On malformed or cut-off input, the copy made so far is returned with its tags still
            // open.
            return out;
        default:
            break;
        }
    }
    return out;
}
