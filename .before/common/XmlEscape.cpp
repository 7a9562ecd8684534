/*
 * Escapes text for XML one UTF-16 unit at a time. The five markup characters and tab, line feed
 * and carriage return become references. Other control units, U+FFFE, U+FFFF and lone surrogates
 * become U+FFFD. A well-formed surrogate pair is copied as a pair.
 */
#include "common/XmlEscape.h"

QString XmlEscape::escape(const QString &text)
{
    QString out;
    // This reserves an eighth more than the input for the longer entity forms, and the string
    // still grows if more is needed.
    out.reserve(text.size() + text.size() / 8);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        switch (u) {
        case '&':
            out += QLatin1String("&amp;");
            continue;
        case '<':
            out += QLatin1String("&lt;");
            continue;
        case '>':
            out += QLatin1String("&gt;");
            continue;
        case '\'':
            out += QLatin1String("&apos;");
            continue;
        case '"':
            out += QLatin1String("&quot;");
            continue;
        // Tab and line ends are written as references because an XML parser turns literal ones in
        // attribute values into spaces.
        case '\t':
            out += QLatin1String("&#9;");
            continue;
        case '\n':
            out += QLatin1String("&#10;");
            continue;
        case '\r':
            out += QLatin1String("&#13;");
            continue;
        default:
            break;
        }
        // Tab, line feed and carriage return never reach this point, since their cases continue
        // above.
        if (u < 0x20 || u == 0xFFFE || u == 0xFFFF) {
            out += QChar(0xFFFD);
        } else if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
        } else if (c.isSurrogate()) {
            out += QChar(0xFFFD);
        } else {
            out += c;
        }
    }
    return out;
}
