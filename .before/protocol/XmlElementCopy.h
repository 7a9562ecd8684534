#pragma once

#include <QString>

class QXmlStreamReader;

// The element a reader stands on (at its start tag), with everything inside it, written
// out again as compact text: elements with their attributes and text, escaped anew.
// Comments, processing instructions and the runs of text between markup that hold nothing
// but blanks are left out, CDATA sections become text: what a DOM holds of the element.
// Iterative, so any depth is safe.
class XmlElementCopy
{
public:
    static QString compact(QXmlStreamReader &xml);
};
