#pragma once

#include <QString>

// Makes any text safe to substitute into an XML attribute value (single or double
// quoted) or into element text. Characters that XML 1.0 cannot carry at all
// (most C0 controls, lone surrogates) become U+FFFD, so the result always parses.
class XmlEscape
{
public:
    static QString escape(const QString &text);
};
