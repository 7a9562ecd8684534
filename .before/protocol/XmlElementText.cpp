/*
 * Collects the text under the element a reader stands on by counting depth instead of recursing.
 * all() and withoutBlankRuns() share the loop and differ only in whether runs of text holding
 * nothing but blanks are kept.
 */
#include "protocol/XmlElementText.h"

#include <QXmlStreamReader>

namespace {

QString read(QXmlStreamReader &xml, bool keepBlankRuns)
{
    QString text;
    qsizetype depth = 1;
    // Depth starts at 1 for the element's start tag, so reaching 0 means its own end tag has just
    // been read.
    while (depth > 0) {
        switch (xml.readNext()) {
        case QXmlStreamReader::Characters:
            if (keepBlankRuns || xml.isCDATA() || !xml.text().trimmed().isEmpty())
                text += xml.text();
            break;
        case QXmlStreamReader::EntityReference:
            text += xml.text();
            break;
        case QXmlStreamReader::StartElement:
            ++depth;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Invalid:
            // On an error, the text gathered so far is returned and the reader is left in its
            // error state.
            return text;
        default:
            break;
        }
    }
    return text;
}

} // namespace

QString XmlElementText::all(QXmlStreamReader &xml)
{
    return read(xml, true);
}

QString XmlElementText::withoutBlankRuns(QXmlStreamReader &xml)
{
    return read(xml, false);
}
