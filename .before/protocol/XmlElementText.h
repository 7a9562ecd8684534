#pragma once

#include <QString>

class QXmlStreamReader;

// The text of the element a reader stands on (at its start tag), nested elements' text
// included, read up to its end tag. QXmlStreamReader::readElementText() recurses once per
// nesting level, so text nested deep enough would overflow the stack; these loops only count.
class XmlElementText
{
public:
    // Every character, blanks included: what a job document's field holds.
    static QString all(QXmlStreamReader &xml);
    // Without the runs of text between markup that hold nothing but blanks (CDATA sections
    // are kept whole): the text a DOM gives for the element, as it drops such runs when it
    // reads a document. Messages were read that way before; "<AccessHash> </AccessHash>"
    // still removes the password.
    static QString withoutBlankRuns(QXmlStreamReader &xml);
};
