#pragma once

#include <QStringView>

// Bounds on the shape of XML that arrives from outside, checked before any parser sees it.
// The framework's readers spend time that grows with the square of one element's attribute
// count, its DOM also with the square of the nesting depth, and the DOM's writer recurses
// once per level: a message of a few megabytes could hold the service for hours or overflow
// its stack. Nothing a client writes comes near these bounds.
class XmlLimits
{
public:
    static constexpr int MaxDepth = 64;
    static constexpr int MaxAttributes = 64;

    // False when an element of text lies deeper than maxDepth, a start tag holds more than
    // maxAttributes attribute values, or the text carries a document type declaration (its
    // entities could hide markup from this check). Looks at markup only, in one pass; whether
    // the text is well-formed is left to the parser.
    static bool withinLimits(QStringView text, int maxDepth = MaxDepth, int maxAttributes = MaxAttributes);
};
